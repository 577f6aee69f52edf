// The runner's touch options: the touch-control mode it starts with and the bot that plays by pointer events.
#include "SimProcess.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Holds one finished run: the process result, and the trace rows read back once it has ended. A
// failed run can leave trace empty, so the tests assert the exit code and often the row count
// before reading columns.
struct TracedRun {
    SimRun run;
    QStringList trace; // lines without the header
};

TracedRun runTraced(const QStringList& args, int timeoutMs = 120000)
{
    // The directory and the trace in it are deleted on return, so the rows must be read into
    // memory before that.
    QTemporaryDir dir;
    const QString tracePath = dir.filePath("trace.tsv");
    // Braced initialisers are evaluated left to right, so the simulator has finished before
    // readLines opens its trace. Plain function arguments would not guarantee that order.
    TracedRun traced{runSim(QStringList(args) << "--trace" << tracePath, QProcessEnvironment::systemEnvironment(), timeoutMs),
                     readLines(tracePath)};
    // removeFirst needs a non-empty list, and a refused run may write no trace.
    if (!traced.trace.isEmpty())
        traced.trace.removeFirst();
    return traced;
}

TracedRun botGame(int seed, int touchMode, int frames)
{
    return runTraced({"--start-game", "--bot", QString::number(seed), "--touch-mode", QString::number(touchMode),
                   "--frames", QString::number(frames)});
}

// Column 5 of the trace is the score.
int scoreAt(const TracedRun& run, int line) { return run.trace.value(line).split('\t').value(5).toInt(); }

TEST(TouchRunnerTest, BadTouchModeIsRefused)
{
    // Modes 0 to 2 are accepted, so 3 and -1 miss the range by one on each side, and x is not a
    // number.
    for (const char* mode : {"3", "-1", "x"}) {
        const SimRun r = runSim({"--touch-mode", mode});
        EXPECT_EQ(r.exitCode, 2) << mode;
        EXPECT_TRUE(r.errors.contains("touch mode")) << r.errors.toStdString();
    }
    // Here --bot lacks its seed value.
    EXPECT_EQ(runSim({"--bot"}).exitCode, 2);
}

TEST(TouchRunnerTest, BotScoresByTouchAloneInEveryMode)
{
    QStringList traces;
    for (int mode : {0, 1, 2}) {
        const TracedRun r = botGame(1, mode, 700);
        ASSERT_EQ(r.run.exitCode, 0) << r.run.errors.toStdString();
        // One row per frame, so row 699 is the last. Without this check a missing row would read
        // as score 0.
        ASSERT_EQ(r.trace.size(), 700);
        EXPECT_GT(scoreAt(r, 699), 0) << "mode " << mode;
        traces << r.trace.join('\n');
    }
    // Each mode is played its own way.
    EXPECT_NE(traces[0], traces[1]);
    EXPECT_NE(traces[1], traces[2]);
}

TEST(TouchRunnerTest, SameSeedPlaysTheSameGame)
{
    const TracedRun a = botGame(7, 1, 400), b = botGame(7, 1, 400), c = botGame(8, 1, 400);
    ASSERT_EQ(a.run.exitCode, 0);
    EXPECT_EQ(a.trace, b.trace);
    // Another seed must change the trace; otherwise the equality above would also hold if the seed
    // were ignored.
    EXPECT_NE(a.trace, c.trace);
}

TEST(TouchRunnerTest, BotFromAColdStartFindsItsWayThroughTheMenusAndPlaysWholeGames)
{
    const TracedRun r = runTraced({"--bot", "3", "--frames", "60000"}, 900000);
    ASSERT_EQ(r.run.exitCode, 0) << r.run.errors.toStdString();
    ASSERT_EQ(r.trace.size(), 60000);
    // Columns: frame, phase, seven game columns, menu, pos.
    QList<int> menusBeforeTheGame;
    // Starting lastPhase at -1 lets a first row already in phase 60 count as a game.
    int games = 0, gamesOver = 0, lastPhase = -1;
    for (const QString& line : r.trace) {
        const QStringList c = line.split('\t');
        const int phase = c.value(1).toInt(), menu = c.value(9).toInt();
        // Repeats are collapsed, so rows with menus 1, 1, 2, 2, 9 give 1, 2, 9. Recording ends
        // with the first game, since later returns to the menus would add to the list.
        if (games == 0 && menu > 0 && (menusBeforeTheGame.isEmpty() || menusBeforeTheGame.last() != menu))
            menusBeforeTheGame << menu;
        // Counts entries into phase 60, not the rows spent there.
        if (phase == 60 && lastPhase != 60)
            ++games;
        // Only a direct step from phase 60 to 40 counts as a finished game.
        if (phase == 40 && lastPhase == 60)
            ++gamesOver;
        lastPhase = phase;
    }
    EXPECT_EQ(menusBeforeTheGame, (QList<int>{1, 2, 9}));
    EXPECT_GE(gamesOver, 3) << "whole games, each back to the title";
    // The last game may still be running when the frames run out.
    EXPECT_GE(games, gamesOver);
}

TEST(TouchRunnerTest, BotSetsTheDifficultyAndPlayersInTheNewGameMenu)
{
    struct Case {
        const char* difficulty;
        const char* players;
        int firstStage;
        bool playersSwitch;
    } cases[] = {
        {"3", "2", 3, false}, // challenging stages only: the players item is hidden, so they are set first
        {"1", "2", 1, true},
        {"2", "1", 1, false},
    };
    for (const Case& c : cases) {
        const std::string name = std::string("difficulty ") + c.difficulty + ", players " + c.players;
        const TracedRun r = runTraced({"--bot", "1", "--difficulty", c.difficulty, "--players", c.players, "--frames", "2500"});
        ASSERT_EQ(r.run.exitCode, 0) << name << r.run.errors.toStdString();
        // Columns: frame, phase, game state, player state, stage ...; the game begins in the new-game menu (9).
        int firstStage = 0, lastMenu = -1;
        bool switched = false, fromTheMenu = false;
        for (const QString& line : r.trace) {
            const QStringList col = line.split('\t');
            const int phase = col.value(1).toInt(), playerState = col.value(3).toInt(), stage = col.value(4).toInt();
            // Rows outside the game just update lastMenu, so the first phase 60 row still sees the
            // menu it was started from.
            if (phase != 60) {
                lastMenu = col.value(9).toInt();
                continue;
            }
            fromTheMenu = fromTheMenu || lastMenu == 9;
            // Zero means no stage seen yet, so rows with stage 0 are passed over.
            if (firstStage == 0 && stage > 0)
                firstStage = stage;
            switched = switched || (playerState >= 16 && playerState <= 18);
        }
        EXPECT_TRUE(fromTheMenu) << name;
        EXPECT_EQ(firstStage, c.firstStage) << name;
        EXPECT_EQ(switched, c.playersSwitch) << name << ": two players take turns after a lost ship";
    }
}

} // namespace

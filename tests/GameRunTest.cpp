// The runner with a started game: its trace columns, record dumps and start options.
#include "SimProcess.h"
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Indexes into a trace line split at its tabs, so the order must match the header line that the
// first test compares word for word.
enum Column { Frame, Phase, State, PlayerState, Level, Score, Lives, Remaining, Divers, Menu, Pos };
} // namespace

TEST(GameRunTest, StageOneIsSetUpAndItsFormationCompletes)
{
    QTemporaryDir dir;
    const QString trace = dir.filePath("t.tsv");
    const SimRun r = runSim({"--start-game", "--frames", "1500", "--trace", trace});
    ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
    const QStringList lines = readLines(trace);
    // One header line and one line for each of the 1500 frames.
    ASSERT_EQ(lines.size(), 1501);
    EXPECT_EQ(lines[0], "frame\tphase\tdg_state\tplayer_state\tlevel\tscore\tlives\tremaining\tdivers\tmenu\tpos");
    const QStringList first = lines[1].split('\t');
    EXPECT_EQ(first[Phase], "60");
    EXPECT_EQ(first[State], "-6");
    EXPECT_EQ(first[PlayerState], "-6");
    EXPECT_EQ(first[Level], "1");
    EXPECT_EQ(first[Lives], "2");
    EXPECT_EQ(first[Menu], "-1");
    EXPECT_EQ(first[Pos], "-1");
    // Stays 0 until the first line in state -1, which also ends the loop. If play never begins,
    // the 0 fails the check against 154 below, so the expectations inside the loop cannot be
    // skipped unnoticed.
    int playFrame = 0;
    for (int i = 1; i < lines.size() && !playFrame; ++i) {
        const QStringList c = lines[i].split('\t');
        if (c[State] == "-1") {
            playFrame = c[Frame].toInt();
            EXPECT_EQ(c[Remaining], "40");
            EXPECT_EQ(c[PlayerState], "0");
        }
    }
    EXPECT_GT(playFrame, 154) << "play begins after the entry";
}

TEST(GameRunTest, DumpHoldsTheWholeRecordEveryObjectBulletPopUpTheMenuAndTheSettings)
{
    QTemporaryDir dir;
    const QString dump = dir.filePath("d.txt"), trace = dir.filePath("t.tsv");
    // Two dumps in one run, the later frame named first, show that the option may be repeated in
    // any frame order. The dump of frame 200 belongs to the end of the run, so it can be held
    // against the last trace line.
    const SimRun r = runSim({"--start-game", "--touch-mode", "2", "--frames", "200", "--dump", "200=" + dump, "--dump",
                             "10=" + dir.filePath("e.txt"), "--trace", trace});
    ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
    ASSERT_TRUE(QFile::exists(dir.filePath("e.txt")));
    // Lines seen so far of each kind, which is also the index the next line of that kind must
    // carry.
    int dg = 0, obj = 0, bullet = 0, effect = 0;
    QString state;
    QMap<QString, QString> single; // phase, menu, pos and each setting
    for (const QString& line : readLines(dump)) {
        const QStringList w = line.split(' ');
        ASSERT_GE(w.size(), 2) << line.toStdString();
        // Dump lines come in three shapes: a name and a value, "setting" with a name and a value,
        // and a record kind with its index and values.
        if (w[0] == "phase" || w[0] == "menu" || w[0] == "pos") {
            ASSERT_EQ(w.size(), 2) << line.toStdString();
            single[w[0]] = w[1];
            continue;
        }
        ASSERT_GE(w.size(), 3) << line.toStdString();
        if (w[0] == "setting") {
            ASSERT_EQ(w.size(), 3) << line.toStdString();
            single[w[1]] = w[2];
            continue;
        }
        // Comparing with the running count proves that the indexes start at 0 without gaps,
        // repeats or reordering. An unknown word is measured against the effect count here and
        // then stopped by the assertion in the last branch.
        EXPECT_EQ(w[1].toInt(), w[0] == "dg" ? dg : w[0] == "obj" ? obj : w[0] == "bullet" ? bullet : effect);
        if (w[0] == "dg") {
            ASSERT_EQ(w.size(), 3);
            // Entry 2 of the record is the game state, kept for comparison with the trace's
            // dg_state column.
            if (dg == 2)
                state = w[2];
            ++dg;
        } else if (w[0] == "obj") {
            // The kind and the index, then the 34 values of one object.
            EXPECT_EQ(w.size(), 2 + 34);
            ++obj;
        } else if (w[0] == "bullet") {
            EXPECT_EQ(w.size(), 2 + 5);
            ++bullet;
        } else {
            ASSERT_EQ(w[0], "effect");
            EXPECT_EQ(w.size(), 2 + 4);
            ++effect;
        }
    }
    // Totals are checked too, since a dump cut short would still have its indexes in order.
    EXPECT_EQ(dg, 128);
    EXPECT_EQ(obj, 64);
    EXPECT_EQ(bullet, 64);
    EXPECT_EQ(effect, 10);
    const QStringList last = readLines(trace).back().split('\t');
    EXPECT_EQ(state, last[State]);
    EXPECT_EQ(single.value("phase"), last[Phase]);
    // The value given on the command line comes back among the settings.
    EXPECT_EQ(single.value("touchMode"), "2");
    // Only the presence of these is checked, not their values.
    for (const char* name : {"menu", "pos", "soundOption", "iLanguageIndex_", "gameMaxLevel", "gameHighscoreEasy",
                             "gameHighscoreNormal", "gameHighscoreOriginal"})
        EXPECT_TRUE(single.contains(name)) << name;
}

TEST(GameRunTest, StartOptionsChooseTheStage)
{
    // Stage 5 is taken as asked without a difficulty and with difficulty 1, but with difficulty 3
    // the same request starts at level 3.
    struct Case {
        QStringList args;
        const char* level;
    } cases[] = {
        {{"--stage", "5"}, "5"},
        {{"--stage", "5", "--difficulty", "1", "--players", "2"}, "5"},
        {{"--stage", "5", "--difficulty", "3"}, "3"},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        const QString trace = dir.filePath("t.tsv");
        const SimRun r = runSim(QStringList{"--start-game", "--frames", "2", "--trace", trace} + c.args);
        ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
        EXPECT_EQ(readLines(trace).back().split('\t')[Level], c.level) << c.args.join(' ').toStdString();
    }
}

TEST(GameRunTest, BadStartOptionsExitWithTwo)
{
    // The player count, difficulty and stage are numbers out of range, while stage 3 is refused
    // only for want of --start-game. "5" lacks the "=file" part of a dump, and the last option is
    // well formed but names a directory that does not exist; that failure exits with 2 as well.
    struct Case {
        QStringList args;
        const char* says;
    } cases[] = {
        {{"--stage", "3"}, "need --start-game"},
        {{"--start-game", "--players", "3"}, "bad player count"},
        {{"--start-game", "--difficulty", "4"}, "bad difficulty"},
        {{"--start-game", "--stage", "0"}, "bad stage"},
        {{"--dump", "5"}, "bad dump"},
        {{"--start-game", "--dump", "1=/nonexistent-dir/d.txt"}, "cannot write dump"},
    };
    // Expectations rather than assertions, so one failing case does not hide the rest.
    for (const Case& c : cases) {
        const SimRun r = runSim(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.errors.contains(c.says)) << r.errors.toStdString();
    }
}

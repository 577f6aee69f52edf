// Recorded play: the runner's clock lines, and a session played in the real window replayed frame for frame.
#include "RealWindow.h"
#include "SimProcess.h"
#include "menus/MenuIds.h"
#include "shell/GameLoop.h"
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const char* const kShotsFiredIndex = "dg 43 "; // DG_SHOTS_FIRED in a --dump

bool writeText(const QString& path, const QString& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) == text.toUtf8().size();
}

// The value of one `dg INDEX VALUE` line of a dump, or -1.
int dumpedValue(const QString& dump, const char* line)
{
    for (const QString& l : readLines(dump))
        if (l.startsWith(line))
            return l.section(' ', 2).toInt();
    return -1;
}

// A swipe-mode touch of the playfield fires when it lasts less than 180 ms. Over frames 100 to 103
// the runner's own clock makes it 186 ms long; clock lines of frames 50 ms apart make it 150 ms.
TEST(RecordedInputTest, ClockLinesGiveTheFramesTheirRecordedTimes)
{
    QTemporaryDir dir;
    const QString touch = "100 press 240 400\n101 move 240 400\n103 release 240 400\n";
    const QString clocks = "100 clock 7138\n101 clock 7188\n102 clock 7238\n103 clock 7288\n";
    struct Case {
        const char* name;
        QString script;
        int shots;
    } cases[] = {
        {"the runner's clock", touch, 0},
        {"recorded clock", clocks + touch, 1},
        // The frames after a clock line go on 62 ms apart from it: release at 7274, 136 ms on.
        {"one clock line", "101 clock 7150\n" + touch, 1},
    };
    for (const Case& c : cases) {
        const QString script = dir.filePath("in.txt"), dump = dir.filePath("game.txt");
        ASSERT_TRUE(writeText(script, c.script));
        const SimRun r = runSim({"--start-game", "--touch-mode", "1", "--sound", "0", "--input", script, "--frames",
                                 "104", "--dump", "104=" + dump});
        ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
        EXPECT_EQ(dumpedValue(dump, kShotsFiredIndex), c.shots) << c.name;
    }
}

TEST(RecordedInputTest, MalformedRecordingLinesAreRefused)
{
    QTemporaryDir dir;
    for (const char* line : {"5 clock", "5 clock -1", "5 clock 12x", "5 hide 3", "5 show now", "-1 hide", "5 pad",
                             "5 padup a", "5 wheel 1 2"}) {
        const QString script = dir.filePath("in.txt");
        ASSERT_TRUE(writeText(script, QString("1 clock 64\n%1\n").arg(line)));
        const SimRun r = runSim({"--input", script});
        EXPECT_EQ(r.exitCode, 2) << line;
        EXPECT_TRUE(r.errors.contains("line 2")) << line << ": " << r.errors.toStdString();
    }
}

// A controller's buttons (SDL's numbers) and wheel lines as the window records them: by pad from
// the title to the controls help page, then three lines down by the wheel or by three Down keys.
TEST(RecordedInputTest, PadAndWheelLinesPlayAsTheWindowHandsThemOn)
{
    const int kA = 0, kDown = 12, kKeyDown = 0x01000015;
    QString toThePage = "14 pad 0\n15 padup 0\n"; // the sound question's first answer
    auto tap = [&](int frame, int button) { toThePage += QString("%1 pad %2\n%3 padup %2\n").arg(frame).arg(button).arg(frame + 1); };
    tap(80, kA); // the title, its logo shown
    for (int frame : {83, 85, 87})
        tap(frame, kDown); // to HELP
    tap(89, kA);
    for (int frame : {91, 93, 95})
        tap(frame, kDown); // to the controls page
    tap(97, kA);
    struct Case {
        const char* name;
        QString scroll;
    } cases[] = {
        {"still", ""},
        {"wheel", "101 wheel -3\n"},
        {"keys", QString("101 key %1\n101 keyup %1\n102 key %1\n102 keyup %1\n103 key %1\n103 keyup %1\n").arg(kKeyDown)},
    };
    QTemporaryDir dir;
    QImage shots[3];
    for (int i = 0; i < 3; ++i) {
        const QString script = dir.filePath("in.txt"), trace = dir.filePath("t.tsv"), shot = dir.filePath("s.png");
        ASSERT_TRUE(writeText(script, toThePage + cases[i].scroll));
        const SimRun r = runSim({"--input", script, "--frames", "104", "--trace", trace, "--shot", "104=" + shot});
        ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
        const QStringList lines = readLines(trace);
        ASSERT_EQ(lines.size(), 105);
        EXPECT_EQ(lines[104].section('\t', 9, 9), "14") << cases[i].name << ": not on the controls page";
        shots[i] = QImage(shot);
    }
    EXPECT_NE(shots[0], shots[1]) << "the wheel scrolled nothing";
    EXPECT_EQ(shots[1], shots[2]) << "the wheel's three lines are not three Down keys'";
}

TEST(RecordedInputTest, TheWindowRefusesBadRecordingOptionsBeforeItOpens)
{
    QTemporaryDir home;
    struct Case {
        QStringList args;
        const char* says;
    } cases[] = {
        {{"--recrd", "game.txt"}, "unknown option '--recrd'"},
        {{"--record"}, "--record needs a file name"},
        {{"--record-trace", home.filePath("t.tsv")}, "--record-trace needs --record"},
        {{"--record", "/nonexistent-dir/game.txt"}, "cannot write the recording"},
        {{"--record", home.filePath("game.txt"), "--record-trace", "/nonexistent-dir/t.tsv"}, "cannot write the trace"},
    };
    for (const Case& c : cases) {
        QProcess game;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.path() + "/.config");
        env.insert("XDG_CACHE_HOME", home.path() + "/.cache");
        game.setProcessEnvironment(env);
        game.start(VYRNOX_GAME, c.args);
        ASSERT_TRUE(game.waitForFinished(30000)) << c.args.join(' ').toStdString() << " started a game";
        EXPECT_EQ(game.exitCode(), 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(game.readAllStandardError().contains(c.says)) << c.says;
    }
}

// The game in an X server, played through the driver, which starts it with --record and --record-trace.
class RecordReplayTest : public RealWindowFixture {};

// A recording holds what the window hands the game (pointer positions after the window's scale, Qt
// key codes after auto-repeat and F11 are dropped, the window's pause and pause-screen calls) and
// each frame's clock reading, in the runner's input format, so a game played on the desktop replays
// in the runner frame for frame, for bug reports. While recording, the clock is read once a frame
// and held for that frame, so the swipe clock and the stage-arrow repeat see the reading the
// recording keeps; unrecorded play reads it whenever a phase asks.
TEST_F(RecordReplayTest, ASessionPlayedInTheWindowReplaysFrameForFrame)
{
    // Through the front end as a new player goes, by the menus the trace shows: no sound, a tap on
    // the title once the logo is over, NEW GAME, then START (window points of the 480 x 800 picture).
    const auto menu = [](int id) {
        return traceShows([id](const TraceRow& t) { return t.phase == PHASE_MENU && t.menu == id; });
    };
    const auto inGame = [](const TraceRow& t) { return t.phase == PHASE_GAME && t.menu == -1; };
    ASSERT_TRUE(drive.walk({
        {{"record-1-sound", nullptr, {}}, menu(MENU_SOUND_QUESTION)},
        {drive.clickAt("record-2-answered", {201, 353}),
         traceShows([](const TraceRow& t) { return t.phase != PHASE_MENU || t.menu != MENU_SOUND_QUESTION; })},
        {drive.clickAt("record-3-main-menu", {240, 40}), menu(MENU_MAIN)},
        {drive.clickAt("record-4-new-game", {301, 179}), menu(MENU_NEW_GAME)},
        {drive.clickAt("record-5-game", {301, 261}), phaseShown(PHASE_GAME)},
    }));
    // The session in the game starts once the stage's enemies fly in.
    ASSERT_TRUE(drive.waitFor("record-6-enemies", traceShows([](const TraceRow& t) {
        return t.phase == PHASE_GAME && (t.dgState == -2 || t.dgState == -1);
    })));

    // A tap on the playfield, which fires in the default swipe mode.
    ASSERT_TRUE(drive.hand(drive.clickAt("record-7-tap", {240, 400})));
    ASSERT_TRUE(drive.frames(3));
    // A drag across it, one step a frame.
    ASSERT_TRUE(drive.hand(drive.mouse("record-8-drag", {160, 500}, true)));
    for (int px = 200; px <= 360; px += 40) {
        ASSERT_TRUE(drive.hand(drive.moveTo("record-8-drag", {px, 500})));
        ASSERT_TRUE(drive.frames(1));
    }
    ASSERT_TRUE(drive.hand(drive.mouse("record-8-drag", {360, 500}, false)));
    ASSERT_TRUE(drive.frames(3));
    // The arrow keys held for a few frames each, and Space.
    for (const auto& key : {std::make_pair("Left", int(Qt::Key_Left)), std::make_pair("Right", int(Qt::Key_Right))}) {
        ASSERT_TRUE(drive.hand(drive.holdKey("record-9-keys", key.first, key.second, true)));
        ASSERT_TRUE(drive.frames(4));
        ASSERT_TRUE(drive.hand(drive.holdKey("record-9-keys", key.first, key.second, false)));
    }
    ASSERT_TRUE(drive.hand(drive.key("record-9-keys", "space", Qt::Key_Space)));
    ASSERT_TRUE(drive.frames(3));
    // Escape opens the in-game menu and, there, resumes the game.
    const WindowAction escape = drive.key("record-10-escape", "Escape", Qt::Key_Escape);
    ASSERT_TRUE(drive.step(escape, menu(MENU_INGAME))) << "no in-game menu";
    ASSERT_TRUE(drive.frames(3));
    ASSERT_TRUE(drive.step(escape, traceShows(inGame))) << "the game did not resume";
    ASSERT_TRUE(drive.frames(3));

    // In a window three times the logical screen, a tap is recorded where the game receives it.
    xdotool({"windowsize", "--sync", window, "720", "1200"});
    WindowAction scaledTap = drive.clickAt("record-11-scaled-tap", {360, 600});
    scaledTap.handedAs = "release 240 400";
    ASSERT_TRUE(drive.hand(scaledTap));
    ASSERT_TRUE(drive.frames(3));
    xdotool({"windowsize", "--sync", window, "480", "800"});

    // Another window takes the focus and gives it back: the pause screen waits for a tap.
    other.setProcessEnvironment(x.environment());
    other.start("xlogo", {"-geometry", "100x100+1400+0"});
    ASSERT_TRUE(other.waitForStarted(10000));
    const QString logo = x.firstWindow({"search", "--sync", "--onlyvisible", "--class", "xlogo"});
    ASSERT_TRUE(drive.hand(drive.focus("record-12-hidden", logo, false)));
    ASSERT_TRUE(drive.hand(drive.focus("record-13-shown", window, true)));
    ASSERT_TRUE(drive.frames(3));
    ASSERT_TRUE(drive.hand(drive.clickAt("record-14-resumed", {240, 300})));
    ASSERT_TRUE(drive.frames(5));

    // The focus goes again: the game stops, and the window keeps its last frame.
    ASSERT_TRUE(drive.hand(drive.focus("record-15-hidden-again", logo, false)));
    const QStringList played = drive.traceLines();
    const int frames = drive.trace().frame;
    EXPECT_EQ(drive.recorded("clock"), frames) << "one clock line a frame";

    // The runner, from a fresh home as the window had, plays the same frames.
    const QString replayTrace = this->played.filePath("replay.tsv"), replayShot = this->played.filePath("replay.png");
    const QString last = QString::number(frames);
    const SimRun r = runSim({"--input", drive.recordingFile(), "--frames", last, "--trace", replayTrace, "--shot",
                             last + "=" + replayShot});
    ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
    const QStringList replayed = readLines(replayTrace).mid(1);
    ASSERT_EQ(replayed.size(), played.size());
    for (int i = 0; i < played.size(); ++i)
        ASSERT_EQ(replayed[i].toStdString(), played[i].toStdString()) << "first difference in frame " << i + 1;

    const QImage picture = QImage(replayShot).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(drive.waitFor("record-final", pictureShows([&](const QImage& s) { return s == picture; })))
        << "the window's last frame is not the replay's (build/real-window/record-final.png)";

    // The recorded events made that picture: the same clock readings without them draw another.
    QString clocksOnly;
    for (const QString& line : drive.recordedLines())
        if (line.section(' ', 1, 1) == "clock")
            clocksOnly += line + '\n';
    const QString bare = this->played.filePath("clocks.txt"), bareShot = this->played.filePath("clocks.png");
    ASSERT_TRUE(writeText(bare, clocksOnly));
    ASSERT_EQ(runSim({"--input", bare, "--frames", last, "--shot", last + "=" + bareShot}).exitCode, 0);
    EXPECT_NE(QImage(bareShot).convertToFormat(QImage::Format_RGB32), picture);
}

} // namespace

// Recorded play: the runner's clock lines, and a session played in the real window replayed frame for frame.
#include "SimProcess.h"
#include "VirtualDisplay.h"
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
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

// Qt key codes, as the recording writes them.
const int kKeyLeft = 0x01000012, kKeyRight = 0x01000014, kKeySpace = 0x20, kKeyEscape = 0x01000000;

// The game in an X server with --record and --record-trace, played by xdotool.
class RecordReplayTest : public ::testing::Test {
protected:
    // A loaded two-core machine may run the window's frames late; every wait ends once it sees
    // what it waits for.
    static constexpr int kWaitMs = 60000;

    void SetUp() override
    {
        if (!VirtualDisplay::toolsInstalled())
            GTEST_SKIP() << "Xvfb, xdotool, xwd or xlogo is not installed";
        ASSERT_TRUE(x.start("1600x1300x24")) << "Xvfb named no display";
        recording = dir.filePath("recording.txt");
        trace = dir.filePath("trace.tsv");
        game.setProcessEnvironment(x.gameEnvironment(home.path()));
        game.start(VYRNOX_GAME, {"--record", recording, "--record-trace", trace});
        ASSERT_TRUE(game.waitForStarted(10000));
        window = x.firstWindow({"search", "--sync", "--onlyvisible", "--pid", QString::number(game.processId())});
        ASSERT_FALSE(window.isEmpty()) << "the game's window never showed";
    }

    void TearDown() override
    {
        stopProcess(other);
        stopProcess(game);
    }

    bool waitUntil(const std::function<bool()>& done) { return ::waitUntil(done, kWaitMs); }

    // The window's trace, without its header.
    QStringList traced() { return readLines(trace).mid(1); }
    int framesRun() { return traced().value(traced().size() - 1).section('\t', 0, 0).toInt(); }
    bool waitFrames(int n)
    {
        const int until = framesRun() + n;
        return waitUntil([&] { return framesRun() >= until; });
    }
    // The recording without its comments.
    QStringList recordedLines()
    {
        QStringList lines = readLines(recording);
        lines.erase(std::remove_if(lines.begin(), lines.end(), [](const QString& l) { return l.startsWith('#'); }),
                    lines.end());
        return lines;
    }
    // Recorded lines of one kind ("press", "key 32", ...): the words after the frame.
    int recorded(const QString& what)
    {
        int n = 0;
        for (const QString& line : recordedLines())
            n += line.section(' ', 1) == what || line.section(' ', 1, 1) == what;
        return n;
    }
    // Runs `act` and waits until the window has handed the game one more `what`.
    bool handed(const QString& what, const std::function<void()>& act)
    {
        const int before = recorded(what);
        act();
        return waitUntil([&] { return recorded(what) > before; });
    }
    void xdotool(const QStringList& args) { x.xdotool(args); }
    QStringList at(int px, int py) { return {"mousemove", "--window", window, QString::number(px), QString::number(py)}; }

    QTemporaryDir dir, home;
    VirtualDisplay x;
    QProcess game, other;
    QString window, recording, trace;
};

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
    const auto column = [&](int c) { return traced().value(traced().size() - 1).section('\t', c, c); };
    const auto menu = [&] { return column(9); };
    ASSERT_TRUE(waitUntil([&] { return menu() == "1"; })) << "no sound question";
    ASSERT_TRUE(handed("release", [&] { xdotool(at(201, 353) << "click" << "1"); }));
    ASSERT_TRUE(waitUntil([&] {
        if (column(1) == "40")
            xdotool(at(240, 40) << "click" << "1");
        return menu() == "2";
    })) << "no main menu";
    ASSERT_TRUE(handed("release", [&] { xdotool(at(301, 179) << "click" << "1"); }));
    ASSERT_TRUE(waitUntil([&] { return menu() == "9"; })) << "no new-game menu";
    ASSERT_TRUE(handed("release", [&] { xdotool(at(301, 261) << "click" << "1"); }));
    // The session in the game starts once the stage's enemies fly in.
    ASSERT_TRUE(waitUntil([&] {
        const QString state = column(2);
        return column(1) == "60" && (state == "-2" || state == "-1");
    })) << "the game never started: " << traced().join('\n').right(400).toStdString();

    // A tap on the playfield, which fires in the default swipe mode.
    ASSERT_TRUE(handed("release", [&] { xdotool(at(240, 400) << "click" << "1"); }));
    ASSERT_TRUE(waitFrames(3));
    // A drag across it, one step a frame.
    ASSERT_TRUE(handed("press", [&] { xdotool(at(160, 500) << "mousedown" << "1"); }));
    for (int px = 200; px <= 360; px += 40) {
        ASSERT_TRUE(handed("move", [&] { xdotool(at(px, 500)); }));
        ASSERT_TRUE(waitFrames(1));
    }
    ASSERT_TRUE(handed("release", [&] { xdotool({"mouseup", "1"}); }));
    ASSERT_TRUE(waitFrames(3));
    // The arrow keys held for a few frames each, and Space.
    for (const auto& key : {std::make_pair("Left", kKeyLeft), std::make_pair("Right", kKeyRight)}) {
        ASSERT_TRUE(handed(QString("key %1").arg(key.second), [&] { xdotool({"keydown", key.first}); }));
        ASSERT_TRUE(waitFrames(4));
        ASSERT_TRUE(handed(QString("keyup %1").arg(key.second), [&] { xdotool({"keyup", key.first}); }));
    }
    ASSERT_TRUE(handed(QString("keyup %1").arg(kKeySpace), [&] { xdotool({"key", "space"}); }));
    ASSERT_TRUE(waitFrames(3));
    // Escape opens the in-game menu and, there, resumes the game.
    ASSERT_TRUE(handed(QString("keyup %1").arg(kKeyEscape), [&] { xdotool({"key", "Escape"}); }));
    ASSERT_TRUE(waitUntil([&] { return menu() == "8"; })) << "no in-game menu";
    ASSERT_TRUE(waitFrames(3));
    ASSERT_TRUE(handed(QString("keyup %1").arg(kKeyEscape), [&] { xdotool({"key", "Escape"}); }));
    ASSERT_TRUE(waitUntil([&] { return column(1) == "60" && menu() == "-1"; })) << "the game did not resume";
    ASSERT_TRUE(waitFrames(3));

    // In a window three times the logical screen, a tap is recorded where the game receives it.
    xdotool({"windowsize", "--sync", window, "720", "1200"});
    ASSERT_TRUE(handed("release 240 400", [&] { xdotool(at(360, 600) << "click" << "1"); }));
    ASSERT_TRUE(waitFrames(3));
    xdotool({"windowsize", "--sync", window, "480", "800"});

    // Another window takes the focus and gives it back: the pause screen waits for a tap.
    other.setProcessEnvironment(x.environment());
    other.start("xlogo", {"-geometry", "100x100+1400+0"});
    ASSERT_TRUE(other.waitForStarted(10000));
    const QString logo = x.firstWindow({"search", "--sync", "--onlyvisible", "--class", "xlogo"});
    ASSERT_TRUE(handed("hide", [&] { xdotool({"windowfocus", "--sync", logo}); }));
    ASSERT_TRUE(handed("show", [&] { xdotool({"windowfocus", "--sync", window}); }));
    ASSERT_TRUE(waitFrames(3));
    ASSERT_TRUE(handed("release", [&] { xdotool(at(240, 300) << "click" << "1"); }));
    ASSERT_TRUE(waitFrames(5));

    // The focus goes again: the game stops, and the window keeps its last frame.
    ASSERT_TRUE(handed("hide", [&] { xdotool({"windowfocus", "--sync", logo}); }));
    const QStringList played = traced();
    const int frames = framesRun();
    EXPECT_EQ(recorded("clock"), frames) << "one clock line a frame";

    // The runner, from a fresh home as the window had, plays the same frames.
    const QString replayTrace = dir.filePath("replay.tsv"), replayShot = dir.filePath("replay.png");
    const QString last = QString::number(frames);
    const SimRun r = runSim({"--input", recording, "--frames", last, "--trace", replayTrace, "--shot",
                             last + "=" + replayShot});
    ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
    const QStringList replayed = readLines(replayTrace).mid(1);
    ASSERT_EQ(replayed.size(), played.size());
    for (int i = 0; i < played.size(); ++i)
        ASSERT_EQ(replayed[i].toStdString(), played[i].toStdString()) << "first difference in frame " << i + 1;

    const QImage picture = QImage(replayShot).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(x.waitForShot(window, [&](const QImage& s) { return s == picture; }, "record-final"))
        << "the window's last frame is not the replay's (build/real-window/record-final.png)";

    // The recorded events made that picture: the same clock readings without them draw another.
    QString clocksOnly;
    for (const QString& line : recordedLines())
        if (line.section(' ', 1, 1) == "clock")
            clocksOnly += line + '\n';
    const QString bare = dir.filePath("clocks.txt"), bareShot = dir.filePath("clocks.png");
    ASSERT_TRUE(writeText(bare, clocksOnly));
    ASSERT_EQ(runSim({"--input", bare, "--frames", last, "--shot", last + "=" + bareShot}).exitCode, 0);
    EXPECT_NE(QImage(bareShot).convertToFormat(QImage::Format_RGB32), picture);
}

} // namespace

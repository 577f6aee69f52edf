// The display watchers in a running window, against stand-in services on the test's own private bus.
#include "DesktopProcesses.h"
#include "SimProcess.h"
#include "VirtualDisplay.h"
#include "WindowDriver.h"
#include "menus/MenuIds.h"
#include "shell/Platform.h"
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace {

// A watched service: its stand-in, its bus, its two states and what the probe reports of it.
struct Watched {
    const char* kind;
    bool systemBus;
    const char* on;
    const char* off;
    std::string ProbeState::*watch;
    int ProbeState::*signalCount;
};
const Watched kMce{"mce", true, "on", "off", &ProbeState::mce, &ProbeState::displaySignals};
const Watched kScreenSaver{"screensaver", false, "0", "1", &ProbeState::saver, &ProbeState::saverSignals};
// Test names and messages show the service's kind.
void PrintTo(const Watched& w, std::ostream* os) { *os << w.kind; }
// The bus alone tells the two services apart. The names hold only letters, as GoogleTest wants for
// parameter names.
std::string watchedName(const ::testing::TestParamInfo<Watched>& info)
{
    return info.param.systemBus ? "ModeControl" : "ScreenSaver";
}

// Frames enough for the start-up loading to be over.
constexpr int kLoadedFrames = 15;

// The service's stand-in sends a state; waits until the window has received it.
ProbeState sendAndWait(WindowProbe& probe, FakeService& service, const Watched& w, const QString& state)
{
    const int before = probe.state().*w.signalCount;
    EXPECT_TRUE(service.send(state));
    ProbeState s;
    EXPECT_TRUE(probe.waitFor([&](const ProbeState& p) { return p.*w.signalCount > before; }, s))
        << "the window never received " << w.kind << " " << state.toStdString();
    return s;
}

// Waits until the watcher of w follows its service.
bool waitWatching(WindowProbe& probe, const Watched& w, ProbeState& s)
{
    return probe.waitFor([&](const ProbeState& p) { return p.*w.watch == "watching"; }, s);
}

// A private bus, a stand-in for the watched service on it, and a home folder for the windows.
class DisplayWatchTest : public ::testing::TestWithParam<Watched> {
protected:
    void SetUp() override
    {
        if (!PrivateBus::available())
            GTEST_SKIP() << "dbus-daemon is not installed";
        ASSERT_TRUE(bus.start());
    }
    // The stand-in in the given state, then a window watching it.
    void startWatched(WindowProbe& probe, const QString& initial)
    {
        const Watched& w = GetParam();
        ASSERT_TRUE(service.start(w.kind, initial, bus.address));
        ASSERT_NO_FATAL_FAILURE(startProbe(probe));
        ProbeState s;
        ASSERT_TRUE(waitWatching(probe, w, s)) << s.line;
    }
    // A window with the test's bus as the watched service's bus and none as the other.
    void startProbe(WindowProbe& probe)
    {
        const bool system = GetParam().systemBus;
        ASSERT_TRUE(probe.start(system ? bus.address : kNoBus, system ? kNoBus : bus.address, home()));
    }
    ProbeState sendAndWait(WindowProbe& probe, const QString& state)
    {
        return ::sendAndWait(probe, service, GetParam(), state);
    }
    QString home() const { return homeDir.path(); }
    PrivateBus bus;
    QTemporaryDir homeDir;
    FakeService service;
};

TEST_P(DisplayWatchTest, OffStopsTheTimerAndOnRestartsIt)
{
    WindowProbe probe;
    ASSERT_NO_FATAL_FAILURE(startWatched(probe, GetParam().on));
    ProbeState s;
    ASSERT_TRUE(probe.waitFor([](const ProbeState& p) { return p.frames >= kLoadedFrames; }, s));
    EXPECT_TRUE(s.timer) << s.line;

    s = sendAndWait(probe, GetParam().off);
    EXPECT_FALSE(s.timer);
    EXPECT_TRUE(s.active) << "the window itself kept the activation";
    const int stoppedAt = s.frames;
    ASSERT_TRUE(probe.run(5 * 62));
    s = probe.state();
    EXPECT_EQ(s.frames, stoppedAt) << "no frame runs for a dark display";
    // The game pauses itself only once the first text pack is loaded, as it is by now: the display
    // going off leaves it paused, the pause screen waits for a tap, and the game goes on after it.
    ASSERT_TRUE(s.textPack) << s.line;
    EXPECT_EQ(s.flags, 7) << s.line;

    s = sendAndWait(probe, GetParam().on);
    EXPECT_TRUE(s.timer) << s.line;
    ASSERT_TRUE(probe.waitFor([&](const ProbeState& p) { return p.frames > stoppedAt + 2; }, s));
    EXPECT_EQ(s.flags, 2) << "the pause screen is up";
    EXPECT_EQ(probe.ask("tap"), "ok");
    EXPECT_TRUE(probe.waitFor([](const ProbeState& p) { return p.flags == 5; }, s)) << "the tap resumes";
    // The watcher is set up across two threads; Qt warns of an object used on the wrong one.
    const QString errors = probe.finish();
    EXPECT_FALSE(errors.contains("QObject")) << errors.toStdString();
}

// The timer needs both an active window and a lit display. Each of the two is switched while the
// other is missing, and the timer starts only at the end, when both hold.
TEST_P(DisplayWatchTest, OnRestartsOnlyAnActiveWindowAndActivationNoDarkDisplay)
{
    WindowProbe probe;
    ASSERT_NO_FATAL_FAILURE(startWatched(probe, GetParam().on));
    ProbeState s;
    ASSERT_TRUE(probe.waitFor([](const ProbeState& p) { return p.timer; }, s));
    ASSERT_EQ(probe.ask("deactivate"), "ok");
    ASSERT_TRUE(probe.waitFor([](const ProbeState& p) { return !p.active && !p.timer; }, s));
    // Repeating the state the display already has still works, because the wait counts signals and
    // not changes.
    s = sendAndWait(probe, GetParam().on);
    EXPECT_FALSE(s.timer) << "an inactive window keeps its timer stopped";

    s = sendAndWait(probe, GetParam().off); // already stopped: nothing to do
    EXPECT_FALSE(s.timer);
    ASSERT_EQ(probe.ask("activate"), "ok");
    ASSERT_TRUE(probe.waitFor([](const ProbeState& p) { return p.active; }, s));
    ASSERT_TRUE(probe.run(3 * 62));
    EXPECT_FALSE(probe.state().timer) << "activation does not restart a dark display";

    s = sendAndWait(probe, GetParam().on);
    EXPECT_TRUE(s.timer);
}

// Activation alone would restart the timer, forgetting an "off" answered to the start-up query
// before the window's first activation, or received while the window was inactive, and running
// frames for a dark display; the timer does not start while the display was last reported off.
TEST_P(DisplayWatchTest, OffAtStartIsAnsweredToTheFirstQuery)
{
    WindowProbe probe;
    ASSERT_NO_FATAL_FAILURE(startWatched(probe, GetParam().off));
    ASSERT_TRUE(service.waitAsked());
    ProbeState s;
    ASSERT_TRUE(probe.waitFor([](const ProbeState& p) { return p.active; }, s));
    // The answer may come before or after the window's first activation; either way no frame runs.
    ASSERT_TRUE(probe.run(3 * 62));
    s = probe.state();
    EXPECT_FALSE(s.timer) << "the answer to the query at start keeps the timer stopped";
    s = sendAndWait(probe, GetParam().on);
    EXPECT_TRUE(s.timer);
}

// A bus that takes the connection but never answers (its daemon stopped before the game starts)
// holds up nothing: the first menu comes as usual, and the watcher comes up once the bus answers.
// Connecting and registering on the GUI thread would wait for ever on such a bus, at start and at
// the end: each watcher does both on a thread of its own, only after the bus has answered a
// greeting on a connection that can be given up, and hands the result back by a queued signal.
TEST_P(DisplayWatchTest, AStoppedBusHoldsUpNothingAndItsWatcherComesUpWhenItAnswers)
{
    const Watched& w = GetParam();
    ASSERT_TRUE(service.start(w.kind, w.on, bus.address));
    ASSERT_TRUE(bus.suspend());
    WindowProbe probe;
    ASSERT_NO_FATAL_FAILURE(startProbe(probe));
    ProbeState s;
    ASSERT_TRUE(probe.waitFor([](const ProbeState& p) { return p.menu == MENU_SOUND_QUESTION; }, s))
        << "the first menu never came: " << s.line;
    EXPECT_EQ(s.*w.watch, "connecting") << s.line;

    ASSERT_TRUE(bus.resume());
    ASSERT_TRUE(waitWatching(probe, w, s)) << s.line;
    s = sendAndWait(probe, w.off);
    EXPECT_FALSE(s.timer);
    s = sendAndWait(probe, w.on);
    EXPECT_TRUE(s.timer);
}

// Quitting while the bus is stopped, before the watcher came up or after, gives the wait up: the
// game ends normally instead of waiting for the bus.
// Its service name is released within 1 s all the same.
TEST_P(DisplayWatchTest, QuittingWhileTheBusIsStoppedEndsTheGame)
{
    const Watched& w = GetParam();
    for (const bool watching : {false, true}) {
        SCOPED_TRACE(watching ? "stopped once the watcher was up" : "stopped before the game started");
        WindowProbe probe;
        ProbeState s;
        if (watching) {
            ASSERT_TRUE(service.start(w.kind, w.on, bus.address));
            ASSERT_NO_FATAL_FAILURE(startProbe(probe));
            ASSERT_TRUE(waitWatching(probe, w, s)) << s.line;
            ASSERT_TRUE(bus.suspend());
        } else {
            ASSERT_TRUE(bus.suspend());
            ASSERT_NO_FATAL_FAILURE(startProbe(probe));
            ASSERT_TRUE(probe.waitFor([](const ProbeState& p) { return p.frames >= 3; }, s));
            ASSERT_EQ(s.*w.watch, "connecting") << s.line;
        }
        probe.finish();
        EXPECT_EQ(probe.process.state(), QProcess::NotRunning) << "the game still waits for the bus";
        EXPECT_EQ(probe.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(probe.process.exitCode(), 0);
        ASSERT_TRUE(bus.resume());
    }
}

INSTANTIATE_TEST_SUITE_P(Services, DisplayWatchTest, ::testing::Values(kMce, kScreenSaver), watchedName);

// A type of its own, so that these tests can be instantiated for the mode-control service alone
// and do not run for the screen saver.
class ModeControlTest : public DisplayWatchTest {};

// The third state counts as lit: the frame number has to grow by at least three after the signal.
TEST_P(ModeControlTest, DimmedKeepsTheGameRunning)
{
    WindowProbe probe;
    ASSERT_NO_FATAL_FAILURE(startWatched(probe, "on"));
    ProbeState s;
    ASSERT_TRUE(probe.waitFor([](const ProbeState& p) { return p.timer; }, s));
    s = sendAndWait(probe, "dimmed");
    EXPECT_TRUE(s.timer);
    const int at = s.frames;
    EXPECT_TRUE(probe.waitFor([&](const ProbeState& p) { return p.frames > at + 2; }, s));
}

// Teardown releases exactly what was registered: unregistering everything unless a set-up step
// failed would leave the service name registered after a failed object registration. The system bus
// is connected when the watcher is made, after the application object, not at program start (Qt 5
// warns against earlier connections); a name held by another instance is reported as "service name
// net.orbek.vyrnox is taken", since the bus gives no error message for it.
TEST_P(ModeControlTest, SecondInstanceFindsTheNameTakenAndRunsWithoutWatching)
{
    WindowProbe first, second;
    ASSERT_NO_FATAL_FAILURE(startWatched(first, "on"));
    ProbeState s1, s2;
    ASSERT_TRUE(first.waitFor([](const ProbeState& p) { return p.timer; }, s1));
    ASSERT_TRUE(second.start(bus.address, kNoBus, home()));
    ASSERT_TRUE(second.waitFor([](const ProbeState& p) { return p.timer && p.mce != "connecting"; }, s2));
    EXPECT_EQ(s2.mce, "off");

    ASSERT_TRUE(service.send("off"));
    ASSERT_TRUE(first.waitFor([](const ProbeState& p) { return p.displaySignals == 1; }, s1));
    ASSERT_TRUE(second.waitFor([](const ProbeState& p) { return p.displaySignals == 1; }, s2));
    EXPECT_FALSE(s1.timer);
    EXPECT_TRUE(s2.timer) << "the second instance does not watch the display";
    const int at = s2.frames;
    EXPECT_TRUE(second.waitFor([&](const ProbeState& p) { return p.frames > at + 2; }, s2));

    // Its teardown leaves the first instance's name alone.
    const QString errors = second.finish();
    EXPECT_EQ(errors.count(QString("service name %1 is taken").arg(Platform::kDBusService)), 1)
        << errors.toStdString();
    EXPECT_FALSE(errors.contains("unregisterService failed")) << errors.toStdString();
    QDBusConnection test = QDBusConnection::connectToBus(bus.address, "display-watch-test");
    ASSERT_TRUE(test.isConnected());
    EXPECT_TRUE(test.interface()->isServiceRegistered(Platform::kDBusService).value());
    first.finish();
    EXPECT_FALSE(test.interface()->isServiceRegistered(Platform::kDBusService).value());
    QDBusConnection::disconnectFromBus("display-watch-test");
}

TEST_P(ModeControlTest, AFailedQueryIsReportedAndChangesNothing)
{
    WindowProbe probe;
    ASSERT_NO_FATAL_FAILURE(startWatched(probe, "error"));
    ASSERT_TRUE(service.waitAsked());
    ProbeState s;
    ASSERT_TRUE(probe.waitFor([](const ProbeState& p) { return p.timer && p.frames >= 3; }, s));
    EXPECT_EQ(s.mce, "watching") << "the watcher still follows the signal";
    s = sendAndWait(probe, "off");
    EXPECT_FALSE(s.timer);
    const QString errors = probe.finish();
    EXPECT_EQ(errors.count("xxx displayStateError"), 1) << errors.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Mce, ModeControlTest, ::testing::Values(kMce), watchedName);

// Both watchers at once, each on its own bus: the game is paused while either reports the display
// off and runs again only when neither does.
TEST(BothDisplayWatchersTest, EitherKeepsTheGamePausedUntilNeitherSaysOff)
{
    if (!PrivateBus::available())
        GTEST_SKIP() << "dbus-daemon is not installed";
    PrivateBus systemBus, sessionBus;
    ASSERT_TRUE(systemBus.start());
    ASSERT_TRUE(sessionBus.start());
    FakeService mce, saver;
    ASSERT_TRUE(mce.start(kMce.kind, kMce.on, systemBus.address));
    ASSERT_TRUE(saver.start(kScreenSaver.kind, kScreenSaver.on, sessionBus.address));
    QTemporaryDir home;
    WindowProbe probe;
    ASSERT_TRUE(probe.start(systemBus.address, sessionBus.address, home.path()));
    ProbeState s;
    ASSERT_TRUE(waitWatching(probe, kMce, s)) << s.line;
    ASSERT_TRUE(waitWatching(probe, kScreenSaver, s)) << s.line;
    ASSERT_TRUE(probe.waitFor([](const ProbeState& p) { return p.timer; }, s)) << s.line;

    struct Step {
        const Watched& source;
        const char* state;
        bool running; // the frame timer after the step
    };
    // Each sequence starts and ends with the game running.
    const struct {
        const char* name;
        std::vector<Step> steps;
    } kSequences[] = {
        {"display off, saver inactive",
         {{kMce, "off", false}, {kScreenSaver, "0", false}, {kMce, "on", true}}},
        {"saver active, display on",
         {{kScreenSaver, "1", false}, {kMce, "on", false}, {kScreenSaver, "0", true}}},
        {"both off, the display back first",
         {{kMce, "off", false}, {kScreenSaver, "1", false}, {kMce, "on", false}, {kScreenSaver, "0", true}}},
        {"both off, the saver done first",
         {{kScreenSaver, "1", false}, {kMce, "off", false}, {kScreenSaver, "0", false}, {kMce, "on", true}}},
        {"display dimmed under an active saver",
         {{kScreenSaver, "1", false}, {kMce, "dimmed", false}, {kScreenSaver, "0", true}}},
    };
    for (const auto& sequence : kSequences) {
        for (size_t i = 0; i < sequence.steps.size(); ++i) {
            const Step& step = sequence.steps[i];
            s = sendAndWait(probe, &step.source == &kMce ? mce : saver, step.source, step.state);
            EXPECT_EQ(s.timer, step.running)
                << sequence.name << ", step " << i + 1 << " (" << step.source.kind << " " << step.state << "): "
                << s.line;
        }
    }
}

// An active `org.freedesktop.ScreenSaver` on the session bus acts as the display "off" and its end
// as "on"; without a session bus the watch reports once, and without a screen saver it reports once
// and waits for one.
TEST(DisplayWatchFallbackTest, WithoutAnyBusTheWindowRunsOnActivationAlone)
{
    QTemporaryDir home;
    WindowProbe probe;
    ASSERT_TRUE(probe.start(kNoBus, kNoBus, home.path()));
    ProbeState s;
    ASSERT_TRUE(probe.waitFor(
        [](const ProbeState& p) { return p.frames >= 3 && p.mce != "connecting" && p.saver != "connecting"; }, s));
    EXPECT_EQ(s.mce, "off");
    EXPECT_EQ(s.saver, "off");
    ASSERT_EQ(probe.ask("deactivate"), "ok");
    EXPECT_TRUE(probe.waitFor([](const ProbeState& p) { return !p.timer; }, s));
    ASSERT_EQ(probe.ask("activate"), "ok");
    EXPECT_TRUE(probe.waitFor([](const ProbeState& p) { return p.timer; }, s));
    const QString errors = probe.finish();
    EXPECT_EQ(errors.count("Cannot connect to the D-Bus session bus."), 1) << errors.toStdString();
    EXPECT_EQ(errors.count("Screen saver not watched"), 1) << errors.toStdString();
}

// The query at start fails without a screen saver; one that starts later is asked when its name
// appears on the bus, and followed from then on.
TEST(DisplayWatchFallbackTest, ASessionBusWithoutScreenSaverIsReportedOnceAndALaterOneIsWatched)
{
    if (!PrivateBus::available())
        GTEST_SKIP() << "dbus-daemon is not installed";
    PrivateBus bus;
    ASSERT_TRUE(bus.start());
    QTemporaryDir home;
    WindowProbe probe;
    ASSERT_TRUE(probe.start(kNoBus, bus.address, home.path()));
    ProbeState s;
    EXPECT_TRUE(probe.waitFor([](const ProbeState& p) { return p.saver == "waiting" && p.frames >= 3; }, s))
        << "the failed query leaves the watch waiting: " << s.line;
    EXPECT_TRUE(s.timer);

    FakeService saver;
    ASSERT_TRUE(saver.start(kScreenSaver.kind, kScreenSaver.off, bus.address));
    ASSERT_TRUE(saver.waitAsked()) << "a screen saver that appears is asked";
    EXPECT_TRUE(probe.waitFor([](const ProbeState& p) { return p.saver == "watching" && !p.timer; }, s))
        << "its answer, active, pauses the game: " << s.line;
    s = sendAndWait(probe, saver, kScreenSaver, kScreenSaver.on);
    EXPECT_TRUE(s.timer);
    s = sendAndWait(probe, saver, kScreenSaver, kScreenSaver.off);
    EXPECT_FALSE(s.timer);
    const QString errors = probe.finish();
    EXPECT_EQ(errors.count("Screen saver not watched"), 1) << errors.toStdString();
}

// The real window on X11, where Qt's own accessibility bridge connects to the session bus as the
// window is shown: a session bus stopped before the game starts holds up neither the window nor
// the first menu, and the screen saver watch comes up once the bus answers.
// A session bus silent for 500 ms at start-up is kept from Qt's own code for the run (the
// environment names none, for the processes the game starts too), and the screen saver watch
// reaches it by its address.
TEST(DisplayWatchRealWindowTest, AStoppedSessionBusHoldsUpNeitherTheWindowNorTheGame)
{
    if (!PrivateBus::available() || !VirtualDisplay::toolsInstalled())
        GTEST_SKIP() << "dbus-daemon, Xvfb, xdotool, xwd or xlogo is not installed";
    VirtualDisplay x;
    ASSERT_TRUE(x.start("800x1000x24")) << "Xvfb named no display";
    PrivateBus bus;
    ASSERT_TRUE(bus.start());
    FakeService saver;
    ASSERT_TRUE(saver.start(kScreenSaver.kind, kScreenSaver.off, bus.address));
    ASSERT_TRUE(bus.suspend());

    QTemporaryDir home;
    WindowDriver drive(x, home.filePath("recording.txt"), home.filePath("trace.tsv"));
    QProcess game;
    game.setProcessEnvironment(gameProcessEnvironment(x.environment(), "xcb", home.path(), kNoBus, bus.address));
    game.start(VYRNOX_GAME, drive.gameArguments());
    ASSERT_TRUE(game.waitForStarted(10000));
    EXPECT_TRUE(drive.waitFor("bus-1-first-menu", menuShown(MENU_SOUND_QUESTION))) << "the first menu never came";

    // The screen saver was active all along: once the bus answers, its answer pauses the game,
    // and its end lets the game go on.
    ASSERT_TRUE(bus.resume());
    const auto recordedOnce = [&](const char* what) {
        return traceShows([&drive, what](const TraceRow&) { return drive.recorded(what) == 1; });
    };
    EXPECT_TRUE(drive.waitFor("bus-2-paused", recordedOnce("hide"))) << "the screen saver's answer never paused the game";
    ASSERT_TRUE(saver.send(kScreenSaver.on));
    EXPECT_TRUE(drive.waitFor("bus-3-resumed", recordedOnce("show"))) << "the screen saver's end never resumed the game";
    stopProcess(game);
}

} // namespace

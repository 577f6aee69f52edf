// The display watchers in a running window, against stand-in services on the test's own private bus.
#include "DesktopProcesses.h"
#include "shell/Platform.h"
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// A watched service: its stand-in, its bus, its two states and what the probe reports of it.
struct Watched {
    const char* kind;
    // Picks which of the window's two buses gets the private address; the other gets an address
    // where nothing listens, so just one watcher can work.
    bool systemBus;
    const char* on;
    const char* off;
    // Pointers to members let one test body read either the mce or the saver fields of a probe's
    // answer.
    bool ProbeState::*watching;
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

// A private bus, a stand-in for the watched service on it, and a home folder for the windows.
class DisplayWatchTest : public ::testing::TestWithParam<Watched> {
protected:
    // A skip here also keeps the test body from running, so no test has to check for the daemon
    // itself.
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
        ASSERT_TRUE(probe.start(w.systemBus ? bus.address : kNoBus, w.systemBus ? kNoBus : bus.address, home()));
    }
    // Sends a state and waits until the window has received it.
    ProbeState sendAndWait(WindowProbe& probe, const QString& state)
    {
        // The count is taken before sending, so that an earlier signal cannot end the wait. With 1
        // signal seen so far, the wait ends at 2, and the returned state comes from the same
        // answer as that count.
        const int before = probe.state().*GetParam().signalCount;
        EXPECT_TRUE(service.send(state));
        ProbeState s;
        EXPECT_TRUE(probe.waitFor([&](const ProbeState& p) { return p.*GetParam().signalCount > before; }, s))
            << "the window never received " << state.toStdString();
        return s;
    }
    QString home() const { return homeDir.path(); }
    PrivateBus bus;
    QTemporaryDir homeDir;
    FakeService service;
};

// Follows the pause flags through a whole cycle: 7 while the display is dark, 2 when it is lit
// again and the pause screen waits, 5 after the tap.
TEST_P(DisplayWatchTest, OffStopsTheTimerAndOnRestartsIt)
{
    WindowProbe probe;
    ASSERT_NO_FATAL_FAILURE(startWatched(probe, GetParam().on));
    ProbeState s;
    ASSERT_TRUE(probe.waitFor([](const ProbeState& p) { return p.frames >= kLoadedFrames; }, s));
    EXPECT_TRUE(s.*GetParam().watching) << s.line;
    EXPECT_TRUE(s.timer) << s.line;

    s = sendAndWait(probe, GetParam().off);
    EXPECT_FALSE(s.timer);
    EXPECT_TRUE(s.active) << "the window itself kept the activation";
    const int stoppedAt = s.frames;
    // 310 ms of the window's event loop, which gives a timer left running the time to add frames.
    ASSERT_TRUE(probe.run(5 * 62));
    s = probe.state();
    EXPECT_EQ(s.frames, stoppedAt) << "no frame runs for a dark display";
    // The game pauses itself only once the first text pack is loaded, as it is by now: the display
    // going off leaves it paused, the pause screen waits for a tap, and the game goes on after it.
    ASSERT_TRUE(s.textPack) << s.line;
    EXPECT_EQ(s.flags, 7) << s.line;

    s = sendAndWait(probe, GetParam().on);
    EXPECT_TRUE(s.timer);
    ASSERT_TRUE(probe.waitFor([&](const ProbeState& p) { return p.frames > stoppedAt + 2; }, s));
    EXPECT_EQ(s.flags, 2) << "the pause screen is up";
    EXPECT_EQ(probe.ask("tap"), "ok");
    EXPECT_TRUE(probe.waitFor([](const ProbeState& p) { return p.flags == 5; }, s)) << "the tap resumes";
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

// No signal is sent before the timer is checked, so the answer to the window's own query is the
// only source of the dark state.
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
    EXPECT_TRUE(s.*GetParam().watching);
    // A signal must still be able to overrule the state learned from the query.
    s = sendAndWait(probe, GetParam().on);
    EXPECT_TRUE(s.timer);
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

TEST_P(ModeControlTest, SecondInstanceFindsTheNameTakenAndRunsWithoutWatching)
{
    WindowProbe first, second;
    ASSERT_NO_FATAL_FAILURE(startWatched(first, "on"));
    ProbeState s1, s2;
    // The first window must hold the name before the second starts, or the two would race for it.
    ASSERT_TRUE(first.waitFor([](const ProbeState& p) { return p.mce && p.timer; }, s1));
    ASSERT_TRUE(second.start(bus.address, kNoBus, home()));
    ASSERT_TRUE(second.waitFor([](const ProbeState& p) { return p.timer; }, s2));
    EXPECT_FALSE(s2.mce);

    // Sent without sendAndWait, which follows a single window. Both windows are waited for below,
    // each expecting exactly one signal, so the second one's running timer cannot be put down to a
    // signal still on its way.
    ASSERT_TRUE(service.send("off"));
    ASSERT_TRUE(first.waitFor([](const ProbeState& p) { return p.displaySignals == 1; }, s1));
    ASSERT_TRUE(second.waitFor([](const ProbeState& p) { return p.displaySignals == 1; }, s2));
    EXPECT_FALSE(s1.timer);
    EXPECT_TRUE(s2.timer) << "the second instance does not watch the display";
    const int at = s2.frames;
    EXPECT_TRUE(second.waitFor([&](const ProbeState& p) { return p.frames > at + 2; }, s2));

    // Its teardown leaves the first instance's name alone.
    const QString errors = second.finish();
    // The helper's standard error is read after it has ended, so the messages of its teardown are
    // included.
    EXPECT_EQ(errors.count(QString("service name %1 is taken").arg(Platform::kDBusService)), 1)
        << errors.toStdString();
    EXPECT_FALSE(errors.contains("unregisterService failed")) << errors.toStdString();
    // A separate connection asks the bus itself who holds the name, independent of what the
    // windows report.
    QDBusConnection test = QDBusConnection::connectToBus(bus.address, "display-watch-test");
    ASSERT_TRUE(test.isConnected());
    // The second window has ended by now, so a name still registered belongs to the first; it goes
    // once that one ends too.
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
    EXPECT_TRUE(s.mce) << "the watcher still follows the signal";
    s = sendAndWait(probe, "off");
    EXPECT_FALSE(s.timer);
    const QString errors = probe.finish();
    EXPECT_EQ(errors.count("xxx displayStateError"), 1) << errors.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Mce, ModeControlTest, ::testing::Values(kMce), watchedName);

// Needs neither the fixture nor the daemon, so it runs where dbus-daemon is not installed.
TEST(DisplayWatchFallbackTest, WithoutAnyBusTheWindowRunsOnActivationAlone)
{
    QTemporaryDir home;
    WindowProbe probe;
    ASSERT_TRUE(probe.start(kNoBus, kNoBus, home.path()));
    ProbeState s;
    ASSERT_TRUE(probe.waitFor([](const ProbeState& p) { return p.frames >= 3; }, s));
    EXPECT_FALSE(s.mce);
    EXPECT_FALSE(s.saver);
    ASSERT_EQ(probe.ask("deactivate"), "ok");
    EXPECT_TRUE(probe.waitFor([](const ProbeState& p) { return !p.timer; }, s));
    ASSERT_EQ(probe.ask("activate"), "ok");
    EXPECT_TRUE(probe.waitFor([](const ProbeState& p) { return p.timer; }, s));
    // Ends the window first, so that the counts cover its whole run and a message repeated later
    // would show.
    const QString errors = probe.finish();
    EXPECT_EQ(errors.count("Cannot connect to the D-Bus session bus."), 1) << errors.toStdString();
    EXPECT_EQ(errors.count("Screen saver not watched"), 1) << errors.toStdString();
}

TEST(DisplayWatchFallbackTest, ASessionBusWithoutScreenSaverIsReportedOnce)
{
    if (!PrivateBus::available())
        GTEST_SKIP() << "dbus-daemon is not installed";
    PrivateBus bus;
    ASSERT_TRUE(bus.start());
    QTemporaryDir home;
    WindowProbe probe;
    ASSERT_TRUE(probe.start(kNoBus, bus.address, home.path()));
    ProbeState s;
    EXPECT_TRUE(probe.waitFor([](const ProbeState& p) { return !p.saver && p.frames >= 3; }, s))
        << "the failed query ends the watching";
    // With the watching over, the window falls back to its activation and keeps its timer running.
    EXPECT_TRUE(s.timer);
    const QString errors = probe.finish();
    EXPECT_EQ(errors.count("Screen saver not watched"), 1) << errors.toStdString();
}

} // namespace

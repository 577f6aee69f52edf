// The game's window on the real frame timer, answering the bus tests' questions about its state.
#include "shell/GameLoop.h"
#include "shell/Mce.h"
#include "StdinLines.h"
#include "shell/Platform.h"
#include "shell/ScreenSaverWatch.h"
#include "shell/Widget.h"
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QMouseEvent>
#include <QTimer>
#include <cstdio>

namespace {

// Counts the frame timer's ticks on the window and the display signals the process received.
class Counters : public QObject {
    Q_OBJECT
public:
    int frames = 0;
    int displaySignals = 0;
    int saverSignals = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Timer)
            ++frames;
        return false;
    }
public slots:
    void displaySignal(const QString&) { ++displaySignals; }
    void saverSignal(bool) { ++saverSignals; }
};

const char* watchName(BusWatch watch)
{
    switch (watch) {
    case BusWatch::Connecting: return "connecting";
    case BusWatch::Waiting: return "waiting";
    case BusWatch::Watching: return "watching";
    case BusWatch::Off: return "off";
    }
    return "?";
}

// The same signals the watchers follow, on the same connections, so that a counted signal has
// reached the watcher too. A bus is touched only once its watcher is done connecting, as a bus
// that never answers would hold this thread up as well.
class SignalCounting {
public:
    SignalCounting(Counters& c, const Widget& w) : counters(c), window(w) {}
    void follow()
    {
        if (!system && window.displayWatcher()->watchState() != BusWatch::Connecting) {
            system = true;
            QDBusConnection::systemBus().connect(Platform::kMceService, Platform::kMceSignalPath,
                                                 Platform::kMceSignalInterface, Platform::kMceDisplayStatusInd,
                                                 &counters, SLOT(displaySignal(QString)));
        }
        if (!session && window.screenSaverWatcher()->watchState() != BusWatch::Connecting) {
            session = true;
            QDBusConnection::sessionBus().connect(Platform::kScreenSaverService, Platform::kScreenSaverPath,
                                                  Platform::kScreenSaverInterface,
                                                  Platform::kScreenSaverActiveChanged, &counters,
                                                  SLOT(saverSignal(bool)));
        }
    }
    // Every bus message that reached the process before now has been delivered: a signal is
    // handed to each of its receivers in turn, so a counted signal may still be on its way to a
    // watcher. A call answered on the same connection comes after it; then the delivered events
    // are processed.
    void settle()
    {
        if (system)
            answered(QDBusConnection::systemBus());
        if (session)
            answered(QDBusConnection::sessionBus());
        QCoreApplication::processEvents();
    }

private:
    static void answered(const QDBusConnection& bus)
    {
        if (bus.isConnected())
            bus.interface()->isServiceRegistered(Platform::kDBusService);
    }
    Counters& counters;
    const Widget& window;
    bool system = false;
    bool session = false;
};

void tap(Widget& window)
{
    const QPoint centre(window.width() / 2, window.height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &release);
}

} // namespace

// Commands: "state" prints "frames N timer T active A mce M saver S flags F textpack P
// displaysignals D saversignals V menu U" (M and S: connecting, waiting, watching or off; U: the
// menu shown, -1 outside the menus); "deactivate" gives the activation to another window,
// "activate" takes it back; "tap" taps the window's centre; "wait MS" answers "waited" after MS
// milliseconds of running; "quit" ends.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Counters counters;
    Widget window;
    window.installEventFilter(&counters);
    QWidget other;
    other.resize(100, 100);
    window.show();
    window.activateWindow();
    window.startApp();
    SignalCounting counting(counters, window);

    auto answer = [&](const QByteArray& command) {
        if (command == "state") {
            counting.settle();
            // After the events that may have ended a watcher's connecting, so that signals sent
            // after this answer are counted.
            counting.follow();
            const int menu = g_pGameLoop->getCurrentPhase() == PHASE_MENU ? g_pGameLoop->iMenuIndex_ : -1;
            std::printf("frames %d timer %d active %d mce %s saver %s flags %d textpack %d displaysignals %d "
                        "saversignals %d menu %d\n",
                        counters.frames, window.updatesAreActive(), window.isActiveWindow(),
                        watchName(window.displayWatcher()->watchState()),
                        watchName(window.screenSaverWatcher()->watchState()), g_pGameLoop->iAppFlags_,
                        g_pGameLoop->bFirstTxtPackLoaded_, counters.displaySignals, counters.saverSignals, menu);
        } else if (command == "deactivate") {
            other.show();
            other.activateWindow();
            std::printf("ok\n");
        } else if (command == "activate") {
            window.activateWindow();
            std::printf("ok\n");
        } else if (command == "tap") {
            tap(window);
            std::printf("ok\n");
        } else if (command.startsWith("wait ")) {
            QTimer::singleShot(command.mid(5).toInt(), [] {
                std::printf("waited\n");
                std::fflush(stdout);
            });
        } else if (command == "quit") {
            app.quit();
        } else {
            std::printf("unknown command\n");
        }
        std::fflush(stdout);
    };
    handleStdinLines(app, [&](const QByteArray& line) { answer(line); });
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "WindowProbe.moc"

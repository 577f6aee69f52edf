// A message bus connected on a thread of its own, so that a bus that never answers holds up nothing.
#pragma once
#include <QDBusConnection>
#include <QThread>
#include <atomic>
#include <functional>

// How far a bus watcher has come: its bus has not answered yet; the bus answered and the watcher
// waits for its service to appear; it follows its service; or it gave up, and the window runs on
// activation changes alone.
enum class BusWatch { Connecting, Waiting, Watching, Off };

// Connecting to a bus and registering on it wait for the bus's answers, for ever when the bus
// accepts the connection but never answers (a stopped daemon), and no connection of Qt's can be
// given up once begun. This thread first asks the bus itself, on a connection of its own that it
// can give up, and makes Qt's connection only once the bus has answered. Then it runs `setUp` with
// that connection, or with an unconnected one when there is no bus, and ends; `answered` then runs
// on the watcher's own thread, reached by a queued signal. The game's work stays on the GUI thread.
class BusConnection : public QThread {
    Q_OBJECT
public:
    using SetUp = std::function<void(const QDBusConnection& bus)>;
    // Starts at once; a child of `watcher`.
    BusConnection(QDBusConnection::BusType type, QObject* watcher, SetUp setUp, std::function<void()> answered);
    // Gives up a bus that has not answered yet and waits for the thread.
    ~BusConnection() override;

protected:
    void run() override;

private:
    const QDBusConnection::BusType type;
    const SetUp setUp;
    std::atomic<bool> abandoned{false};
};

// Qt's own desktop code (the accessibility bridge of an X11 window, and platform themes) connects
// to the session bus on the GUI thread, and waits for ever on a bus that never answers. Called
// before the application object: when the session bus has not answered within a grace period,
// Qt's own code gets no session bus for this run (the environment names none, the processes the
// game starts included), and the screen saver watch reaches the bus by its address once it answers.
void keepSilentSessionBusFromQt();

// The desktop's counterpart of the display watcher: an active screen saver switches the display "off".
#pragma once
#include "shell/BusConnection.h"
#include <QDBusConnection>
#include <QDBusError>
#include <QObject>

class QDBusServiceWatcher;
class Widget;

class ScreenSaverWatch : public QObject {
    Q_OBJECT
public:
    explicit ScreenSaverWatch(Widget* watched);
    ~ScreenSaverWatch() override;
    // Connecting until the session bus has answered; Waiting while the bus has no screen saver,
    // which is asked as soon as one appears; Off without a session bus: the window then runs on
    // activation changes alone.
    BusWatch watchState() const { return watch; }

public slots:
    void activeChanged(bool active);
    void activeQueryFailed(const QDBusError& e);

private:
    // On the connection's thread: follows the screen saver's signal and its name on the bus.
    void connectOnBus(const QDBusConnection& connection);
    // Back on the window's thread once the set-up is over.
    void busAnswered();
    void queryActive();

    Widget* window = nullptr;
    BusConnection* connection = nullptr;
    // The set-up's results, written by the connection's thread until it has ended and read after.
    QDBusConnection bus{QString()};
    bool signalConnected = false;
    QDBusServiceWatcher* appearance = nullptr;
    BusWatch watch = BusWatch::Connecting;
};

// The display-state watcher: follows the mode-control service on the system bus and drives the frame timer.
#pragma once
#include "shell/BusConnection.h"
#include "shell/Platform.h"
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QObject>

class QDBusInterface;
class Widget;

class MCE : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", VYRNOX_DBUS_SERVICE)
public:
    explicit MCE(Widget* parent);
    ~MCE() override;
    // Connecting until the system bus has answered; Off once a step of the set-up failed: the
    // window then runs on activation changes alone.
    BusWatch watchState() const { return watch; }

public slots:
    void displayStateChanged(const QDBusMessage& message);
    void displayStateError(const QDBusError& e);
    void setDisplayState(const QString& state);

private:
    void initDbus();
    // On the connection's thread: registers the application's name and follows the display signal.
    void registerOnBus(const QDBusConnection& connection);
    // Back on the window's thread: registers the object and asks the display state.
    void busAnswered();
    void disconnectSignal();

    bool error = false;
    Widget* parent = nullptr;
    QDBusInterface* dBusInterface = nullptr;
    BusConnection* connection = nullptr;
    // The set-up's results, written by the connection's thread until it has ended and read after.
    // What it registered is kept, so that teardown releases exactly that and nothing another
    // instance holds.
    QDBusConnection bus{QString()};
    bool serviceRegistered = false;
    bool objectRegistered = false;
    bool signalConnected = false;
    BusWatch watch = BusWatch::Connecting;
};

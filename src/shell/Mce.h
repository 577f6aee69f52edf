// The display-state watcher: follows the mode-control service on the system bus and drives the frame timer.
#pragma once
#include "shell/Platform.h"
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
    // False once a step of the set-up failed: the window then runs on activation changes alone.
    bool isWatching() const { return !error; }

public slots:
    void displayStateChanged(const QDBusMessage& message);
    void displayStateError(const QDBusError& e);
    void setDisplayState(const QString& state);

private:
    void initDbus();

    bool error = false;
    Widget* parent = nullptr;
    QDBusInterface* dBusInterface = nullptr;
    // What the set-up registered, so that teardown releases exactly that and nothing another
    // instance holds.
    bool serviceRegistered = false;
    bool objectRegistered = false;
    bool signalConnected = false;
};

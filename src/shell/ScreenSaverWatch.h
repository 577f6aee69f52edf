// The desktop's counterpart of the display watcher: an active screen saver switches the display "off".
#pragma once
#include <QDBusError>
#include <QObject>

class Widget;

class ScreenSaverWatch : public QObject {
    Q_OBJECT
public:
    explicit ScreenSaverWatch(Widget* watched);
    ~ScreenSaverWatch() override;
    // False without a session bus or screen saver: the window then runs on activation changes alone.
    bool isWatching() const { return signalConnected; }

public slots:
    void activeChanged(bool active);
    void activeQueryFailed(const QDBusError& e);

private:
    void disconnectSignal();

    Widget* window = nullptr;
    bool signalConnected = false;
};

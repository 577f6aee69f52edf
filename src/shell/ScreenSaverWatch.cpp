// The screen saver watcher: follows org.freedesktop.ScreenSaver on the session bus like a display switch.
#include "shell/ScreenSaverWatch.h"
#include "shell/Platform.h"
#include "shell/Widget.h"
#include "shell/Log.h"
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDebug>

// Translates the desktop screen saver's state into the window's display switch, inverted: an
// active saver means display off. The constructor subscribes to the change signal and then asks
// for the present state, and both the signal and the answer arrive in activeChanged. A failed
// query ends in activeQueryFailed, which gives the subscription up again. signalConnected is true
// just while the subscription is held, and isWatching reports it.
ScreenSaverWatch::ScreenSaverWatch(Widget* watched) : QObject(watched), window(watched)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCDebug(lcVyrnox, "Screen saver not watched: no D-Bus session bus.");
        return;
    }
    signalConnected = bus.connect(Platform::kScreenSaverService, Platform::kScreenSaverPath,
                                  Platform::kScreenSaverInterface, Platform::kScreenSaverActiveChanged, this,
                                  SLOT(activeChanged(bool)));
    if (!signalConnected) {
        qCDebug(lcVyrnox, "Screen saver not watched: %s", qPrintable(bus.lastError().message()));
        return;
    }
    // The answer also tells whether there is a screen saver at all: without one the query fails.
    const QDBusMessage query =
        QDBusMessage::createMethodCall(Platform::kScreenSaverService, Platform::kScreenSaverPath,
                                       Platform::kScreenSaverInterface, Platform::kScreenSaverGetActive);
    // The call returns at once and the answer comes through the event loop, so a slow service does
    // not hold up the window. Subscribing before asking means that a change in between is not
    // missed.
    bus.callWithCallback(query, this, SLOT(activeChanged(bool)), SLOT(activeQueryFailed(QDBusError)));
}

ScreenSaverWatch::~ScreenSaverWatch()
{
    disconnectSignal();
    window = nullptr;
}

void ScreenSaverWatch::disconnectSignal()
{
    // After a failed query the subscription is already gone, and the destructor's call then does
    // nothing.
    if (!signalConnected)
        return;
    QDBusConnection::sessionBus().disconnect(Platform::kScreenSaverService, Platform::kScreenSaverPath,
                                             Platform::kScreenSaverInterface, Platform::kScreenSaverActiveChanged,
                                             this, SLOT(activeChanged(bool)));
    signalConnected = false;
}

void ScreenSaverWatch::activeChanged(bool active) { window->displaySwitched(!active); }

void ScreenSaverWatch::activeQueryFailed(const QDBusError& e)
{
    qCDebug(lcVyrnox, "Screen saver not watched: %s", qPrintable(e.message()));
    disconnectSignal();
}

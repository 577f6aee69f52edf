// The screen saver watcher: follows org.freedesktop.ScreenSaver on the session bus like a display switch.
#include "shell/ScreenSaverWatch.h"
#include "shell/Platform.h"
#include "shell/Widget.h"
#include "shell/Log.h"
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDebug>

ScreenSaverWatch::ScreenSaverWatch(Widget* watched) : QObject(watched), window(watched)
{
    connection = new BusConnection(
        QDBusConnection::SessionBus, this, [this](const QDBusConnection& c) { connectOnBus(c); },
        [this] { busAnswered(); });
}

void ScreenSaverWatch::connectOnBus(const QDBusConnection& sessionBus)
{
    bus = sessionBus;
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
    // A screen saver that starts after the game is asked when its name appears. Watching the name
    // asks the bus, so it is set up here; the window's thread adopts the watcher.
    appearance = new QDBusServiceWatcher(Platform::kScreenSaverService, bus, QDBusServiceWatcher::WatchForRegistration);
    appearance->moveToThread(thread());
}

void ScreenSaverWatch::busAnswered()
{
    if (!appearance) {
        watch = BusWatch::Off;
        return;
    }
    watch = BusWatch::Waiting;
    appearance->setParent(this);
    connect(appearance, &QDBusServiceWatcher::serviceRegistered, this, &ScreenSaverWatch::queryActive);
    queryActive();
}

ScreenSaverWatch::~ScreenSaverWatch()
{
    // The connection's thread first: once it has ended, nothing is being set up any more.
    delete connection;
    connection = nullptr;
    if (signalConnected)
        bus.disconnect(Platform::kScreenSaverService, Platform::kScreenSaverPath, Platform::kScreenSaverInterface,
                       Platform::kScreenSaverActiveChanged, this, SLOT(activeChanged(bool)));
    delete appearance;
    appearance = nullptr;
    window = nullptr;
}

// The answer also tells whether there is a screen saver at all: without one the query fails.
void ScreenSaverWatch::queryActive()
{
    const QDBusMessage query =
        QDBusMessage::createMethodCall(Platform::kScreenSaverService, Platform::kScreenSaverPath,
                                       Platform::kScreenSaverInterface, Platform::kScreenSaverGetActive);
    bus.callWithCallback(query, this, SLOT(activeChanged(bool)), SLOT(activeQueryFailed(QDBusError)));
}

void ScreenSaverWatch::activeChanged(bool active)
{
    watch = BusWatch::Watching;
    window->displaySwitched(Widget::DisplaySource::ScreenSaver, !active);
}

// Without a screen saver yet: the watch waits for one to appear on the bus.
void ScreenSaverWatch::activeQueryFailed(const QDBusError& e)
{
    qCDebug(lcVyrnox, "Screen saver not watched: %s", qPrintable(e.message()));
    watch = BusWatch::Waiting;
}

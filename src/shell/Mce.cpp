// The display-state watcher: registers the application on the system bus and follows the display.
#include "shell/Mce.h"
#include "shell/Widget.h"
#include "shell/Log.h"
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDebug>

namespace {
// Teardown waits this long at most for the bus to release the name: a bus that stopped answering
// would otherwise hold the game's end for the bus library's 25 seconds.
constexpr int kReleaseReplyMs = 1000;
} // namespace

MCE::MCE(Widget* window) : QObject(window), parent(window) { initDbus(); }

// The system bus is connected when the watcher is made, after the application object (a bus
// connection made before it misbehaves in Qt 5), and on a thread of its own, so that a bus that
// never answers cannot hold up the game.
void MCE::initDbus()
{
    connection = new BusConnection(
        QDBusConnection::SystemBus, this, [this](const QDBusConnection& c) { registerOnBus(c); },
        [this] { busAnswered(); });
}

void MCE::registerOnBus(const QDBusConnection& systemBus)
{
    bus = systemBus;
    if (!bus.isConnected()) {
        qCDebug(lcVyrnox, "Cannot connect to the D-Bus session bus.");
        error = true;
        return;
    }
    if (!bus.registerService(Platform::kDBusService)) {
        // A name held by another instance is a refusal, not an error, so the bus may have no message.
        const QString reason = bus.lastError().isValid()
                                   ? bus.lastError().message()
                                   : QString("service name %1 is taken").arg(Platform::kDBusService);
        qCDebug(lcVyrnox, "%s", qPrintable(reason));
        error = true;
        return;
    }
    serviceRegistered = true;
    // Made here because making it asks the bus about the service; the window's thread adopts it.
    dBusInterface = new QDBusInterface(Platform::kMceService, Platform::kMceRequestPath,
                                       Platform::kMceRequestInterface, bus);
    dBusInterface->moveToThread(thread());
    signalConnected = bus.connect(Platform::kMceService, Platform::kMceSignalPath, Platform::kMceSignalInterface,
                                  Platform::kMceDisplayStatusInd, this, SLOT(displayStateChanged(QDBusMessage)));
}

void MCE::busAnswered()
{
    // Registering the object gives it a child of Qt's, so it is done on the object's own thread;
    // it asks the bus nothing.
    if (!error && !bus.registerObject(Platform::kDBusPath, this, QDBusConnection::ExportAdaptors)) {
        qCDebug(lcVyrnox, "%s", qPrintable(bus.lastError().message()));
        error = true;
        disconnectSignal(); // no watching takes place
    }
    if (error) {
        watch = BusWatch::Off;
        return;
    }
    objectRegistered = true;
    watch = BusWatch::Watching;
    dBusInterface->setParent(this);
    dBusInterface->callWithCallback(Platform::kMceGetDisplayStatus, QList<QVariant>(), this,
                                    SLOT(setDisplayState(QString)), SLOT(displayStateError(QDBusError)));
}

MCE::~MCE()
{
    // The connection's thread first: once it has ended, nothing is being set up any more.
    delete connection;
    connection = nullptr;
    disconnectSignal();
    if (objectRegistered)
        bus.unregisterObject(Platform::kDBusPath);
    if (serviceRegistered) {
        QDBusMessage release = QDBusMessage::createMethodCall(Platform::kBusDaemonService, Platform::kBusDaemonPath,
                                                              Platform::kBusDaemonInterface, Platform::kBusReleaseName);
        release << QString(Platform::kDBusService);
        const QDBusMessage reply = bus.call(release, QDBus::Block, kReleaseReplyMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().value(0).toUInt() != Platform::kBusNameReleased)
            qCDebug(lcVyrnox, "unregisterService failed %s", qPrintable(reply.errorMessage()));
    }
    delete dBusInterface;
    dBusInterface = nullptr;
    parent = nullptr;
}

void MCE::disconnectSignal()
{
    if (signalConnected
        && !bus.disconnect(Platform::kMceService, Platform::kMceSignalPath, Platform::kMceSignalInterface,
                           Platform::kMceDisplayStatusInd, this, SLOT(displayStateChanged(QDBusMessage))))
        qCDebug(lcVyrnox, "dBusConnection disconnect failed");
    signalConnected = false;
}

void MCE::displayStateChanged(const QDBusMessage& message)
{
    const QList<QVariant> arguments = message.arguments();
    if (!arguments.isEmpty())
        setDisplayState(arguments.first().toString());
}

void MCE::displayStateError(const QDBusError&) { qCDebug(lcVyrnox, "xxx displayStateError"); }

void MCE::setDisplayState(const QString& state)
{
    if (state.isEmpty())
        return;
    if (state == Platform::kDisplayOn)
        parent->displaySwitched(Widget::DisplaySource::ModeControl, true);
    else if (state == Platform::kDisplayOff)
        parent->displaySwitched(Widget::DisplaySource::ModeControl, false);
    // "dimmed" and anything else keep the game running.
}

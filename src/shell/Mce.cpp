// The display-state watcher: registers the application on the system bus and follows the display.
#include "shell/Mce.h"
#include "shell/Widget.h"
#include "shell/Log.h"
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDebug>

namespace {
// The system bus, connected on first use rather than at program start: a bus connection made
// before the application object exists misbehaves in Qt 5, and tests name their own bus first.
QDBusConnection& dBusConnection()
{
    static QDBusConnection connection = QDBusConnection::systemBus();
    return connection;
}
} // namespace

MCE::MCE(Widget* window) : QObject(window), parent(window) { initDbus(); }

void MCE::initDbus()
{
    QDBusConnection& bus = dBusConnection();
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
    if (!bus.registerObject(Platform::kDBusPath, this, QDBusConnection::ExportAdaptors)) {
        qCDebug(lcVyrnox, "%s", qPrintable(bus.lastError().message()));
        error = true;
        return;
    }
    objectRegistered = true;
    dBusInterface = new QDBusInterface(Platform::kMceService, Platform::kMceRequestPath,
                                       Platform::kMceRequestInterface, bus, this);
    signalConnected = bus.connect(Platform::kMceService, Platform::kMceSignalPath, Platform::kMceSignalInterface,
                                  Platform::kMceDisplayStatusInd, this, SLOT(displayStateChanged(QDBusMessage)));
    dBusInterface->callWithCallback(Platform::kMceGetDisplayStatus, QList<QVariant>(), this,
                                    SLOT(setDisplayState(QString)), SLOT(displayStateError(QDBusError)));
}

MCE::~MCE()
{
    QDBusConnection& bus = dBusConnection();
    if (signalConnected
        && !bus.disconnect(Platform::kMceService, Platform::kMceSignalPath, Platform::kMceSignalInterface,
                           Platform::kMceDisplayStatusInd, this, SLOT(displayStateChanged(QDBusMessage))))
        qCDebug(lcVyrnox, "dBusConnection disconnect failed");
    if (objectRegistered)
        bus.unregisterObject(Platform::kDBusPath);
    if (serviceRegistered && !bus.unregisterService(Platform::kDBusService))
        qCDebug(lcVyrnox, "unregisterService failed %s", qPrintable(bus.lastError().message()));
    delete dBusInterface;
    dBusInterface = nullptr;
    parent = nullptr;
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
        parent->displaySwitched(true);
    else if (state == Platform::kDisplayOff)
        parent->displaySwitched(false);
    // "dimmed" and anything else keep the game running.
}

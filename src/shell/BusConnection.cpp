// A message bus connected on a thread of its own: asked first on a connection that can be given up.
#include "shell/BusConnection.h"
#include "shell/Platform.h"
#include "shell/Log.h"
#include <QByteArray>
#include <QFileInfo>
#include <QSemaphore>
#include <dbus/dbus.h>
#include <thread>

namespace {
// How often a wait for the bus's first answer looks whether it has been given up.
constexpr int kAbandonCheckMs = 50;
// Where the system bus listens unless DBUS_SYSTEM_BUS_ADDRESS says otherwise.
constexpr const char* kSystemBusDefaultAddress = "unix:path=/var/run/dbus/system_bus_socket";
// Without DBUS_SESSION_BUS_ADDRESS, the user's bus is this socket of the runtime folder, if any.
constexpr const char* kRuntimeBusSocket = "/bus";
constexpr const char* kAutolaunchAddress = "autolaunch:";
// How long start-up gives the session bus to answer before Qt's own code is kept from it; a bus
// at work answers in a few milliseconds.
constexpr int kSessionBusGraceMs = 500;
// What Qt's own code is given instead of a silent session bus: an address refused at once.
constexpr const char* kNoSessionBus = "unix:path=/dev/null/vyrnox-no-session-bus";
// The connection by which the screen saver watch reaches a session bus kept from Qt.
constexpr const char* kKeptSessionBusName = "vyrnox-session-bus";

// The session bus's address while it is kept from Qt's own code; empty otherwise. Written once,
// before any thread is started.
QByteArray& keptSessionBus()
{
    static QByteArray address;
    return address;
}

// The address Qt's own connection will use, found the way the bus library finds it.
QByteArray busAddress(QDBusConnection::BusType type)
{
    if (type == QDBusConnection::SystemBus)
        return qEnvironmentVariableIsEmpty("DBUS_SYSTEM_BUS_ADDRESS") ? QByteArray(kSystemBusDefaultAddress)
                                                                      : qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    if (!keptSessionBus().isEmpty())
        return keptSessionBus();
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray socket = qgetenv("XDG_RUNTIME_DIR") + kRuntimeBusSocket;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") || !QFileInfo::exists(QString::fromLocal8Bit(socket)))
        return kAutolaunchAddress;
    char* escaped = dbus_address_escape_value(socket.constData());
    const QByteArray address = escaped ? QByteArray("unix:path=").append(escaped) : QByteArray(kAutolaunchAddress);
    dbus_free(escaped);
    return address;
}

// True once the bus at address has answered a greeting; false when there is no bus there, it
// hangs up, or `abandoned` is set first. The wait has no time limit: a stopped bus may be continued.
bool busAnswers(const QByteArray& address, const std::atomic<bool>& abandoned)
{
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* connection = dbus_connection_open_private(address.constData(), &error);
    dbus_error_free(&error);
    if (!connection)
        return false;
    dbus_connection_set_exit_on_disconnect(connection, FALSE);
    // The greeting is the first call on every connection; the bus answers it with the connection's name.
    DBusMessage* hello = dbus_message_new_method_call(Platform::kBusDaemonService, Platform::kBusDaemonPath,
                                                      Platform::kBusDaemonInterface, Platform::kBusHello);
    DBusPendingCall* reply = nullptr;
    bool answered = false;
    if (hello && dbus_connection_send_with_reply(connection, hello, &reply, DBUS_TIMEOUT_INFINITE) && reply) {
        // Each round reads and writes what it can, the authentication included, and hands a reply
        // that came to its call.
        while (!abandoned && !dbus_pending_call_get_completed(reply)
               && dbus_connection_read_write_dispatch(connection, kAbandonCheckMs)) {
        }
        answered = dbus_pending_call_get_completed(reply);
        dbus_pending_call_unref(reply);
    }
    if (hello)
        dbus_message_unref(hello);
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
    return answered;
}

// Qt's connection to the bus, once the bus has answered.
QDBusConnection qtConnection(QDBusConnection::BusType type)
{
    if (type == QDBusConnection::SystemBus)
        return QDBusConnection::systemBus();
    if (!keptSessionBus().isEmpty())
        return QDBusConnection::connectToBus(QString::fromLocal8Bit(keptSessionBus()), kKeptSessionBusName);
    return QDBusConnection::sessionBus();
}
} // namespace

void keepSilentSessionBusFromQt()
{
    const QByteArray address = busAddress(QDBusConnection::SessionBus);
    std::atomic<bool> abandoned{false};
    QSemaphore over;
    std::thread asking([&] {
        busAnswers(address, abandoned);
        over.release();
    });
    // A bus that is not there at all is refused at once and needs no keeping.
    const bool silent = !over.tryAcquire(1, kSessionBusGraceMs);
    abandoned = true;
    asking.join();
    if (!silent)
        return;
    keptSessionBus() = address;
    qputenv("DBUS_SESSION_BUS_ADDRESS", kNoSessionBus);
    qCDebug(lcVyrnox, "The session bus did not answer at start-up; it is watched for the screen saver alone.");
}

BusConnection::BusConnection(QDBusConnection::BusType busType, QObject* watcher, SetUp busSetUp,
                             std::function<void()> answered)
    : QThread(watcher), type(busType), setUp(std::move(busSetUp))
{
    connect(this, &QThread::finished, watcher, std::move(answered));
    start();
}

BusConnection::~BusConnection()
{
    abandoned = true;
    wait();
}

void BusConnection::run()
{
    const bool answered = busAnswers(busAddress(type), abandoned);
    if (abandoned)
        return;
    setUp(answered ? qtConnection(type) : QDBusConnection(QString()));
}

// A message bus connected on a thread of its own: asked first on a connection that can be given up.
#include "shell/BusConnection.h"
#include "shell/Platform.h"
#include <QByteArray>
#include <QFileInfo>
#include <dbus/dbus.h>

namespace {
// How often a wait for the bus's first answer looks whether it has been given up.
constexpr int kAbandonCheckMs = 50;
// Where the system bus listens unless DBUS_SYSTEM_BUS_ADDRESS says otherwise.
constexpr const char* kSystemBusDefaultAddress = "unix:path=/var/run/dbus/system_bus_socket";
// Without DBUS_SESSION_BUS_ADDRESS, the user's bus is this socket of the runtime folder, if any.
constexpr const char* kRuntimeBusSocket = "/bus";
constexpr const char* kAutolaunchAddress = "autolaunch:";

// The address Qt's own connection will use, found the way the bus library finds it.
QByteArray busAddress(QDBusConnection::BusType type)
{
    if (type == QDBusConnection::SystemBus)
        return qEnvironmentVariableIsEmpty("DBUS_SYSTEM_BUS_ADDRESS") ? QByteArray(kSystemBusDefaultAddress)
                                                                      : qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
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
} // namespace

BusConnection::BusConnection(QDBusConnection::BusType busType, SetUp busSetUp, QObject* parent)
    : QThread(parent), type(busType), setUp(std::move(busSetUp))
{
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
    if (!answered) {
        setUp(QDBusConnection(QString()));
        return;
    }
    setUp(type == QDBusConnection::SystemBus ? QDBusConnection::systemBus() : QDBusConnection::sessionBus());
}

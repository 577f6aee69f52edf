// Stand-ins on a private bus for the handset's mode-control service or the desktop's screen saver.
#include "StdinLines.h"
#include "shell/Platform.h"
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <cstdio>
#include <cstring>

namespace {

void announceQuery()
{
    std::printf("asked\n");
    std::fflush(stdout);
}

// The mode-control service's request object: answers the display-state query, or fails it when
// the state is "error".
class FakeMceRequest : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.nokia.mce.request")
public:
    QString state;
public slots:
    QString get_display_status()
    {
        announceQuery();
        if (state == "error")
            sendErrorReply(QDBusError::Failed, "the display state is unknown");
        return state;
    }
};

// The screen saver's object: answers whether it is active.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    bool active = false;
public slots:
    bool GetActive()
    {
        announceQuery();
        return active;
    }
};

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "vyrnox-fake-bus-service: %s\n", what);
    std::exit(2);
}

} // namespace

// usage: vyrnox-fake-bus-service mce|screensaver INITIAL-STATE ADDRESS
// The state lines are "on", "off", "dimmed" (or "error", failing the query) for mce and "1", "0" for the screen saver; after each
// signal the service prints "sent STATE", and "asked" when it answers a query.
int main(int argc, char** argv)
{
    if (argc != 4 || (std::strcmp(argv[1], "mce") != 0 && std::strcmp(argv[1], "screensaver") != 0))
        fail("usage: vyrnox-fake-bus-service mce|screensaver INITIAL-STATE ADDRESS");
    QCoreApplication app(argc, argv);
    const bool mce = std::strcmp(argv[1], "mce") == 0;
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[3]), "fake");
    if (!bus.isConnected())
        fail("cannot connect to the bus");

    FakeMceRequest request;
    FakeScreenSaver saver;
    request.state = QString::fromLocal8Bit(argv[2]);
    saver.active = request.state == "1";
    const bool registered =
        mce ? bus.registerObject(Platform::kMceRequestPath, &request, QDBusConnection::ExportAllSlots)
                  && bus.registerService(Platform::kMceService)
            : bus.registerObject(Platform::kScreenSaverPath, &saver, QDBusConnection::ExportAllSlots)
                  && bus.registerService(Platform::kScreenSaverService);
    if (!registered)
        fail(qPrintable(bus.lastError().message()));
    std::printf("ready\n");
    std::fflush(stdout);

    auto sendState = [&](const QString& state) {
        QDBusMessage signal;
        if (mce) {
            request.state = state;
            signal = QDBusMessage::createSignal(Platform::kMceSignalPath, Platform::kMceSignalInterface,
                                                Platform::kMceDisplayStatusInd);
            signal << state;
        } else {
            saver.active = state == "1";
            signal = QDBusMessage::createSignal(Platform::kScreenSaverPath, Platform::kScreenSaverInterface,
                                                Platform::kScreenSaverActiveChanged);
            signal << saver.active;
        }
        if (!bus.send(signal))
            fail("cannot send the signal");
        std::printf("sent %s\n", qPrintable(state));
        std::fflush(stdout);
    };
    handleStdinLines(app, [&](const QByteArray& line) { sendState(QString::fromLatin1(line)); });
    return app.exec();
}

#include "FakeBusService.moc"

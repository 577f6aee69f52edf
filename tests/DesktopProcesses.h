// Processes of the desktop tests: a private message bus, line-driven helpers and the state the window probe reports.
#pragma once
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QThread>
#include <csignal>
#include <functional>
#include <memory>
#include <string>

// A bus address nothing listens on.
inline const char* kNoBus = "unix:path=/nonexistent/vyrnox-no-bus";

// A game process's environment: its platform, a scratch home and the buses it may watch.
inline QProcessEnvironment gameProcessEnvironment(QProcessEnvironment env, const QString& platform, const QString& home,
                                                  const QString& systemBus = kNoBus,
                                                  const QString& sessionBus = kNoBus)
{
    env.insert("QT_QPA_PLATFORM", platform);
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_CACHE_HOME", home + "/.cache");
    env.insert("XDG_RUNTIME_DIR", home);
    env.insert("DBUS_SYSTEM_BUS_ADDRESS", systemBus);
    env.insert("DBUS_SESSION_BUS_ADDRESS", sessionBus);
    return env;
}

// Asks `done` every 10 ms until it holds; false after timeoutMs.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (done())
            return true;
        QThread::msleep(10);
    }
    return false;
}

// Asks a process to end, and ends it when it does not within ten seconds.
inline void stopProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000))
        process.kill();
    process.waitForFinished(5000);
}

// A process whose standard error or memory a test judges: in the sanitizer build, LeakSanitizer
// keeps its list of suppressions to itself, and AddressSanitizer holds no freed blocks back
// (its quarantine grows the resident size by design). Nothing changes in other builds.
inline QProcessEnvironment judgedProcessEnvironment(QProcessEnvironment env)
{
#if defined(__SANITIZE_ADDRESS__)
    env.insert("LSAN_OPTIONS", "print_suppressions=0");
    env.insert("ASAN_OPTIONS", "quarantine_size_mb=0");
#endif
    return env;
}

// One number of /proc/PID/status (Threads, VmRSS and VmHWM in kB, ...); "self" is this process.
// -1 when it cannot be read.
inline long processStatus(const QString& pid, const char* key)
{
    QFile status("/proc/" + pid + "/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(QByteArray(key) + ':'))
            return line.mid(qstrlen(key) + 1).simplified().split(' ').first().toLong();
    return -1;
}

// A process spoken to in lines: commands on its standard input, answers on its standard output.
class LineProcess {
public:
    bool start(const QString& program, const QStringList& args, const QProcessEnvironment& env)
    {
        process.setProcessEnvironment(env);
        process.start(program, args);
        return process.waitForStarted(10000);
    }
    ~LineProcess()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.closeWriteChannel(); // the helpers end when their input ends
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    // The next line of output, or an empty string after timeoutMs or when the process ended.
    QString readLine(int timeoutMs = 20000)
    {
        while (!process.canReadLine())
            if (!process.waitForReadyRead(timeoutMs))
                return QString();
        return QString::fromUtf8(process.readLine()).trimmed();
    }
    QString ask(const QString& command)
    {
        process.write((command + "\n").toUtf8());
        process.waitForBytesWritten(5000);
        return readLine();
    }
    // Ends the process through its input and returns what it wrote to standard error.
    QString finish()
    {
        process.closeWriteChannel();
        process.waitForFinished(20000);
        return QString::fromUtf8(process.readAllStandardError());
    }
    QProcess process;
};

// A message bus of the test's own, ended with the test.
class PrivateBus {
public:
    bool start()
    {
        daemon.start("dbus-daemon", {"--config-file=" VYRNOX_TEST_BUS_CONFIG, "--nofork", "--print-address"});
        if (!daemon.waitForStarted(10000))
            return false;
        while (!daemon.canReadLine())
            if (!daemon.waitForReadyRead(10000))
                return false;
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        return !address.isEmpty();
    }
    // The daemon stops answering and goes on (SIGSTOP, SIGCONT): a bus that keeps its connections
    // and takes new ones, but never answers them.
    bool suspend() { return signalDaemon(SIGSTOP); }
    bool resume() { return signalDaemon(SIGCONT); }
    ~PrivateBus()
    {
        resume(); // a stopped daemon would not see the request to end
        stopProcess(daemon);
    }
    static bool available() { return !QStandardPaths::findExecutable("dbus-daemon").isEmpty(); }
    QProcess daemon;
    QString address;

private:
    bool signalDaemon(int signal)
    {
        return daemon.state() == QProcess::Running && ::kill(static_cast<pid_t>(daemon.processId()), signal) == 0;
    }
};

// One "state" answer of the window probe.
struct ProbeState {
    int frames = -1;
    bool timer = false;
    bool active = false;
    // How far each watcher has come: "connecting", "waiting", "watching" or "off".
    std::string mce;
    std::string saver;
    int flags = 0;
    bool textPack = false;
    int displaySignals = 0;
    int saverSignals = 0;
    int menu = -1; // the menu shown, -1 outside the menus
    std::string line; // the answer as it came, for failure messages
};

inline bool parseProbeState(const QString& line, ProbeState& s)
{
    s.line = line.toStdString();
    const QStringList f = line.split(' ');
    if (f.size() != 20 || f[0] != "frames")
        return false;
    s.frames = f[1].toInt();
    s.timer = f[3] == "1";
    s.active = f[5] == "1";
    s.mce = f[7].toStdString();
    s.saver = f[9].toStdString();
    s.flags = f[11].toInt();
    s.textPack = f[13] == "1";
    s.displaySignals = f[15].toInt();
    s.saverSignals = f[17].toInt();
    s.menu = f[19].toInt();
    return true;
}

// The game's window in its own process, watching the buses it is given.
class WindowProbe : public LineProcess {
public:
    bool start(const QString& systemBus, const QString& sessionBus, const QString& home)
    {
        const QProcessEnvironment env = gameProcessEnvironment(QProcessEnvironment::systemEnvironment(), "offscreen",
                                                               home, systemBus, sessionBus);
        return LineProcess::start(VYRNOX_WINDOW_PROBE, {}, env) && readLine() == "ready";
    }
    ProbeState state()
    {
        ProbeState s;
        parseProbeState(ask("state"), s);
        return s;
    }
    // Asks until done holds; false after timeoutMs. `last` keeps the last answer.
    bool waitFor(const std::function<bool(const ProbeState&)>& done, ProbeState& last, int timeoutMs = 30000)
    {
        return waitUntil(
            [&] {
                last = state();
                return last.frames >= 0 && done(last);
            },
            timeoutMs);
    }
    // Lets the window run for ms milliseconds of its own event loop.
    bool run(int ms) { return ask(QString("wait %1").arg(ms)) == "waited"; }
};

// A stand-in for the mode-control service ("mce") or the screen saver ("screensaver") on a bus.
class FakeService : public LineProcess {
public:
    bool start(const QString& kind, const QString& initial, const QString& address)
    {
        return LineProcess::start(VYRNOX_FAKE_BUS_SERVICE, {kind, initial, address},
                                  QProcessEnvironment::systemEnvironment())
               && readLine() == "ready";
    }
    bool send(const QString& state)
    {
        QString line = ask(state);
        while (line == "asked")
            line = readLine();
        return line == "sent " + state;
    }
    // Waits until the service has answered a query.
    bool waitAsked()
    {
        for (QString line = readLine(); !line.isEmpty(); line = readLine())
            if (line == "asked")
                return true;
        return false;
    }
};

// The real window on a virtual X server: a game runs without an OpenGL driver in the process.
#include "DesktopProcesses.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdio>

namespace {

constexpr int kPollMs = 100;
// Generous for a loaded two-core machine; the waits end as soon as what they wait for is seen.
constexpr int kStartLimitMs = 60000;
// Frames played after the game has started, about three seconds' worth at 16 per second.
constexpr int kPlayMs = 3000;

// What the game process has mapped, as the kernel lists it.
QString mappedFiles(qint64 pid)
{
    QFile maps(QString("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) ? QString::fromLatin1(maps.readAll()) : QString();
}

// A GL driver or its compiler back end among the mapped files, or an empty string.
QString glDriverIn(const QString& maps)
{
    for (const QString& line : maps.split('\n')) {
        const QString file = line.section(' ', -1);
        if (file.endsWith("_dri.so") || file.contains("libLLVM"))
            return file;
    }
    return QString();
}

// One line of /proc/PID/status, such as VmRSS.
QString statusLine(qint64 pid, const char* key)
{
    QFile status(QString("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return QString();
    for (const QString& line : QString::fromLatin1(status.readAll()).split('\n'))
        if (line.startsWith(key))
            return line.simplified();
    return QString();
}

class WindowFootprint : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        if (xvfb.isEmpty())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(home.isValid());
        // Xvfb picks a free display itself and writes its number to standard output.
        server.start(xvfb, {"-displayfd", "1", "-screen", "0", "640x900x24", "-nolisten", "tcp"});
        ASSERT_TRUE(server.waitForStarted(10000));
        QByteArray number;
        QElapsedTimer clock;
        clock.start();
        while (!number.contains('\n') && clock.elapsed() < kStartLimitMs && server.state() == QProcess::Running) {
            server.waitForReadyRead(kPollMs);
            number += server.readAllStandardOutput();
        }
        ASSERT_TRUE(number.contains('\n')) << "Xvfb gave no display: " << server.readAllStandardError().toStdString();
        display = ":" + QString::fromLatin1(number.trimmed());
    }
    void TearDown() override
    {
        stopProcess(game);
        stopProcess(server);
    }

    // The game's own environment: the test's display, a scratch home, nothing that chooses the
    // platform or its GL integration for it, and the debug lines the test reads turned on.
    QProcessEnvironment gameEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* key : {"QT_QPA_PLATFORM", "QT_XCB_GL_INTEGRATION", "WAYLAND_DISPLAY"})
            env.remove(key);
        env.insert("QT_LOGGING_RULES", "vyrnox.debug=true");
        env.insert("DISPLAY", display);
        const QString h = home.path();
        QDir(h).mkpath("runtime");
        QFile::setPermissions(h + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert("HOME", h);
        env.insert("XDG_CONFIG_HOME", h + "/config");
        env.insert("XDG_DATA_HOME", h + "/data");
        env.insert("XDG_CACHE_HOME", h + "/cache");
        env.insert("XDG_RUNTIME_DIR", h + "/runtime");
        return env;
    }

    QTemporaryDir home;
    QProcess server, game;
    QString display;
};

} // namespace

// The game draws in software, and X's GL integration would load a driver of some 50 MB: `main` sets
// QT_XCB_GL_INTEGRATION=none, unless the user set it, before it constructs the application.
TEST_F(WindowFootprint, AGameInTheRealWindowLoadsNoGlDriver)
{
    game.setProcessEnvironment(gameEnvironment());
    game.setProcessChannelMode(QProcess::SeparateChannels);
    game.start(VYRNOX_GAME, QStringList());
    ASSERT_TRUE(game.waitForStarted(10000));
    const qint64 pid = game.processId();

    // Poll until Qt's X platform plugin is in and loading has read the text pack (its last step,
    // the first menu follows), then keep polling while the front end runs; a driver may come at
    // any point.
    QString log;
    bool windowUp = false, gameStarted = false;
    QElapsedTimer clock, playing;
    clock.start();
    while (game.state() == QProcess::Running) {
        const QString maps = mappedFiles(pid);
        const QString driver = glDriverIn(maps);
        ASSERT_TRUE(driver.isEmpty()) << "GL driver mapped: " << driver.toStdString();
        windowUp = windowUp || maps.contains("/platforms/libqxcb.so");
        log += QString::fromUtf8(game.readAllStandardError());
        if (windowUp && !gameStarted && log.contains("OPEN txts0.bar")) {
            gameStarted = true;
            playing.start();
        }
        if (gameStarted && playing.elapsed() >= kPlayMs)
            break;
        ASSERT_LT(clock.elapsed(), kStartLimitMs) << "window up " << windowUp << ", game started " << gameStarted
                                                  << "\n" << log.toStdString();
        game.waitForReadyRead(kPollMs);
    }
    ASSERT_EQ(game.state(), QProcess::Running) << "the game ended early:\n" << log.toStdString();
    // The footprint, for the record.
    std::printf("window process: %s, %s\n", qPrintable(statusLine(pid, "VmRSS")), qPrintable(statusLine(pid, "VmHWM")));
}

// An X server of a test's own (Xvfb), the game's environment on it, and xdotool and xwd run there.
#pragma once
#include "DesktopProcesses.h"
#include "XwdImage.h"
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QThread>
#include <functional>

class VirtualDisplay {
public:
    static constexpr int kTimeoutMs = 30000;

    static bool toolsInstalled()
    {
        for (const char* tool : {"Xvfb", "xdotool", "xwd", "xlogo"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                return false;
        return true;
    }

    // Xvfb picks a free display itself and names it on its standard output.
    bool start(const QString& screen)
    {
        server.start("Xvfb", {"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"});
        if (!server.waitForStarted(10000))
            return false;
        while (!server.canReadLine())
            if (!server.waitForReadyRead(kTimeoutMs))
                return false;
        display = ":" + QString::fromUtf8(server.readLine()).trimmed();
        return true;
    }

    ~VirtualDisplay() { stopProcess(server); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        return env;
    }

    // The game on this display, with a scratch home and no message bus.
    QProcessEnvironment gameEnvironment(const QString& home) const
    {
        return gameProcessEnvironment(environment(), "xcb", home);
    }

    QString xdotool(const QStringList& args) const
    {
        QProcess tool;
        tool.setProcessEnvironment(environment());
        tool.start("xdotool", args);
        tool.waitForFinished(kTimeoutMs);
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    }
    QString firstWindow(const QStringList& search) const { return xdotool(search).split('\n').first().trimmed(); }

    QImage shot(const QString& window) const
    {
        QProcess xwd;
        xwd.setProcessEnvironment(environment());
        xwd.start("xwd", {"-id", window, "-silent"});
        xwd.waitForFinished(kTimeoutMs);
        return readXwd(xwd.readAllStandardOutput());
    }

    // Takes screenshots of window until one satisfies `ok`; it is kept under build/ for a person
    // to look at.
    bool waitForShot(const QString& window, const std::function<bool(const QImage&)>& ok, const QString& keepAs) const
    {
        QElapsedTimer clock;
        clock.start();
        QImage last;
        while (clock.elapsed() < kTimeoutMs) {
            last = shot(window);
            if (!last.isNull() && ok(last))
                break;
            QThread::msleep(50);
        }
        QDir().mkpath(VYRNOX_SHOT_DIR);
        last.save(QString(VYRNOX_SHOT_DIR "/%1.png").arg(keepAs));
        return clock.elapsed() < kTimeoutMs;
    }

    QProcess server;
    QString display;
};

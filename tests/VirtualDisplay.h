// An X server of a test's own (Xvfb), the game's environment on it, and xdotool and xwd run there.
#pragma once
#include "DesktopProcesses.h"
#include "XwdImage.h"
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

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

    QProcess server;
    QString display;
};

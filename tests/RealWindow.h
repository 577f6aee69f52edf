// The real game in an X server of the test's own: Xvfb, the game's window, xdotool and xwd screenshots.
#pragma once
#include "DesktopProcesses.h"
#include "XwdImage.h"
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

// The runner's references are the handset's 480 x 800 window: logical pixel (x, y) is window
// pixel (2x, 2y).
constexpr int kLogicalW = 240, kLogicalH = 400;
const QRect kHandsetPicture(0, 0, 480, 800);
// Every wait on the window's state gives up after this long: generous for a loaded machine.
constexpr int kTimeoutMs = 30000;

inline bool realWindowToolsInstalled()
{
    for (const char* tool : {"Xvfb", "xdotool", "xwd", "xlogo"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return false;
    return true;
}

// True when the window shows the reference's logical pixels of `region`, drawn into `picture` at a
// whole factor.
inline bool shows(const QImage& window, const QRect& picture, const QImage& reference, const QRect& region)
{
    const int k = picture.width() / kLogicalW;
    if (k < 1 || picture.width() != k * kLogicalW || picture.height() != k * kLogicalH)
        return false;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x) {
            const QPoint at(picture.x() + k * x + k / 2, picture.y() + k * y + k / 2);
            if (!window.rect().contains(at) || window.pixel(at) != reference.pixel(2 * x, 2 * y))
                return false;
        }
    return true;
}

inline bool allBlack(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != 0xFF000000u)
                return false;
    return true;
}

// Starts an X server and the game in it for each test, without any message bus, in a fresh home.
class RealWindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!realWindowToolsInstalled())
            GTEST_SKIP() << "Xvfb, xdotool, xwd or xlogo is not installed";
        QDir().mkpath(VYRNOX_SHOT_DIR);

        xserver.start("Xvfb", {"-displayfd", "1", "-screen", "0", screen(), "-nolisten", "tcp"});
        ASSERT_TRUE(xserver.waitForStarted(10000));
        while (!xserver.canReadLine())
            ASSERT_TRUE(xserver.waitForReadyRead(kTimeoutMs)) << "Xvfb named no display";
        display = ":" + QString::fromUtf8(xserver.readLine()).trimmed();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.path() + "/.config");
        env.insert("XDG_RUNTIME_DIR", home.path());
        env.insert("DBUS_SYSTEM_BUS_ADDRESS", kNoBus);
        env.insert("DBUS_SESSION_BUS_ADDRESS", kNoBus);
        game.setProcessEnvironment(env);
        game.start(VYRNOX_GAME, QStringList());
        ASSERT_TRUE(game.waitForStarted(10000));
        window = firstWindow({"search", "--sync", "--onlyvisible", "--pid", QString::number(game.processId())});
        ASSERT_FALSE(window.isEmpty()) << "the game's window never showed";
    }

    virtual QString screen() const { return "1600x1300x24"; }

    void TearDown() override
    {
        for (QProcess* p : {&other, &game, &xserver}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(10000))
                p->kill();
            p->waitForFinished(5000);
        }
    }

    QProcessEnvironment displayEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        return env;
    }

    QString xdotool(const QStringList& args)
    {
        QProcess tool;
        tool.setProcessEnvironment(displayEnvironment());
        tool.start("xdotool", args);
        tool.waitForFinished(kTimeoutMs);
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    }
    QString firstWindow(const QStringList& search) { return xdotool(search).split('\n').first().trimmed(); }

    QImage shot()
    {
        QProcess xwd;
        xwd.setProcessEnvironment(displayEnvironment());
        xwd.start("xwd", {"-id", window, "-silent"});
        xwd.waitForFinished(kTimeoutMs);
        return readXwd(xwd.readAllStandardOutput());
    }

    // Takes screenshots until one satisfies `ok`; the last is kept under build/ for a person to
    // look at, as keepAs.png.
    bool waitForShot(const std::function<bool(const QImage&)>& ok, const QString& keepAs)
    {
        QElapsedTimer clock;
        clock.start();
        QImage last;
        while (clock.elapsed() < kTimeoutMs) {
            last = shot();
            if (!last.isNull() && ok(last))
                break;
            QThread::msleep(50);
        }
        last.save(QString(VYRNOX_SHOT_DIR "/%1.png").arg(keepAs));
        return clock.elapsed() < kTimeoutMs;
    }

    // The window point of a logical point of the picture: the middle of its scaled pixel.
    static QPoint windowPoint(const QRect& picture, int x, int y)
    {
        return QPoint(picture.x() + (2 * x + 1) * picture.width() / (2 * kLogicalW),
                      picture.y() + (2 * y + 1) * picture.height() / (2 * kLogicalH));
    }
    // A click at a logical point of the picture.
    void click(const QRect& picture, int x, int y)
    {
        const QPoint at = windowPoint(picture, x, y);
        xdotool({"mousemove", "--window", window, QString::number(at.x()), QString::number(at.y()), "click", "1"});
    }

    QTemporaryDir home;
    QProcess xserver, game, other;
    QString display, window;
};

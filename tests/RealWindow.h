// The real game in an X server of the test's own, for the window tests: its picture, and the driver that plays it.
#pragma once
#include "DrawnBox.h"
#include "VirtualDisplay.h"
#include "WindowDriver.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The runner's references are the handset's 480 x 800 window: logical pixel (x, y) is window
// pixel (2x, 2y).
constexpr int kLogicalW = 240, kLogicalH = 400;
const QRect kHandsetPicture(0, 0, 480, 800);
// Every wait on the window's state gives up after this long: generous for a loaded machine.
constexpr int kTimeoutMs = VirtualDisplay::kTimeoutMs;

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

// The window point of a logical point of the picture: the middle of its scaled pixel.
inline QPoint windowPoint(const QRect& picture, int x, int y)
{
    return QPoint(picture.x() + (2 * x + 1) * picture.width() / (2 * kLogicalW),
                  picture.y() + (2 * y + 1) * picture.height() / (2 * kLogicalH));
}

// Whether the window shows the selected item's blue at a logical point of the picture.
inline bool selectedAt(const QImage& window, const QRect& picture, int x, int y)
{
    const QPoint at = windowPoint(picture, x, y);
    return window.rect().contains(at) && window.pixel(at) == 0xFF2277BBu;
}

inline bool allBlack(const QImage& image) { return drawnBox(image).isEmpty(); }

// Starts an X server and the game in it for each test, without any message bus, in a fresh home.
class RealWindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!VirtualDisplay::toolsInstalled())
            GTEST_SKIP() << "Xvfb, xdotool, xwd or xlogo is not installed";
        ASSERT_TRUE(x.start(screen())) << "Xvfb named no display";
        game.setProcessEnvironment(gameEnvironment());
        game.start(VYRNOX_GAME, drive.gameArguments());
        ASSERT_TRUE(game.waitForStarted(10000));
        window = firstWindow({"search", "--sync", "--onlyvisible", "--pid", QString::number(game.processId())});
        ASSERT_FALSE(window.isEmpty()) << "the game's window never showed";
        drive.setWindow(window);
    }

    virtual QString screen() const { return "1600x1300x24"; }
    virtual QProcessEnvironment gameEnvironment() const { return x.gameEnvironment(home.path()); }

    void TearDown() override
    {
        stopProcess(other);
        stopProcess(game);
    }

    QProcessEnvironment displayEnvironment() const { return x.environment(); }
    QString xdotool(const QStringList& args) { return x.xdotool(args); }
    QString firstWindow(const QStringList& search) { return x.firstWindow(search); }
    QImage shot() { return x.shot(window); }
    // A click at a logical point of the picture.
    WindowAction tap(const QString& name, const QRect& picture, int px, int py) const
    {
        return drive.clickAt(name, windowPoint(picture, px, py));
    }

    QTemporaryDir home, played;
    VirtualDisplay x;
    // The game's recording and trace, which the driver watches.
    WindowDriver drive{x, played.filePath("recording.txt"), played.filePath("trace.tsv")};
    QProcess game, other;
    QString window;
};

// The real game in an X server: resized windows, clicks through the scale, and focus loss.
#include "RealWindow.h"
#include "SimProcess.h"
#include <QFile>

namespace {

// A point inside the bottom panel's left button, and the static parts of the picture: the bottom
// panel and the menu button of the top bar.
const QPoint kLeftButton(35, 366);
const QRect kPanel(0, 340, kLogicalW, kLogicalH - 340);
const QRect kMenuButton(100, 0, 40, 20);
const QRect kPlayfield(0, 40, kLogicalW, 280);

bool blackOutside(const QImage& window, const QRect& picture)
{
    for (int y = 0; y < window.height(); ++y)
        for (int x = 0; x < window.width(); ++x)
            if (!picture.contains(x, y) && window.pixel(x, y) != 0xFF000000u)
                return false;
    return true;
}

bool samePlayfield(const QImage& a, const QImage& b, const QRect& picture)
{
    const int k = picture.width() / kLogicalW;
    return a.size() == b.size()
           && a.copy(picture.x() + k * kPlayfield.x(), picture.y() + k * kPlayfield.y(), k * kPlayfield.width(),
                     k * kPlayfield.height())
                  == b.copy(picture.x() + k * kPlayfield.x(), picture.y() + k * kPlayfield.y(),
                            k * kPlayfield.width(), k * kPlayfield.height());
}

class RealWindowTest : public RealWindowFixture {
protected:
    static void SetUpTestSuite()
    {
        if (!VirtualDisplay::toolsInstalled())
            return;
        // The runner draws the same build's picture at frame 40 of a game, idle and with the left
        // button held since frame 30.
        static QTemporaryDir dir;
        const QString script = dir.filePath("hold.txt");
        QFile f(script);
        if (f.open(QIODevice::WriteOnly))
            f.write(QString("30 press %1 %2\n").arg(2 * kLeftButton.x()).arg(2 * kLeftButton.y()).toUtf8());
        f.close();
        runSim({"--start-game", "--frames", "40", "--shot", "40=" + dir.filePath("idle.png")});
        runSim({"--start-game", "--frames", "40", "--input", script, "--shot", "40=" + dir.filePath("held.png")});
        // And its pause screen, once the window lost the focus and got it back.
        runSim({"--start-game", "--frames", "42", "--pause", "41", "--shot", "42=" + dir.filePath("pause.png")});
        idle = QImage(dir.filePath("idle.png"));
        held = QImage(dir.filePath("held.png"));
        paused = QImage(dir.filePath("pause.png"));
    }

    void SetUp() override
    {
        RealWindowFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_FALSE(idle.isNull());
        ASSERT_FALSE(held.isNull());
        ASSERT_FALSE(paused.isNull());
        ASSERT_FALSE(allBlack(paused)) << "the runner's pause screen shows no message";
        ASSERT_FALSE(shows(held, QRect(0, 0, 480, 800), idle, kPanel)) << "the left button is not where the test presses";
    }

    // Waits until two screenshots at least five frames apart show the same playfield, or differ.
    bool waitForPlayfield(bool still, const QRect& picture, const QString& keepAs)
    {
        QImage before = shot();
        QElapsedTimer gap;
        gap.start();
        return waitForShot(
            [&](const QImage& now) {
                if (gap.elapsed() < 5 * 62)
                    return false;
                const bool same = samePlayfield(before, now, picture);
                before = now;
                gap.restart();
                return same == still;
            },
            keepAs);
    }

    // Plays through the front end as a new player does: no sound, past the logo, a tap on the title,
    // NEW GAME, then START. True once the new-game menu took the start.
    bool playIntoAGame(const QRect& picture)
    {
        // The first answer of the sound question, the first item of the main and new-game menus.
        const QPoint soundNo(100, 176), newGame(150, 89), start(150, 130);
        if (!waitForShot([&](const QImage& s) { return selectedAt(s, picture, soundNo.x(), soundNo.y()); }, "front-1-sound"))
            return false;
        click(picture, soundNo.x(), soundNo.y());
        // The logo takes no taps; the title takes one anywhere (here above the menus' items).
        if (!waitForShot(
                [&](const QImage& s) {
                    if (selectedAt(s, picture, newGame.x(), newGame.y()))
                        return true;
                    click(picture, 120, 20);
                    QThread::msleep(300);
                    return false;
                },
                "front-2-main-menu"))
            return false;
        click(picture, newGame.x(), newGame.y());
        if (!waitForShot([&](const QImage& s) { return selectedAt(s, picture, start.x(), start.y()); }, "front-3-new-game"))
            return false;
        click(picture, start.x(), start.y());
        // The item blinks for seven frames, then the game's bottom panel covers the left button's place.
        return waitForShot(
            [&](const QImage& s) {
                int lit = 0, all = 0;
                for (int y = 352; y < 384; ++y)
                    for (int x = 12; x < 52; ++x, ++all) {
                        const QPoint at = windowPoint(picture, x, y);
                        lit += s.rect().contains(at) && (s.pixel(at) & 0xFFFFFFu) != 0;
                    }
                return 2 * lit > all;
            },
            "front-4-game");
    }

    static QImage idle, held, paused;
};

QImage RealWindowTest::idle;
QImage RealWindowTest::held;
QImage RealWindowTest::paused;

TEST_F(RealWindowTest, ResizedWindowKeepsTheWholePictureAndAClickStillLands)
{
    ASSERT_TRUE(playIntoAGame(kHandsetPicture));
    ASSERT_TRUE(waitForShot([&](const QImage& s) { return shows(s, kHandsetPicture, idle, kPanel); }, "resize-1-start"))
        << "the game never showed its bottom panel";

    // Three times the logical screen in height, wider than that: centred between black bands.
    const QRect picture(90, 0, 720, 1200);
    xdotool({"windowsize", window, "900", "1200"});
    EXPECT_TRUE(waitForShot(
        [&](const QImage& s) {
            return s.size() == QSize(900, 1200) && shows(s, picture, idle, kPanel) && shows(s, picture, idle, kMenuButton)
                   && blackOutside(s, picture);
        },
        "resize-2-resized"))
        << "the resized window does not show the whole picture, centred";

    const QPoint button(picture.x() + 3 * kLeftButton.x() + 1, picture.y() + 3 * kLeftButton.y() + 1);
    xdotool({"mousemove", "--window", window, QString::number(button.x()), QString::number(button.y()), "mousedown", "1"});
    EXPECT_TRUE(waitForShot([&](const QImage& s) { return shows(s, picture, held, kPanel); }, "resize-3-button-held"))
        << "the press did not land on the left button";
    xdotool({"mouseup", "1"});
    EXPECT_TRUE(waitForShot([&](const QImage& s) { return shows(s, picture, idle, kPanel); }, "resize-4-released"));
}

TEST_F(RealWindowTest, FocusLossStopsTheGameAndAClickResumesIt)
{
    ASSERT_TRUE(playIntoAGame(kHandsetPicture));
    ASSERT_TRUE(waitForShot([&](const QImage& s) { return shows(s, kHandsetPicture, idle, kPanel); }, "focus-1-start"));
    ASSERT_TRUE(waitForPlayfield(false, kHandsetPicture, "focus-2-running")) << "the star field never moved";

    other.setProcessEnvironment(displayEnvironment());
    other.start("xlogo", {"-geometry", "100x100+1400+0"});
    ASSERT_TRUE(other.waitForStarted(10000));
    // xlogo names no process id on its window; the display is this test's own.
    const QString logo = firstWindow({"search", "--sync", "--onlyvisible", "--class", "xlogo"});
    ASSERT_FALSE(logo.isEmpty());
    xdotool({"windowfocus", "--sync", logo});
    EXPECT_TRUE(waitForPlayfield(true, kHandsetPicture, "focus-3-unfocused")) << "the game ran on without the focus";

    // The returning focus shows the pause screen with its message, which stays until a click.
    xdotool({"windowfocus", "--sync", window});
    const QRect wholeScreen(0, 0, kLogicalW, kLogicalH);
    EXPECT_TRUE(waitForShot([&](const QImage& s) { return shows(s, kHandsetPicture, paused, wholeScreen); }, "focus-4-paused"))
        << "the focus came back without the pause screen";
    EXPECT_TRUE(waitForPlayfield(true, kHandsetPicture, "focus-5-still-paused")) << "the pause screen did not stay";
    xdotool({"mousemove", "--window", window, "240", "300", "click", "1"});
    EXPECT_TRUE(waitForShot([&](const QImage& s) { return shows(s, kHandsetPicture, idle, kPanel); }, "focus-6-resumed"))
        << "the click did not leave the pause screen";
    EXPECT_TRUE(waitForPlayfield(false, kHandsetPicture, "focus-7-running")) << "the game did not go on";
}

// A laptop's screen, lower than the handset's window.
class SmallScreenWindowTest : public RealWindowTest {
protected:
    QString screen() const override { return "1366x768x24"; }
};

// The logical region's pixels in a window showing the picture at `picture`, whatever the factor.
QImage logicalRegion(const QImage& window, const QRect& picture, const QRect& region)
{
    return window.copy(picture.x() + region.x() * picture.width() / kLogicalW,
                       picture.y() + region.y() * picture.height() / kLogicalH,
                       region.width() * picture.width() / kLogicalW, region.height() * picture.height() / kLogicalH);
}

TEST_F(SmallScreenWindowTest, StartsAtTheLargestHandsetShapeThatFitsAndClicksStillLand)
{
    const QRect picture(0, 0, 460, 768);
    const QString geometry = xdotool({"getwindowgeometry", "--shell", window});
    EXPECT_TRUE(geometry.contains("WIDTH=460") && geometry.contains("HEIGHT=768")) << geometry.toStdString();
    ASSERT_TRUE(playIntoAGame(picture));

    // The top bar and the bottom panel are both in view, scaled by a little under two.
    const QRect topBar(0, 0, kLogicalW, 16), leftButton(10, 350, 45, 35), rightButton(75, 350, 45, 35);
    QImage idleShot;
    ASSERT_TRUE(waitForShot(
        [&](const QImage& s) {
            idleShot = s;
            return s.size() == picture.size() && !allBlack(logicalRegion(s, picture, topBar))
                   && !allBlack(logicalRegion(s, picture, leftButton));
        },
        "small-1-start"));

    const QPoint press(kLeftButton.x() * picture.width() / kLogicalW, kLeftButton.y() * picture.height() / kLogicalH);
    xdotool({"mousemove", "--window", window, QString::number(press.x()), QString::number(press.y()), "mousedown", "1"});
    EXPECT_TRUE(waitForShot(
        [&](const QImage& s) {
            return logicalRegion(s, picture, leftButton) != logicalRegion(idleShot, picture, leftButton)
                   && logicalRegion(s, picture, rightButton) == logicalRegion(idleShot, picture, rightButton);
        },
        "small-2-button-held"))
        << "the press did not land on the left button alone";
    xdotool({"mouseup", "1"});
}

} // namespace

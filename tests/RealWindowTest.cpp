// The real game in an X server: resized windows, clicks through the scale, and focus loss.
#include "RealWindow.h"
#include "SimProcess.h"
#include "menus/MenuIds.h"
#include "shell/GameLoop.h"
#include <QElapsedTimer>
#include <QFile>
#include <memory>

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

    // Two screenshots at least five frames apart show the same playfield, or differ.
    Effect playfield(bool still, const QRect& picture)
    {
        struct Last {
            QImage shot;
            QElapsedTimer gap;
        };
        auto last = std::make_shared<Last>();
        last->shot = shot();
        last->gap.start();
        return pictureShows([=](const QImage& now) {
            if (last->gap.elapsed() < 5 * 62)
                return false;
            const bool same = samePlayfield(last->shot, now, picture);
            last->shot = now;
            last->gap.restart();
            return same == still;
        });
    }
    Effect panelShows(const QImage& reference, const QRect& picture)
    {
        return pictureShows([&reference, picture](const QImage& s) { return shows(s, picture, reference, kPanel); });
    }

    // Plays through the front end as a new player does: no sound, past the logo, a tap on the title,
    // NEW GAME, then START. Done once the game shows its bottom panel.
    ::testing::AssertionResult playIntoAGame(const QRect& picture)
    {
        // The first answer of the sound question, the first item of the main and new-game menus.
        const QPoint soundNo(100, 176), newGame(150, 89), start(150, 130);
        const auto selected = [picture](const QPoint& item) {
            return [picture, item](const QImage& s) { return selectedAt(s, picture, item.x(), item.y()); };
        };
        // The item blinks for seven frames, then the game's bottom panel covers the left button's place.
        const auto panelLit = [picture](const QImage& s) {
            int lit = 0, all = 0;
            for (int y = 352; y < 384; ++y)
                for (int x = 12; x < 52; ++x, ++all) {
                    const QPoint at = windowPoint(picture, x, y);
                    lit += s.rect().contains(at) && (s.pixel(at) & 0xFFFFFFu) != 0;
                }
            return 2 * lit > all;
        };
        const auto menu = [](int id) { return [id](const TraceRow& t) { return t.phase == PHASE_MENU && t.menu == id; }; };
        return drive.walk({
            {{"front-1-sound", nullptr, {}}, {menu(MENU_SOUND_QUESTION), selected(soundNo)}},
            {tap("front-2-answered", picture, soundNo.x(), soundNo.y()),
             traceShows([](const TraceRow& t) { return t.phase != PHASE_MENU || t.menu != MENU_SOUND_QUESTION; })},
            // The logo takes no taps; the title takes one anywhere (here above the menus' items).
            {tap("front-3-main-menu", picture, 120, 20), {menu(MENU_MAIN), selected(newGame)}},
            {tap("front-4-new-game", picture, newGame.x(), newGame.y()), {menu(MENU_NEW_GAME), selected(start)}},
            {tap("front-5-game", picture, start.x(), start.y()), {phaseShown(PHASE_GAME).inTrace, panelLit}},
        });
    }

    static QImage idle, held, paused;
};

QImage RealWindowTest::idle;
QImage RealWindowTest::held;
QImage RealWindowTest::paused;

TEST_F(RealWindowTest, ResizedWindowKeepsTheWholePictureAndAClickStillLands)
{
    ASSERT_TRUE(playIntoAGame(kHandsetPicture));
    ASSERT_TRUE(drive.waitFor("resize-1-start", panelShows(idle, kHandsetPicture)));

    // Three times the logical screen in height, wider than that: centred between black bands.
    const QRect picture(90, 0, 720, 1200);
    const WindowAction resize{"resize-2-resized", [&] { xdotool({"windowsize", window, "900", "1200"}); }, {}};
    EXPECT_TRUE(drive.step(resize, pictureShows([&](const QImage& s) {
        return s.size() == QSize(900, 1200) && shows(s, picture, idle, kPanel) && shows(s, picture, idle, kMenuButton)
               && blackOutside(s, picture);
    }))) << "the resized window does not show the whole picture, centred";

    const QPoint button(picture.x() + 3 * kLeftButton.x() + 1, picture.y() + 3 * kLeftButton.y() + 1);
    EXPECT_TRUE(drive.step(drive.mouse("resize-3-button-held", button, true), panelShows(held, picture)))
        << "the press did not land on the left button";
    EXPECT_TRUE(drive.step(drive.mouse("resize-4-released", button, false), panelShows(idle, picture)));
}

TEST_F(RealWindowTest, FocusLossStopsTheGameAndAClickResumesIt)
{
    ASSERT_TRUE(playIntoAGame(kHandsetPicture));
    ASSERT_TRUE(drive.waitFor("focus-1-start", panelShows(idle, kHandsetPicture)));
    ASSERT_TRUE(drive.waitFor("focus-2-running", playfield(false, kHandsetPicture))) << "the star field never moved";

    other.setProcessEnvironment(displayEnvironment());
    other.start("xlogo", {"-geometry", "100x100+1400+0"});
    ASSERT_TRUE(other.waitForStarted(10000));
    // xlogo names no process id on its window; the display is this test's own.
    const QString logo = firstWindow({"search", "--sync", "--onlyvisible", "--class", "xlogo"});
    ASSERT_FALSE(logo.isEmpty());
    EXPECT_TRUE(drive.step(drive.focus("focus-3-unfocused", logo, false), playfield(true, kHandsetPicture)))
        << "the game ran on without the focus";

    // The returning focus shows the pause screen with its message, which stays until a click.
    const QRect wholeScreen(0, 0, kLogicalW, kLogicalH);
    EXPECT_TRUE(drive.step(drive.focus("focus-4-paused", window, true), pictureShows([&](const QImage& s) {
        return shows(s, kHandsetPicture, paused, wholeScreen);
    }))) << "the focus came back without the pause screen";
    EXPECT_TRUE(drive.waitFor("focus-5-still-paused", playfield(true, kHandsetPicture))) << "the pause screen did not stay";
    EXPECT_TRUE(drive.step(drive.clickAt("focus-6-resumed", QPoint(240, 300)), panelShows(idle, kHandsetPicture)))
        << "the click did not leave the pause screen";
    EXPECT_TRUE(drive.waitFor("focus-7-running", playfield(false, kHandsetPicture))) << "the game did not go on";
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
    ASSERT_TRUE(drive.waitFor("small-1-start", pictureShows([&](const QImage& s) {
        idleShot = s;
        return s.size() == picture.size() && !allBlack(logicalRegion(s, picture, topBar))
               && !allBlack(logicalRegion(s, picture, leftButton));
    })));

    const QPoint press(kLeftButton.x() * picture.width() / kLogicalW, kLeftButton.y() * picture.height() / kLogicalH);
    EXPECT_TRUE(drive.step(drive.mouse("small-2-button-held", press, true), pictureShows([&](const QImage& s) {
        return logicalRegion(s, picture, leftButton) != logicalRegion(idleShot, picture, leftButton)
               && logicalRegion(s, picture, rightButton) == logicalRegion(idleShot, picture, rightButton);
    }))) << "the press did not land on the left button alone";
    EXPECT_TRUE(drive.hand(drive.mouse("small-3-released", press, false)));
}

} // namespace

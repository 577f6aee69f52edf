// The window, the frame loop, pausing and the phase machine.
#include "AppFixture.h"
#include "shell/Mce.h"
#include "shell/Platform.h"
#include "shell/Widget.h"
#include <QKeyEvent>
#include <QMetaClassInfo>
#include <QCoreApplication>
#include <QPainter>
#include <QImage>
#include <QPaintEvent>
#include <QResizeEvent>

TEST(WidgetTest, FrameIntervalIsIntegerDivisionOfOneSecondBySixteen)
{
    EXPECT_EQ(Widget::kFrameIntervalMs, 62);
}

// The widget painted over a magenta picture: magenta wherever its paint event drew nothing.
QImage paintedOverMagenta(Widget& w)
{
    QImage picture(w.size(), QImage::Format_RGB32);
    picture.fill(Qt::magenta);
    w.render(&picture, QPoint(), QRegion(), QWidget::RenderFlags());
    return picture;
}

TEST(WidgetTest, ResizeAndPaintBeforeStartAppDoNothing)
{
    Widget w;
    QResizeEvent resize(QSize(300, 300), QSize(480, 800));
    QCoreApplication::sendEvent(&w, &resize);
    QImage untouched(w.size(), QImage::Format_RGB32);
    untouched.fill(Qt::magenta);
    EXPECT_TRUE(paintedOverMagenta(w) == untouched) << "the window painted before the game started";
    EXPECT_FALSE(w.updatesAreActive());
    // The same paint once the game has started draws its screen.
    w.startApp();
    EXPECT_FALSE(paintedOverMagenta(w) == untouched);
}

TEST(WidgetTest, OddWindowGivesHalvedLogicalScreen)
{
    Widget w;
    w.setHandsetSize(QSize(481, 801));
    w.startApp();
    ASSERT_NE(g_pGameLoop, nullptr);
    EXPECT_EQ(g_pGameLoop->m_nScreenWidth, 240);
    EXPECT_EQ(g_pGameLoop->m_nScreenHeight, 400);
    EXPECT_EQ(g_pGameLoop->m_screenBuffer->getWidth(), 240);
    EXPECT_EQ(g_pGameLoop->m_screenBuffer->getHeight(), 400);
}

// The logical screen stays as it started, half the handset's 480 x 800 or of the runner's `--size`:
// a buffer remade at each new size would no longer match the game's tables, laid out for the first
// size.
TEST(WidgetTest, ResizedWindowKeepsTheLogicalScreenAndItsBuffer)
{
    Widget w;
    w.resize(300, 1000); // the desktop may give the window any size before and after start
    w.startApp();
    ASSERT_NE(g_pGameLoop, nullptr);
    const Image* buffer = g_pGameLoop->m_screenBuffer;
    for (const QSize& size : {QSize(1000, 500), QSize(200, 200), QSize(480, 800)}) {
        w.resize(size);
        QResizeEvent resize(size, QSize(300, 1000));
        QCoreApplication::sendEvent(&w, &resize);
        EXPECT_EQ(g_pGameLoop->m_nScreenWidth, 240);
        EXPECT_EQ(g_pGameLoop->m_nScreenHeight, 400);
        EXPECT_EQ(g_pGameLoop->m_screenBuffer, buffer);
    }
}

TEST(WidgetTest, F11TogglesFullScreenAndReachesNoGameKey)
{
    Widget w;
    w.startApp();
    for (bool fullScreen : {true, false}) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F11, Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &press);
        EXPECT_EQ((w.windowState() & Qt::WindowFullScreen) != 0, fullScreen);
        // Held keys repeat: a repeated press must not toggle back.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_F11, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(&w, &repeat);
        EXPECT_EQ((w.windowState() & Qt::WindowFullScreen) != 0, fullScreen);
    }
    EXPECT_EQ(g_pGameLoop->m_iKeysPressedOld, 0u);
}

TEST(WidgetTest, DisplayWatcherCarriesTheApplicationsOwnName)
{
    const QMetaObject& meta = MCE::staticMetaObject;
    const int info = meta.indexOfClassInfo("D-Bus Interface");
    ASSERT_GE(info, 0);
    EXPECT_STREQ(meta.classInfo(info).value(), Platform::kDBusService);
}

TEST(WidgetTest, StartUpdatesOnInactiveWindowLeavesTimerStopped)
{
    Widget w;
    w.startApp();
    w.startUpdates();
    EXPECT_FALSE(w.updatesAreActive());
}

TEST_F(AppFixture, FirstFrameHasNoDelayAndLaterFramesTheClockGap)
{
    EXPECT_EQ(app->iAppFlags_, kRunningFlags);
    frame();
    EXPECT_EQ(app->lAppLastFrameTime_, 1000);
    appClockAdvance(500); // the timer was stopped for a while without pausing
    frame();
    EXPECT_EQ(app->lAppLastFrameTime_, 1000 + 62 + 500);
}

TEST_F(AppFixture, PauseAndResumeFlags)
{
    // Before the first text pack is loaded, hiding the window does not pause.
    app->hideNotify();
    EXPECT_EQ(app->iAppFlags_, kRunningFlags);

    app->bFirstTxtPackLoaded_ = true;
    app->hideNotify();
    EXPECT_EQ(app->iAppFlags_, kRunningFlags | GameLoop::APP_FLAG_PAUSED);
    app->showNotify();
    EXPECT_EQ(app->iAppFlags_, GameLoop::APP_FLAG_PAUSED);
    app->hideNotify(); // hidden again while the pause screen is up: nothing changes
    EXPECT_EQ(app->iAppFlags_, GameLoop::APP_FLAG_PAUSED);

    // Frames while paused update nothing, even with a press.
    app->pointerPressed(10, 10);
    frame();
    EXPECT_EQ(app->iAppFlags_, GameLoop::APP_FLAG_PAUSED);
    EXPECT_EQ(app->getCurrentPhase(), PHASE_INIT);

    // The releasing tap resumes and is consumed: the phase runs in the same frame without seeing it.
    app->keyPressed('a');
    app->pointerReleased(10, 10);
    frame();
    EXPECT_EQ(app->iAppFlags_, kRunningFlags);
    EXPECT_EQ(app->iStylusState, GameLoop::STYLUS_NONE);
    EXPECT_EQ(app->m_iKeys, 0u);
    EXPECT_EQ(app->getCurrentPhase(), PHASE_LOADING);
}

TEST_F(AppFixture, PhaseRequests)
{
    // A request for the current phase is ignored; the last differing request wins.
    app->setCurrentPhase(PHASE_INIT);
    EXPECT_EQ(app->m_iPhaseToSet, PHASE_INIT);
    app->setCurrentPhase(PHASE_MENU);
    app->setCurrentPhase(PHASE_GAME);
    app->setCurrentPhase(PHASE_INIT);
    EXPECT_EQ(app->m_iPhaseToSet, PHASE_GAME);
    app->applyCurrentPhase();
    EXPECT_EQ(app->getCurrentPhase(), PHASE_GAME);
    EXPECT_EQ(app->getPreviousPhase(), PHASE_INIT);
}

TEST_F(AppFixture, SwitchHappensAfterUpdateAndBeforePaint)
{
    // A phase outside the table updates and paints nothing. A request made before its frame is
    // applied after that frame's update, and the same frame is painted by the new phase (the
    // init phase fills black) without the new phase's update having run (it would ask for loading).
    app->m_iCurrentPhase = app->m_iPhaseToSet = 77;
    Graphics* g = app->m_screenBuffer->getGraphics();
    g->setColor(0x00FF00);
    g->fillRect(0, 0, 240, 400);
    frame();
    const QImage* buffer = static_cast<QImage*>(app->m_screenBuffer->getQImage());
    EXPECT_EQ(buffer->pixel(5, 5), 0xFF00FF00u);
    EXPECT_EQ(app->getCurrentPhase(), 77);

    app->setCurrentPhase(PHASE_INIT);
    frame();
    EXPECT_EQ(app->getCurrentPhase(), PHASE_INIT);
    EXPECT_EQ(app->m_iPhaseToSet, PHASE_INIT);
    EXPECT_EQ(buffer->pixel(5, 5), 0xFF000000u);
}

// A white logical pixel at (3, 4) on black, flushed into a blue window of the given size.
static QImage flushMarkedPixel(GameLoop* app, QSize window)
{
    Graphics* g = app->m_screenBuffer->getGraphics();
    g->setColor(0);
    g->fillRect(0, 0, 240, 400);
    g->setColor(0xFFFFFF);
    g->fillRect(3, 4, 1, 1);
    QImage picture(window, QImage::Format_RGB32);
    picture.fill(0xFF0000FFu);
    QPainter p(&picture);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    app->flushToScreen(p);
    p.end();
    return picture;
}

// Each paint scales the logical screen to the largest picture of its aspect that fits the window,
// centred on black, pixel-sharp at whole factors, and pointer positions go back through the same
// scale; a resized or maximised window otherwise shows a picture that no longer fits. F11 toggles
// full screen.
TEST_F(AppFixture, FlushScalesByWholeFactorsWithoutSmoothingAndBlackensTheRest)
{
    struct Case {
        QSize window;
        QRect white; // the marked pixel's square on the window
        QPoint band; // a window pixel beside the picture, -1 when there is none
    } cases[] = {
        {{480, 800}, {6, 8, 2, 2}, {-1, -1}},
        {{481, 801}, {6, 8, 2, 2}, {480, 800}},   // the odd handset size: last column and row
        {{720, 1200}, {9, 12, 3, 3}, {-1, -1}},   // three times
        {{960, 1600}, {12, 16, 4, 4}, {-1, -1}},  // four times, pixel-sharp
        {{1200, 2000}, {15, 20, 5, 5}, {-1, -1}}, // five times, by Qt's own scaling
        {{1000, 800}, {266, 8, 2, 2}, {100, 400}}, // wider: centred between black bands
        {{480, 1000}, {6, 108, 2, 2}, {240, 50}},  // taller: bands above and below
    };
    for (const Case& c : cases) {
        const QImage window = flushMarkedPixel(app, c.window);
        const QRect around = c.white.adjusted(-1, -1, 1, 1);
        for (int y = around.top(); y <= around.bottom(); ++y)
            for (int x = around.left(); x <= around.right(); ++x)
                EXPECT_EQ(window.pixel(x, y), c.white.contains(x, y) ? 0xFFFFFFFFu : 0xFF000000u)
                    << c.window.width() << "x" << c.window.height() << " at " << x << "," << y;
        if (c.band.x() >= 0) {
            EXPECT_EQ(window.pixel(c.band), 0xFF000000u) << c.window.width() << "x" << c.window.height();
        }
    }
}

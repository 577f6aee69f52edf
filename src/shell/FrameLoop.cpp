// The application object's shell: construction, the per-frame run, the screen buffer, pause and quit.
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "resources/ResourceManager.h"
#include "shell/Clock.h"
#include "shell/GameLoop.h"
#include <QCoreApplication>
#include <QImage>
#include <QPainter>

GameLoop* g_pGameLoop = nullptr;

GameLoop* GETAPPINSTANCE() { return g_pGameLoop; }

GameLoop::GameLoop(int w, int h)
{
    iAppFlags_ = 1;
    iAppFlags_ |= 4;
    m_nScreenWidth = w;
    m_nScreenHeight = h;
}

bool GameLoop::initAppData()
{
    m_nScreenWidth >>= 1;
    m_nScreenHeight >>= 1;
    Graphics::createDisplayGraphics();
    m_pRM = new ResourceManager();
    inpInit();
    iAppFlags_ = 1;
    savInitSaveModule();
    gameInit();
    setCurrentPhase(PHASE_INIT);
    iAppFlags_ |= 4;
    return true;
}

void GameLoop::UpdateWindow(int w, int h)
{
    m_nScreenWidth = w >> 1;
    m_nScreenHeight = h >> 1;
    Graphics::createDisplayGraphics();
    appOrientationChanged();
}

void GameLoop::run()
{
    lAppNow_ = appClockNow();
    if (lAppLastFrameTime_ == 0)
        lAppLastFrameTime_ = lAppNow_;
    const long lDelay = lAppNow_ - lAppLastFrameTime_;
    if ((iAppFlags_ & 2) && iStylusState == 3)
        appResume();
    lAppLastFrameTime_ = lAppNow_;
    inpLatchPresses();
    if (!(iAppFlags_ & 2))
        runGame(lDelay);
    inpUpdateAfterRun();
    Graphics* g = m_screenBuffer->getGraphics();
    if (iAppFlags_ & 2)
        appPaintPause(g);
    else
        paintGame(g);
}

void GameLoop::flushToScreen(QPainter& p)
{
    const QImage* buffer = static_cast<QImage*>(m_screenBuffer->getQImage());
    // Pixel doubling without smoothing, drawn straight from the buffer so that no doubled copy is
    // made each frame; an odd window keeps its last column and row unpainted.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(QRect(0, 0, 2 * m_nScreenWidth, 2 * m_nScreenHeight), *buffer);
}

void GameLoop::hideNotify()
{
    if (!(iAppFlags_ & 4) || !bFirstTxtPackLoaded_)
        return;
    iAppFlags_ |= 2 | 4;
    pauseAudio();
    appPauseApplication();
}

void GameLoop::showNotify()
{
    if (iAppFlags_ & 4)
        iAppFlags_ = 2;
}

void GameLoop::appResume()
{
    if (!(iAppFlags_ & 2))
        return;
    // The releasing tap that resumes is consumed here and never reaches the phase.
    inpCleanInputsPool();
    resumeAudio();
    appResumeApplication();
    iAppFlags_ = 1;
    iAppFlags_ |= 4;
}

void GameLoop::quitApp(boolean /*bExitToOEM*/) { QCoreApplication::exit(0); }

void GameLoop::freeAppData()
{
    gameDestroy();
    txtTextModuleUninit();
    fntFontUninit();
    delete m_pRM;
    m_pRM = nullptr;
    delete m_screenBuffer;
    m_screenBuffer = nullptr;
    fntFreeCharLibrary();
    savReleaseSaveModule();
}

// The application object's shell: construction, the per-frame run, the screen buffer, pause and quit.
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "resources/ResourceManager.h"
#include "shell/Clock.h"
#include "shell/GameLoop.h"
#include "shell/ScreenFit.h"
#include <QCoreApplication>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <cstring>

GameLoop* g_pGameLoop = nullptr;

namespace {
// Whole factors up to this one (four times the handset's 240 x 400 fills a 4K screen) are repeated
// by the flush itself; larger ones are left to Qt's scaling.
constexpr int kMaxRepeatFactor = 4;
}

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

// The logical screen, scaled to the largest picture of its aspect that fits the painter's device
// and centred on black. Drawn straight from the buffer without smoothing, so that no scaled copy
// is made each frame and whole factors stay pixel-sharp.
void GameLoop::flushToScreen(QPainter& p)
{
    const QImage* buffer = static_cast<QImage*>(m_screenBuffer->getQImage());
    const QRect window(0, 0, p.device()->width(), p.device()->height());
    const QRect picture = screenFitRect(window.size(), QSize(m_nScreenWidth, m_nScreenHeight));
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The four bands beside the picture; empty at the handset's own window size.
    p.fillRect(QRect(0, 0, window.width(), picture.top()), Qt::black);
    p.fillRect(QRect(0, picture.bottom() + 1, window.width(), window.height() - picture.bottom() - 1), Qt::black);
    p.fillRect(QRect(0, picture.top(), picture.left(), picture.height()), Qt::black);
    p.fillRect(QRect(picture.right() + 1, picture.top(), window.width() - picture.right() - 1, picture.height()),
               Qt::black);
    const int factor = picture.width() / m_nScreenWidth;
    if (factor >= 2 && factor <= kMaxRepeatFactor && buffer->format() == QImage::Format_RGB32 &&
        picture.size() == buffer->size() * factor)
        p.drawImage(picture.topLeft(), wholeFactorPicture(*buffer, factor));
    else
        p.drawImage(picture, *buffer);
}

namespace {
// Each pixel of the buffer repeated Factor times across and down; a factor known to the compiler
// lets it unroll and vectorise the inner loop.
template <int Factor>
void repeatPixels(const QImage& buffer, QImage& picture)
{
    const size_t rowBytes = static_cast<size_t>(picture.bytesPerLine());
    uchar* const bits = picture.bits();
    const int width = buffer.width(), height = buffer.height();
    for (int y = 0; y < height; ++y) {
        const QRgb* from = reinterpret_cast<const QRgb*>(buffer.constScanLine(y));
        uchar* const first = bits + rowBytes * Factor * y;
        QRgb* to = reinterpret_cast<QRgb*>(first);
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < Factor; ++k)
                *to++ = from[x];
        for (int k = 1; k < Factor; ++k)
            std::memcpy(first + rowBytes * k, first, rowBytes);
    }
}
}

// The buffer at a whole factor (2 to kMaxRepeatFactor), into a picture kept for the next flush,
// which the painter then copies unscaled: Qt's own scaling takes about nine instructions per
// window pixel, more than all the rest of a busy game frame.
const QImage& GameLoop::wholeFactorPicture(const QImage& buffer, int factor)
{
    const QSize size = buffer.size() * factor;
    if (!m_flushPicture || m_flushPicture->size() != size) {
        delete m_flushPicture;
        m_flushPicture = new QImage(size, QImage::Format_RGB32);
    }
    switch (factor) {
    case 2: repeatPixels<2>(buffer, *m_flushPicture); break;
    case 3: repeatPixels<3>(buffer, *m_flushPicture); break;
    default: repeatPixels<kMaxRepeatFactor>(buffer, *m_flushPicture); break;
    }
    return *m_flushPicture;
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
    destroyAudio();
    // Quitting while the logo is up leaves it and the translucent tile to release here.
    releaseOrbekLogo();
    delete[] m_arrAlphaRectBuffer;
    m_arrAlphaRectBuffer = nullptr;
    gameDestroy();
    txtTextModuleUninit();
    fntFontUninit();
    delete m_pRM;
    m_pRM = nullptr;
    delete m_screenBuffer;
    m_screenBuffer = nullptr;
    delete m_flushPicture;
    m_flushPicture = nullptr;
    fntFreeCharLibrary();
    savReleaseSaveModule();
}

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
#include <QPaintEngine>
#include <QPainter>
#include <QTransform>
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
    iAppFlags_ = APP_FLAG_RUNNING | APP_FLAG_PAUSE_ARMED;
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
    iAppFlags_ = APP_FLAG_RUNNING;
    savInitSaveModule();
    gameInit();
    setCurrentPhase(PHASE_INIT);
    iAppFlags_ |= APP_FLAG_PAUSE_ARMED;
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
    if ((iAppFlags_ & APP_FLAG_PAUSED) && iStylusState == STYLUS_RELEASED)
        appResume();
    lAppLastFrameTime_ = lAppNow_;
    inpLatchPresses();
    if (!(iAppFlags_ & APP_FLAG_PAUSED))
        runGame(lDelay);
    inpUpdateAfterRun();
    Graphics* g = m_screenBuffer->getGraphics();
    if (iAppFlags_ & APP_FLAG_PAUSED)
        appPaintPause(g);
    else
        paintGame(g);
}

namespace {
// GCC's vectoriser at -O2 leaves the repeat loop scalar, some six instructions a pixel; at -O3 it
// takes four pixels a step. Clang vectorises it at -O2 and has no such attribute.
#if defined(__GNUC__) && !defined(__clang__)
#define VYRNOX_VECTORISED __attribute__((optimize("O3")))
#else
#define VYRNOX_VECTORISED
#endif

// Each pixel of the buffer repeated Factor times across and down into target from its point at;
// a factor known to the compiler lets it unroll and vectorise the inner loop.
template <int Factor>
VYRNOX_VECTORISED void repeatPixels(const QImage& buffer, QImage& target, QPoint at)
{
    const size_t rowBytes = static_cast<size_t>(target.bytesPerLine());
    const size_t pictureBytes = static_cast<size_t>(buffer.width()) * Factor * sizeof(QRgb);
    uchar* const bits = target.bits() + rowBytes * at.y() + sizeof(QRgb) * at.x();
    const int width = buffer.width(), height = buffer.height();
    for (int y = 0; y < height; ++y) {
        const QRgb* from = reinterpret_cast<const QRgb*>(buffer.constScanLine(y));
        uchar* const first = bits + rowBytes * Factor * y;
        QRgb* to = reinterpret_cast<QRgb*>(first);
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < Factor; ++k)
                *to++ = from[x];
        for (int k = 1; k < Factor; ++k)
            std::memcpy(first + rowBytes * k, first, pictureBytes);
    }
}

// The picture in memory the painter draws into (the window's backing store, the runner's
// picture) when it holds 32-bit pixels, one per window pixel, and the picture rect fits in it;
// null otherwise. at is where the picture rect lands in it.
QImage* pictureInMemory(QPainter& p, const QRect& picture, QPoint& at)
{
    QPaintEngine* engine = p.paintEngine();
    QImage* target = engine ? dynamic_cast<QImage*>(engine->paintDevice()) : nullptr;
    const QTransform& toDevice = p.deviceTransform();
    if (!target || toDevice.type() > QTransform::TxTranslate || target->devicePixelRatio() != 1.0)
        return nullptr;
    const QImage::Format f = target->format();
    if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied)
        return nullptr;
    at = picture.topLeft() + QPoint(qRound(toDevice.dx()), qRound(toDevice.dy()));
    return target->rect().contains(QRect(at, picture.size())) ? target : nullptr;
}
}

// The logical screen, scaled to the largest picture of its aspect that fits the painter's device
// and centred on black, without smoothing, so that whole factors stay pixel-sharp. At a whole
// factor up to kMaxRepeatFactor into a picture in memory the pixels are repeated straight into it:
// Qt's own scaling takes about nine instructions per window pixel, more than all the rest of a
// busy game frame, and a scaled copy to draw from would hold another window's worth of memory.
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
    QPoint at;
    QImage* target = factor >= 1 && factor <= kMaxRepeatFactor && buffer->format() == QImage::Format_RGB32 &&
                             picture.size() == buffer->size() * factor
                         ? pictureInMemory(p, picture, at)
                         : nullptr;
    switch (target ? factor : 0) {
    case 1: repeatPixels<1>(*buffer, *target, at); break;
    case 2: repeatPixels<2>(*buffer, *target, at); break;
    case 3: repeatPixels<3>(*buffer, *target, at); break;
    case kMaxRepeatFactor: repeatPixels<kMaxRepeatFactor>(*buffer, *target, at); break;
    default: p.drawImage(picture, *buffer); break;
    }
}

void GameLoop::hideNotify()
{
    if (!(iAppFlags_ & APP_FLAG_PAUSE_ARMED) || !bFirstTxtPackLoaded_)
        return;
    iAppFlags_ |= APP_FLAG_PAUSED | APP_FLAG_PAUSE_ARMED;
    pauseAudio();
    appPauseApplication();
}

void GameLoop::showNotify()
{
    if (iAppFlags_ & APP_FLAG_PAUSE_ARMED)
        iAppFlags_ = APP_FLAG_PAUSED;
}

void GameLoop::appResume()
{
    if (!(iAppFlags_ & APP_FLAG_PAUSED))
        return;
    // The releasing tap that resumes is consumed here and never reaches the phase.
    inpCleanInputsPool();
    resumeAudio();
    appResumeApplication();
    iAppFlags_ = APP_FLAG_RUNNING | APP_FLAG_PAUSE_ARMED;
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
    fntFreeCharLibrary();
    savReleaseSaveModule();
}

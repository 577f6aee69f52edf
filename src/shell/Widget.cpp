// The main window: owns the frame timer and forwards every event to the game object.
#include "shell/Widget.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "input/GamepadSource.h"
#include "shell/Clock.h"
#include "shell/GameLoop.h"
#include "shell/Mce.h"
#include "shell/Platform.h"
#include "shell/ScreenFit.h"
#include "shell/ScreenSaverWatch.h"
#include "shell/Log.h"
#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWheelEvent>

void Widget::useOwnFontsOnly() { QApplication::setFont(QFont(QStringLiteral("Sans"))); }

Widget::Widget(QWidget* parent)
    : QWidget(parent, Qt::WindowFlags()), handsetSize(Platform::kWindowWidth, Platform::kWindowHeight)
{
    // Qt 5 paints only inside paint events, so there is no attribute to paint outside them.
    setAttribute(Qt::WA_NoSystemBackground, true);
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setAttribute(Qt::WA_NativeWindow, true);
    QCoreApplication::setOrganizationName(Platform::kOrganizationName);
    QCoreApplication::setOrganizationDomain(Platform::kOrganizationDomain);
    QCoreApplication::setApplicationName(Platform::kApplicationName);
    // The desktop has no orientation lock: the window takes a whole multiple of the logical screen
    // that suits the screen it opens on instead.
    setMinimumSize(handsetSize / 2);
    const QScreen* screen = QGuiApplication::primaryScreen();
    resize(initialWindowSize(handsetSize / 2, screen ? screen->availableGeometry().size() : QSize()));
    qCDebug(lcVyrnox) << QCoreApplication::applicationDirPath();
    g_pTimer = new QElapsedTimer();
    g_pTimer->start();
    dbus = new MCE(this);
    screenSaver = new ScreenSaverWatch(this);
}

Widget::~Widget()
{
    delete g_pTimer;
    g_pTimer = nullptr;
    if (g_pGameLoop) {
        g_pGameLoop->freeAppData();
        delete g_pGameLoop;
        g_pGameLoop = nullptr;
    }
    delete screenSaver;
    screenSaver = nullptr;
    delete dbus;
    dbus = nullptr;
}

void Widget::setHandsetSize(QSize size)
{
    handsetSize = size;
    setMinimumSize(size / 2);
}

void Widget::startApp()
{
    // The logical screen is laid out for the handset's window, whatever size the desktop gave ours.
    const int w = handsetSize.width();
    const int h = handsetSize.height();
    qCDebug(lcVyrnox, "w %d h %d ", w, h);
    g_pGameLoop = new GameLoop(w, h);
    g_pGameLoop->initAppData();
    g_pGameLoop->UpdateWindow(w, h);
    Graphics* g = g_pGameLoop->m_screenBuffer->getGraphics();
    g->setColor(static_cast<int>(0xff000000u));
    g->fillRect(0, 0, w, h);
    startUpdates();
}

void Widget::startUpdates()
{
    if (updatesActive) {
        qCDebug(lcVyrnox, "error: updates already active");
        return;
    }
    // A display reported off before the timer first ran, or while the window was inactive, is
    // not forgotten when the window becomes active.
    if (!isActiveWindow() || displayOffBy)
        return;
    ticker.start(kFrameIntervalMs, this);
    updatesActive = true;
    if (gamepads)
        gamepads->pollReleasesOnly([this](int button, bool pressed) { padButton(button, pressed); });
    if (g_pGameLoop && (g_pGameLoop->iAppFlags_ & GameLoop::APP_FLAG_PAUSED)) {
        if (recorder)
            recorder->shown();
        g_pGameLoop->showNotify();
    }
    qCDebug(lcVyrnox, "startUpdates");
}

void Widget::stopUpdates()
{
    if (!updatesActive) {
        qCDebug(lcVyrnox, "error: updates not active");
        return;
    }
    ticker.stop();
    updatesActive = false;
    if (g_pGameLoop && !(g_pGameLoop->iAppFlags_ & GameLoop::APP_FLAG_PAUSED)) {
        if (recorder)
            recorder->hidden();
        g_pGameLoop->hideNotify();
    }
    qCDebug(lcVyrnox, "stopUpdates");
}

void Widget::displaySwitched(DisplaySource source, bool on)
{
    // One source's "on" must not undo another's "off": the screen saver may still run over a
    // display the mode control reports on.
    const int bit = static_cast<int>(source);
    displayOffBy = on ? displayOffBy & ~bit : displayOffBy | bit;
    if (!displayOffBy && !updatesActive)
        startUpdates();
    else if (displayOffBy && updatesActive)
        stopUpdates();
}

void Widget::timerEvent(QTimerEvent*) { updateApp(); }

void Widget::updateApp()
{
    if (!g_pGameLoop)
        return;
    // What the controllers did since the last frame is due before this one, as the events the
    // window received meanwhile are.
    if (gamepads)
        gamepads->poll([this](int button, bool pressed) { padButton(button, pressed); });
    g_pGameLoop->inpPadRepeat();
    if (recorder)
        recorder->frameRuns(appClockHold());
    g_pGameLoop->run();
    update();
    emit frameRan();
}

// Through the same scale as the picture, so that touch buttons and menus keep working at any size.
QPoint Widget::toHandset(const QPoint& windowPos) const
{
    return screenFitToHandset(windowPos, size(), QSize(g_pGameLoop->m_nScreenWidth, g_pGameLoop->m_nScreenHeight));
}

void Widget::forwardPointer(InputRecorder::Pointer action, const QPoint& windowPos)
{
    if (!g_pGameLoop)
        return;
    const QPoint p = toHandset(windowPos);
    if (recorder)
        recorder->pointer(action, p);
    switch (action) {
    case InputRecorder::Press:
        g_pGameLoop->pointerPressed(p.x(), p.y());
        break;
    case InputRecorder::Move:
        g_pGameLoop->pointerDragged(p.x(), p.y());
        break;
    case InputRecorder::Release:
        g_pGameLoop->pointerReleased(p.x(), p.y());
        break;
    }
}

void Widget::mousePressEvent(QMouseEvent* e) { forwardPointer(InputRecorder::Press, e->pos()); }

void Widget::mouseReleaseEvent(QMouseEvent* e) { forwardPointer(InputRecorder::Release, e->pos()); }

// The game selects on touch: a pointer moving without a button held is no finger and selects nothing.
void Widget::mouseMoveEvent(QMouseEvent* e)
{
    if (e->buttons() != Qt::NoButton)
        forwardPointer(InputRecorder::Move, e->pos());
}

// Auto-repeat is ignored, since a held key is held and a repeated release would re-arm the fire
// guard; only a text page's scroll keys repeat, each repeat one more press.
void Widget::keyPressEvent(QKeyEvent* e)
{
    if (e->isAutoRepeat() && !(g_pGameLoop && g_pGameLoop->inpDesktopKeyRepeats(e->key())))
        return;
    if (e->key() == Qt::Key_F11) {
        setWindowState(windowState() ^ Qt::WindowFullScreen);
        return;
    }
    if (!g_pGameLoop)
        return;
    if (recorder)
        recorder->key(true, e->key());
    g_pGameLoop->inpDesktopKeyPressed(e->key());
}

void Widget::keyReleaseEvent(QKeyEvent* e)
{
    if (e->isAutoRepeat() || !g_pGameLoop)
        return;
    if (recorder)
        recorder->key(false, e->key());
    g_pGameLoop->inpDesktopKeyReleased(e->key());
}

// Each notch scrolls as many lines as the desktop's setting asks; wheels that turn by less than a
// notch add up to one.
void Widget::wheelEvent(QWheelEvent* e)
{
    static constexpr int kEighthsPerNotch = 120;
    wheelRest += e->angleDelta().y();
    const int notches = wheelRest / kEighthsPerNotch;
    wheelRest -= notches * kEighthsPerNotch;
    if (notches != 0)
        scrollLines(notches * QApplication::wheelScrollLines());
}

void Widget::scrollLines(int lines)
{
    if (!g_pGameLoop)
        return;
    if (recorder)
        recorder->wheel(lines);
    g_pGameLoop->inpScrollText(lines);
}

void Widget::padButton(int button, bool pressed)
{
    if (!g_pGameLoop)
        return;
    if (recorder)
        recorder->pad(pressed, button);
    g_pGameLoop->inpPadButton(button, pressed);
}

void Widget::paintEvent(QPaintEvent*)
{
    if (!g_pGameLoop)
        return;
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::Antialiasing, false);
    g_pGameLoop->flushToScreen(painter);
    painter.end();
}

void Widget::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() != QEvent::ActivationChange)
        return;
    if (isActiveWindow() && !updatesActive)
        startUpdates();
    else if (!isActiveWindow() && updatesActive)
        stopUpdates();
}

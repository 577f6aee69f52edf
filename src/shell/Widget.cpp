// The main window: owns the frame timer and forwards every event to the game object.
#include "shell/Widget.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "shell/Clock.h"
#include "shell/GameLoop.h"
#include "shell/Platform.h"
#include <QCoreApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QElapsedTimer>

Widget::Widget(QWidget* parent) : QWidget(parent, Qt::WindowFlags())
{
    // Qt 5 paints only inside paint events, so there is no attribute to paint outside them.
    setAttribute(Qt::WA_NoSystemBackground, true);
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setAttribute(Qt::WA_NativeWindow, true);
    QCoreApplication::setOrganizationName(Platform::kOrganizationName);
    QCoreApplication::setOrganizationDomain(Platform::kOrganizationDomain);
    QCoreApplication::setApplicationName(Platform::kApplicationName);
    // The desktop has no orientation lock: the window takes the handset's portrait size instead.
    resize(Platform::kWindowWidth, Platform::kWindowHeight);
    qDebug() << QCoreApplication::applicationDirPath();
    g_pTimer = new QElapsedTimer();
    g_pTimer->start();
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
}

void Widget::startApp()
{
    const int w = width();
    const int h = height();
    qDebug("w %d h %d ", w, h);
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
        qDebug("error: updates already active");
        return;
    }
    if (!isActiveWindow())
        return;
    ticker.start(kFrameIntervalMs, this);
    updatesActive = true;
    if (g_pGameLoop && (g_pGameLoop->iAppFlags_ & 2))
        g_pGameLoop->showNotify();
    qDebug("startUpdates");
}

void Widget::stopUpdates()
{
    if (!updatesActive) {
        qDebug("error: updates not active");
        return;
    }
    ticker.stop();
    updatesActive = false;
    if (g_pGameLoop && !(g_pGameLoop->iAppFlags_ & 2))
        g_pGameLoop->hideNotify();
    qDebug("stopUpdates");
}

void Widget::timerEvent(QTimerEvent*) { updateApp(); }

void Widget::updateApp()
{
    if (!g_pGameLoop)
        return;
    g_pGameLoop->run();
    update();
}

void Widget::mousePressEvent(QMouseEvent* e)
{
    if (g_pGameLoop)
        g_pGameLoop->pointerPressed(e->x(), e->y());
}

void Widget::mouseReleaseEvent(QMouseEvent* e)
{
    if (g_pGameLoop)
        g_pGameLoop->pointerReleased(e->x(), e->y());
}

void Widget::mouseMoveEvent(QMouseEvent* e)
{
    if (g_pGameLoop)
        g_pGameLoop->pointerDragged(e->x(), e->y());
}

void Widget::keyPressEvent(QKeyEvent* e)
{
    if (g_pGameLoop)
        g_pGameLoop->keyPressed(e->key());
}

void Widget::keyReleaseEvent(QKeyEvent* e)
{
    if (g_pGameLoop)
        g_pGameLoop->keyReleased(e->key());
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

void Widget::resizeEvent(QResizeEvent* e)
{
    if (g_pGameLoop)
        g_pGameLoop->UpdateWindow(e->size().width(), e->size().height());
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

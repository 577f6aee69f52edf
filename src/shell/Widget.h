// The main window: owns the frame timer and forwards every event to the game object.
#pragma once
#include "shell/InputRecorder.h"
#include <QBasicTimer>
#include <QSize>
#include <QWidget>

class GamepadSource;
class MCE;
class ScreenSaverWatch;

class Widget : public QWidget {
    Q_OBJECT
public:
    explicit Widget(QWidget* parent = nullptr);
    ~Widget() override;

    // Before the first widget, once the application object exists: the game draws only its own
    // bitmap fonts, so the application font is named outright, or the first widget would ask the
    // platform for its default font and have fontconfig read all its configuration (about half of
    // all start-up instructions) for text that is never drawn.
    static void useOwnFontsOnly();

    void startApp();
    void startUpdates();
    void stopUpdates();
    bool updatesAreActive() const { return updatesActive; }
    // What reports the display: the handset's mode control and the desktop's screen saver.
    enum class DisplaySource { ModeControl = 1, ScreenSaver = 2 };
    // A source reported the display on or off. Each source keeps its own report, and the display
    // counts as off while any of them last said off: off stops the timer, and on restarts it,
    // while the window is active, once no source says off. While the display is off, activation
    // does not restart it.
    void displaySwitched(DisplaySource source, bool on);
    // The window size the game lays out for, kept whatever the window's size becomes; the
    // logical screen is half of it, and the window's smallest size. Set before startApp.
    void setHandsetSize(QSize size);
    const MCE* displayWatcher() const { return dbus; }
    const ScreenSaverWatch* screenSaverWatcher() const { return screenSaver; }
    // Records what the window hands the game from now on (the recorder stays the caller's);
    // while recording, each frame holds one clock reading.
    void setRecorder(InputRecorder* r) { recorder = r; }
    // The game controllers read once a frame, before the frame runs (the source stays the caller's).
    void setGamepads(GamepadSource* source) { gamepads = source; }
    // A controller's button, and the lines a text page scrolls by (positive: towards its start),
    // as the window hands them to the game; the runner's scripts hand them on the same way.
    void padButton(int button, bool pressed);
    void scrollLines(int lines);

    // 1000 / 16 in integers: a target of 16 frames a second.
    static constexpr int kFrameIntervalMs = 1000 / 16;

public slots:
    void updateApp();

signals:
    // One frame has run and been painted into the screen buffer.
    void frameRan();

protected:
    void timerEvent(QTimerEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    QPoint toHandset(const QPoint& windowPos) const;
    void forwardPointer(InputRecorder::Pointer action, const QPoint& windowPos);

    bool updatesActive = false;
    int displayOffBy = 0; // the DisplaySource bits of the sources whose last report was off
    QBasicTimer ticker;
    MCE* dbus = nullptr;
    ScreenSaverWatch* screenSaver = nullptr;
    QSize handsetSize;
    InputRecorder* recorder = nullptr;
    GamepadSource* gamepads = nullptr;
    // The wheel's turn not yet a whole notch, in Qt's eighths of a degree.
    int wheelRest = 0;
};

// Recorded play: what the window hands the game, frame by frame, written as the runner's input script.
#pragma once
#include <QFile>
#include <QPoint>
#include <QString>

// Pointer positions are those the game receives: the handset's 480 x 800 window, after the
// desktop window's scale (so a replay at the runner's default size lands on the same pixels).
// Keys are the Qt key codes the game's desktop keys receive, after the window has dropped
// auto-repeats (but a text page's scroll keys) and its own F11. Every line is flushed at once, so a
// crash keeps the recording.
class InputRecorder {
public:
    enum Pointer { Press, Move, Release };

    // Starts a new recording; false, with a debug line, when the file cannot be written.
    bool open(const QString& path);
    bool isOpen() const { return file.isOpen(); }
    // The next frame runs at clockMs: written as its "clock" line, and it becomes the frame the
    // events that follow it are due before the next one.
    void frameRuns(long clockMs);
    void pointer(Pointer action, QPoint handsetPos);
    void key(bool pressed, int qtKey);
    // A game controller's button (SDL's number), and the lines the wheel scrolled a text page by.
    void pad(bool pressed, int button);
    void wheel(int lines);
    // The window paused the game (focus or display lost) or showed its pause screen again.
    void hidden();
    void shown();
    // Frames run since the recording started.
    int frames() const { return framesRun; }

private:
    void write(const QString& what);

    QFile file;
    int framesRun = 0;
};

// Plays the real game's window step by step: each click or key is sent until the game's trace or its picture shows its effect.
#pragma once
#include "SimProcess.h"
#include "VirtualDisplay.h"
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

// One line of the game's trace: what a frame ended with.
struct TraceRow {
    int frame = 0, phase = -1, dgState = 0, playerState = 0, level = 0, score = 0, lives = 0, remaining = 0, divers = 0;
    int menu = -1, pos = -1;
    QString line; // as written, for failure messages
};

// Something sent to the window, and the kind of line the window's recording gains once the
// window has handed it to the game ("release", "keyup 32", ...); none when nothing is recorded.
struct WindowAction {
    QString name;
    std::function<void()> send;
    QString handedAs;
};

// What a step waits for; either check may be left out. The picture is only taken once the trace
// shows the effect.
struct Effect {
    std::function<bool(const TraceRow&)> inTrace;
    std::function<bool(const QImage&)> inPicture;
};

inline Effect traceShows(std::function<bool(const TraceRow&)> check) { return {std::move(check), nullptr}; }
inline Effect pictureShows(std::function<bool(const QImage&)> check) { return {nullptr, std::move(check)}; }
inline Effect menuShown(int menu)
{
    return traceShows([menu](const TraceRow& t) { return t.menu == menu; });
}
inline Effect phaseShown(int phase)
{
    return traceShows([phase](const TraceRow& t) { return t.phase == phase; });
}

// The game started with --record and --record-trace in a virtual display, played through xdotool.
class WindowDriver {
public:
    // A loaded two-core machine may run the window's frames late; every step ends once it sees
    // what it waits for.
    static constexpr int kStepLimitMs = 60000;
    // An action the window has not handed on after this long is sent again...
    static constexpr int kUnhandedRetryMs = 3000;
    // ...and so is one the game took without showing its effect after this many frames (a menu
    // item blinks for seven before it acts; the logo ignores taps for several seconds).
    static constexpr int kUnansweredRetryFrames = 20;

    WindowDriver(const VirtualDisplay& display, const QString& recording, const QString& trace)
        : x(display), recordingPath(recording), tracePath(trace)
    {
    }
    void setWindow(const QString& id) { window = id; }
    // What the test keeps doing while a step waits (reading a sound recording, say).
    void setWhileWaiting(std::function<void()> f) { whileWaiting = std::move(f); }

    // The options that make the game write what the driver reads.
    QStringList gameArguments() const { return {"--record", recordingPath, "--record-trace", tracePath}; }

    // The last whole line of the trace; a default row before the first frame.
    TraceRow trace() const
    {
        const QStringList lines = readLines(tracePath);
        for (int i = lines.size() - 1; i >= 1; --i) {
            const QStringList f = lines[i].split('\t');
            if (f.size() != 11)
                continue; // being written
            TraceRow t;
            int* columns[] = {&t.frame,     &t.phase,     &t.dgState, &t.playerState, &t.level, &t.score,
                              &t.lives,     &t.remaining, &t.divers,  &t.menu,        &t.pos};
            for (int c = 0; c < 11; ++c)
                *columns[c] = f[c].toInt();
            t.line = lines[i];
            return t;
        }
        return TraceRow();
    }
    const QString& recordingFile() const { return recordingPath; }
    // The trace without its header.
    QStringList traceLines() const { return readLines(tracePath).mid(1); }

    // The recording's lines of one kind: the words after the frame, whole or the first of them.
    int recorded(const QString& what) const
    {
        int n = 0;
        for (const QString& line : readLines(recordingPath))
            n += !line.startsWith('#') && (line.section(' ', 1) == what || line.section(' ', 1, 1) == what);
        return n;
    }
    QStringList recordedLines() const
    {
        QStringList lines;
        for (const QString& line : readLines(recordingPath))
            if (!line.startsWith('#'))
                lines << line;
        return lines;
    }

    // Sends the action until the effect shows: again when the window did not hand it on, or when
    // the game took it and ran on without the effect. The last picture is kept under build/ as
    // the step's name. A failure names the step and what the trace showed last.
    ::testing::AssertionResult step(const WindowAction& action, const Effect& effect)
    {
        QElapsedTimer clock, sinceSent;
        clock.start();
        int handedBefore = 0, handedAtFrame = -1;
        bool sent = false;
        auto send = [&] {
            handedBefore = action.handedAs.isEmpty() ? 0 : recorded(action.handedAs);
            handedAtFrame = -1;
            if (action.send)
                action.send();
            sent = true;
            sinceSent.start();
        };
        if (action.send)
            send();
        QImage picture;
        TraceRow last;
        while (clock.elapsed() < kStepLimitMs) {
            last = trace();
            const bool traced = !effect.inTrace || effect.inTrace(last);
            if (traced && (effect.inPicture || !window.isEmpty()))
                picture = x.shot(window);
            if (traced && (!effect.inPicture || (!picture.isNull() && effect.inPicture(picture)))) {
                keep(action.name, picture);
                return ::testing::AssertionSuccess();
            }
            if (sent && !action.handedAs.isEmpty()) {
                if (handedAtFrame < 0 && recorded(action.handedAs) > handedBefore)
                    handedAtFrame = last.frame;
                const bool unhanded = handedAtFrame < 0 && sinceSent.elapsed() > kUnhandedRetryMs;
                const bool unanswered = handedAtFrame >= 0 && last.frame - handedAtFrame >= kUnansweredRetryFrames;
                if (unhanded || unanswered)
                    send();
            } else if (sent && sinceSent.elapsed() > kUnhandedRetryMs) {
                send(); // nothing to show it arrived: sent again now and then
            }
            if (whileWaiting)
                whileWaiting();
            QThread::msleep(50);
        }
        if (!window.isEmpty() && picture.isNull())
            picture = x.shot(window);
        keep(action.name, picture);
        return ::testing::AssertionFailure()
               << "step '" << action.name.toStdString() << "' did not take"
               << (handedAtFrame >= 0 ? " (the game took it)" : sent ? " (the window never handed it on)" : "")
               << "; the trace showed last: " << last.line.toStdString();
    }
    // Steps one after the other, each once the one before it showed its effect.
    ::testing::AssertionResult walk(const std::vector<std::pair<WindowAction, Effect>>& steps)
    {
        for (const auto& s : steps)
            if (::testing::AssertionResult r = step(s.first, s.second); !r)
                return r;
        return ::testing::AssertionSuccess();
    }
    // Waits for an effect that comes without an action of the test's.
    ::testing::AssertionResult waitFor(const QString& name, const Effect& effect) { return step({name, nullptr, {}}, effect); }
    // Sends the action and waits until the window has handed it on.
    ::testing::AssertionResult hand(const WindowAction& action) { return step(action, handedOnly(action)); }
    // Waits until the game has run n more frames.
    ::testing::AssertionResult frames(int n, const QString& name = "frames")
    {
        const int until = trace().frame + n;
        return waitFor(name, traceShows([until](const TraceRow& t) { return t.frame >= until; }));
    }

    // Actions: a click at a window point or at a logical point of the picture, a key pressed and
    // released, a mouse button or a key held or let go.
    WindowAction clickAt(const QString& name, const QPoint& at) const
    {
        return {name, [this, at] { x.xdotool(mouseAt(at) << "click" << "1"); }, "release"};
    }
    WindowAction mouse(const QString& name, const QPoint& at, bool down) const
    {
        return {name, [this, at, down] { x.xdotool(mouseAt(at) << (down ? "mousedown" : "mouseup") << "1"); },
                down ? "press" : "release"};
    }
    WindowAction moveTo(const QString& name, const QPoint& at) const
    {
        return {name, [this, at] { x.xdotool(mouseAt(at)); }, "move"};
    }
    WindowAction key(const QString& name, const char* xKey, int qtKey) const
    {
        return {name, [this, xKey] { x.xdotool({"key", xKey}); }, QString("keyup %1").arg(qtKey)};
    }
    WindowAction holdKey(const QString& name, const char* xKey, int qtKey, bool down) const
    {
        return {name, [this, xKey, down] { x.xdotool({down ? "keydown" : "keyup", xKey}); },
                QString(down ? "key %1" : "keyup %1").arg(qtKey)};
    }
    // Another window or this one takes the focus; the game hears of it as the window hides or shows.
    WindowAction focus(const QString& name, const QString& id, bool ours) const
    {
        return {name, [this, id] { x.xdotool({"windowfocus", "--sync", id}); }, ours ? "show" : "hide"};
    }

private:
    Effect handedOnly(const WindowAction& action) const
    {
        const int before = recorded(action.handedAs);
        const QString what = action.handedAs;
        return traceShows([this, before, what](const TraceRow&) { return recorded(what) > before; });
    }
    QStringList mouseAt(const QPoint& at) const
    {
        return {"mousemove", "--window", window, QString::number(at.x()), QString::number(at.y())};
    }
    static void keep(const QString& name, const QImage& picture)
    {
        if (picture.isNull())
            return;
        QDir().mkpath(VYRNOX_SHOT_DIR);
        picture.save(QString(VYRNOX_SHOT_DIR "/%1.png").arg(name));
    }

    const VirtualDisplay& x;
    QString window, recordingPath, tracePath;
    std::function<void()> whileWaiting;
};

// Recorded play: what the window hands the game, frame by frame, written as the runner's input script.
#include "shell/InputRecorder.h"
#include "shell/Log.h"
#include <QDebug>

namespace {
// Turns window events into lines of text: each event method formats its verb and operands, and
// write puts the number of the next frame in front. A recording starts with open; while no file is
// open, write drops its line without a message. The verbs stand in the order of the Pointer enum,
// whose value indexes them.
const char* const kPointerVerbs[] = {"press", "move", "release"};
}

bool InputRecorder::open(const QString& path)
{
    file.setFileName(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        qCDebug(lcVyrnox) << "cannot write the recording" << path << file.errorString();
        return false;
    }
    framesRun = 0;
    file.write("# Vyrnox recorded play: vyrnox-sim --input FILE --frames N replays it, N being the last\n"
               "# clock line's frame. Positions are in the 480x800 window; keys are Qt key codes, pad\n"
               "# buttons SDL's game-controller buttons.\n");
    file.flush();
    return true;
}

void InputRecorder::frameRuns(long clockMs)
{
    // The line is written before the count rises, so the frame carries its own number and later
    // events the following one: the first frame gives "1 clock 16", and a press after it "2 press
    // 100 200".
    write(QString("clock %1").arg(clockMs));
    ++framesRun;
}

void InputRecorder::pointer(Pointer action, QPoint handsetPos)
{
    write(QString("%1 %2 %3").arg(kPointerVerbs[action]).arg(handsetPos.x()).arg(handsetPos.y()));
}

void InputRecorder::key(bool pressed, int qtKey) { write(QString("%1 %2").arg(pressed ? "key" : "keyup").arg(qtKey)); }

void InputRecorder::pad(bool pressed, int button) { write(QString("%1 %2").arg(pressed ? "pad" : "padup").arg(button)); }

void InputRecorder::wheel(int lines) { write(QString("wheel %1").arg(lines)); }

void InputRecorder::hidden() { write("hide"); }

void InputRecorder::shown() { write("show"); }

// Every line is due before the frame that runs next.
void InputRecorder::write(const QString& what)
{
    if (!file.isOpen())
        return;
    const QByteArray line = QString("%1 %2\n").arg(framesRun + 1).arg(what).toUtf8();
    // A short write or failed flush closes the file, so isOpen turns false and later events are
    // dropped while framesRun keeps counting.
    if (file.write(line) != line.size() || !file.flush()) {
        qCDebug(lcVyrnox) << "recording stopped: cannot write" << file.fileName() << file.errorString();
        file.close();
    }
}

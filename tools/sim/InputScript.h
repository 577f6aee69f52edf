// Scripted input for the headless runner: pointer, key, controller and wheel events, clock
// readings and the window's hide and show, each due before one frame.
#pragma once
#include <QString>
#include <vector>

struct ScriptEvent {
    enum Kind { Press, Move, Release, Key, KeyUp, Pad, PadUp, Wheel, Clock, Hide, Show };
    int frame = 0;
    Kind kind = Press;
    int x = 0, y = 0; // window coordinates, for pointer events
    int code = 0;     // Qt key code, SDL game-controller button, or the lines a wheel scrolled
    long ms = 0;      // the frame's clock reading, for Clock
};

// Reads "FRAME press|move|release X Y", "FRAME key|keyup CODE", "FRAME pad|padup BUTTON",
// "FRAME wheel LINES", "FRAME clock MS" and "FRAME hide|show" lines; '#' starts a comment.
// On a malformed line returns false with error naming the line number.
bool parseInputScript(const QString& text, std::vector<ScriptEvent>& events, QString& error);

// Reads the script file at path, plain or gzip-compressed (as the demos keep theirs), into events;
// false with error saying why when it cannot be read, decoded or parsed.
bool readInputScript(const QString& path, std::vector<ScriptEvent>& events, QString& error);

// The script line of one event, as parseInputScript reads it back (without the line's end).
QString scriptEventLine(const ScriptEvent& ev);

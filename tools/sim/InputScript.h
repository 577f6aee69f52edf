// Scripted input for the headless runner: pointer and key events, each due before one frame.
#pragma once
#include <QString>
#include <vector>

struct ScriptEvent {
    enum Kind { Press, Move, Release, Key, KeyUp };
    int frame = 0;
    Kind kind = Press;
    int x = 0, y = 0; // window coordinates, for pointer events
    int code = 0;     // Qt key code, for key events
};

// Reads "FRAME press|move|release X Y" and "FRAME key|keyup CODE" lines; '#' starts a comment.
// On a malformed line returns false with error naming the line number.
bool parseInputScript(const QString& text, std::vector<ScriptEvent>& events, QString& error);

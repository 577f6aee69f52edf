// Scripted input for the headless runner: pointer, key, controller and wheel events, clock
// readings and the window's hide and show, each due before one frame.
#include "InputScript.h"
#include <QStringList>

namespace {
bool toInt(const QString& s, int& out)
{
    bool ok = false;
    out = s.toInt(&ok, 0);
    return ok;
}

bool toClock(const QString& s, long& out)
{
    bool ok = false;
    out = s.toLong(&ok, 10);
    return ok && out >= 0;
}
}

bool parseInputScript(const QString& text, std::vector<ScriptEvent>& events, QString& error)
{
    const QStringList lines = text.split('\n');
    for (int n = 0; n < lines.size(); ++n) {
        QString line = lines[n];
        const int hash = line.indexOf('#');
        if (hash >= 0)
            line.truncate(hash);
        const QStringList words = line.simplified().split(' ', Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        ScriptEvent ev;
        bool ok = words.size() >= 2 && toInt(words[0], ev.frame) && ev.frame >= 0;
        const QString& verb = ok ? words[1] : QString();
        if (ok && (verb == "press" || verb == "move" || verb == "release")) {
            ev.kind = verb == "press" ? ScriptEvent::Press : verb == "move" ? ScriptEvent::Move : ScriptEvent::Release;
            ok = words.size() == 4 && toInt(words[2], ev.x) && toInt(words[3], ev.y);
        } else if (ok && (verb == "key" || verb == "keyup" || verb == "pad" || verb == "padup" || verb == "wheel")) {
            ev.kind = verb == "key"     ? ScriptEvent::Key
                      : verb == "keyup" ? ScriptEvent::KeyUp
                      : verb == "pad"   ? ScriptEvent::Pad
                      : verb == "padup" ? ScriptEvent::PadUp
                                        : ScriptEvent::Wheel;
            ok = words.size() == 3 && toInt(words[2], ev.code);
        } else if (ok && verb == "clock") {
            ev.kind = ScriptEvent::Clock;
            ok = words.size() == 3 && toClock(words[2], ev.ms);
        } else if (ok && (verb == "hide" || verb == "show")) {
            ev.kind = verb == "hide" ? ScriptEvent::Hide : ScriptEvent::Show;
            ok = words.size() == 2;
        } else {
            ok = false;
        }
        if (!ok) {
            error = QString("input script line %1: expected 'FRAME press|move|release X Y', "
                            "'FRAME key|keyup CODE', 'FRAME pad|padup BUTTON', 'FRAME wheel LINES', "
                            "'FRAME clock MS' or 'FRAME hide|show', got '%2'")
                        .arg(n + 1)
                        .arg(lines[n].trimmed());
            return false;
        }
        events.push_back(ev);
    }
    return true;
}

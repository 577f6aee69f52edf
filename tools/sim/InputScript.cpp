// Scripted input for the headless runner: pointer, key, controller and wheel events, clock
// readings and the window's hide and show, each due before one frame.
#include "InputScript.h"
#include "resources/GZip.h"
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <iterator>

namespace {
// The verb of each kind of event, in the order of ScriptEvent::Kind.
const char* const kVerbs[] = {"press", "move", "release", "key", "keyup", "pad", "padup", "wheel", "clock", "hide", "show"};
// parseInputScript casts a verb's index to a Kind and scriptEventLine indexes the table by kind,
// so both lists must keep the same order. The assertion compares only the counts, and only while
// Show stays the last Kind: a swapped pair of verbs would still compile.
static_assert(std::size(kVerbs) == ScriptEvent::Show + 1, "a verb for every kind of event");

bool toInt(const QString& s, int& out)
{
    bool ok = false;
    // Base 0 follows the C prefixes: "0x10" reads as 16 and "010" as 8, while "10" stays ten.
    out = s.toInt(&ok, 0);
    return ok;
}

bool toClock(const QString& s, long& out)
{
    bool ok = false;
    // Base 10 is fixed here, so "010" is ten milliseconds, unlike in toInt. A negative reading is
    // refused.
    out = s.toLong(&ok, 10);
    return ok && out >= 0;
}

// The words after the verb, read into ev; false when they do not fit its kind.
bool readArguments(const QStringList& words, ScriptEvent& ev)
{
    switch (ev.kind) {
    case ScriptEvent::Press:
    case ScriptEvent::Move:
    case ScriptEvent::Release:
        // The count includes the frame and the verb, so an extra word at the end fails the line
        // just as a missing one does.
        return words.size() == 4 && toInt(words[2], ev.x) && toInt(words[3], ev.y);
    case ScriptEvent::Key:
    case ScriptEvent::KeyUp:
    case ScriptEvent::Pad:
    case ScriptEvent::PadUp:
    case ScriptEvent::Wheel:
        return words.size() == 3 && toInt(words[2], ev.code);
    case ScriptEvent::Clock:
        return words.size() == 3 && toClock(words[2], ev.ms);
    case ScriptEvent::Hide:
    case ScriptEvent::Show:
        return words.size() == 2;
    }
    return false;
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
        // simplified() also turns tabs and the carriage return of a CRLF file into plain spaces
        // and trims the ends.
        const QStringList words = line.simplified().split(' ', Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        ScriptEvent ev;
        // The size test comes first because words[0] and words[1] are read only behind it.
        bool ok = words.size() >= 2 && toInt(words[0], ev.frame) && ev.frame >= 0;
        const auto verb = ok ? std::find(std::begin(kVerbs), std::end(kVerbs), words[1]) : std::end(kVerbs);
        ok = verb != std::end(kVerbs);
        if (ok) {
            // For "5 release 10 20" the verb is found at index 2, which is ScriptEvent::Release.
            ev.kind = static_cast<ScriptEvent::Kind>(verb - std::begin(kVerbs));
            ok = readArguments(words, ev);
        }
        if (!ok) {
            error = QString("input script line %1: expected 'FRAME press|move|release X Y', "
                            "'FRAME key|keyup CODE', 'FRAME pad|padup BUTTON', 'FRAME wheel LINES', "
                            "'FRAME clock MS' or 'FRAME hide|show', got '%2'")
                        .arg(n + 1)
                        .arg(lines[n].trimmed());
            return false;
        }
        // Events are appended to what the caller passed in, and those read before a malformed line
        // stay there when parsing fails.
        events.push_back(ev);
    }
    return true;
}

bool readInputScript(const QString& path, std::vector<ScriptEvent>& events, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = "cannot read input script '" + path + "'";
        return false;
    }
    QByteArray bytes = file.readAll();
    const bool compressed = bytes.size() >= 2 && uint8(bytes[0]) == 0x1f && uint8(bytes[1]) == 0x8b;
    if (compressed) {
        const int size = GZip::getDecompressedLen(bytes.constData(), bytes.size());
        // A negative size gives an empty buffer here and is refused below before anything is
        // decompressed.
        QByteArray text(size > 0 ? size : 0, '\0');
        unsigned int decoded = text.size();
        if (size < 0 || !GZip().decompress(text.data(), &decoded, bytes.constData(), bytes.size()) ||
            decoded != unsigned(size)) {
            error = "input script '" + path + "' is a damaged gzip file";
            return false;
        }
        bytes = text;
    }
    if (!parseInputScript(QString::fromUtf8(bytes), events, error))
        return false;
    // The runner takes events from the front and stops at the first later frame, so they must be
    // in frame order. The sort is stable so that a press and a release written for the same frame
    // keep their order.
    std::stable_sort(events.begin(), events.end(), [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    return true;
}

QString scriptEventLine(const ScriptEvent& ev)
{
    // Numbers are written in decimal without leading zeros, so toInt's base 0 reads back the same
    // value.
    QString line = QString("%1 %2").arg(ev.frame).arg(kVerbs[ev.kind]);
    switch (ev.kind) {
    case ScriptEvent::Press:
    case ScriptEvent::Move:
    case ScriptEvent::Release:
        return line + QString(" %1 %2").arg(ev.x).arg(ev.y);
    case ScriptEvent::Key:
    case ScriptEvent::KeyUp:
    case ScriptEvent::Pad:
    case ScriptEvent::PadUp:
    case ScriptEvent::Wheel:
        return line + QString(" %1").arg(ev.code);
    case ScriptEvent::Clock:
        return line + QString(" %1").arg(ev.ms);
    case ScriptEvent::Hide:
    case ScriptEvent::Show:
        break;
    }
    return line;
}

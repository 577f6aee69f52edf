// The text package (txts0.bar): the language list and one string pack per language, compiled from the UTF-8 sources under assets/texts/.
#include "menus/MenuIds.h"
#include "text/FontIds.h"
#include "text/TextIds.h"
#include "Assetc.h"
#include "CharacterLibrary.h"
#include <QFile>
#include <QTextCodec>
#include <QVector>
#include <algorithm>
#include <sstream>

namespace {

// The pack's shape, which the game's text module relies on.
constexpr int kTextCount = TXT_STRING_COUNT;         // ids 0..103 in every pack
constexpr int kEmptyText = TXT_EMPTY;                // the empty label of soft keys without one
constexpr int kGameNameText = TXT_GAME_NAME;         // special word 0 expands to it, so it may hold none itself
constexpr int kMaxSpecialTexts = TXT_SPECIAL_TEXT_SLOTS; // the size of the game's special-text list
constexpr int kSpecialWords = SPECIAL_WORD_COUNT;    // special words 0..11
constexpr int kLanguages = LANGUAGE_COUNT;           // elements 1..5 of the package, one per language id
constexpr uint8_t kLineBreak = FNT_CODE_LINE_BREAK;
constexpr uint8_t kWordMarker = FNT_CODE_SKIP;
constexpr int kMaxStringBytes = 32767;   // a signed 16-bit length
constexpr int kMaxNameBytes = 127;       // each byte of a name's length is read as a signed byte

// A source file as lines of code points, with its path for errors.
struct SourceFile {
    std::string path;
    std::vector<QVector<uint>> lines;
};

bool readSource(const std::string& path, SourceFile& out)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return sourceError(path, 0, "cannot read the file");
    out.path = path;
    QTextCodec* utf8 = QTextCodec::codecForName("UTF-8");
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        QTextCodec::ConverterState state;
        const QString text = utf8->toUnicode(lines[i].constData(), lines[i].size(), &state);
        if (state.invalidChars > 0 || state.remainingChars > 0)
            return sourceError(path, i + 1, "not valid UTF-8");
        QVector<uint> codes = text.toUcs4();
        // Trailing spaces (and the carriage return of a CRLF file) are not part of the text.
        while (!codes.isEmpty() && (codes.back() == ' ' || codes.back() == '\r'))
            codes.removeLast();
        out.lines.push_back(codes);
    }
    // The newline that ends the last line does not start another one.
    if (!out.lines.empty() && out.lines.back().isEmpty())
        out.lines.pop_back();
    return true;
}

bool isComment(const QVector<uint>& line) { return !line.isEmpty() && line[0] == '#'; }

// The number written with one to three ASCII digits in line[from, to), or -1.
int numberIn(const QVector<uint>& line, int from, int to)
{
    if (to - from < 1 || to - from > 3)
        return -1;
    int value = 0;
    for (int i = from; i < to; ++i) {
        if (line[i] < '0' || line[i] > '9')
            return -1;
        value = 10 * value + static_cast<int>(line[i] - '0');
    }
    return value;
}

std::string utf8Of(const QVector<uint>& codes)
{
    return QString::fromUcs4(codes.constData(), codes.size()).toStdString();
}

struct Language {
    int id;
    std::string name; // UTF-8
    std::string sourceFile;
    int line;
};

// Lines "id name file" in list order; '#' lines are comments.
bool readLanguages(const std::string& path, const CharacterLibrary& library, std::vector<Language>& languages)
{
    SourceFile source;
    if (!readSource(path, source))
        return false;
    for (size_t i = 0; i < source.lines.size(); ++i) {
        const int line = static_cast<int>(i) + 1;
        if (source.lines[i].isEmpty() || isComment(source.lines[i]))
            continue;
        std::istringstream words(utf8Of(source.lines[i]));
        Language language{-1, "", "", line};
        std::string id, extra;
        words >> id >> language.name >> language.sourceFile;
        if (language.sourceFile.empty() || (words >> extra))
            return sourceError(path, line, "expected a language id, its name and its source file");
        if (id.size() != 1 || id[0] < '0' || id[0] >= '0' + kLanguages)
            return sourceError(path, line, "language id '" + id + "' is not one of 0 to 4");
        language.id = id[0] - '0';
        for (const Language& other : languages)
            if (other.id == language.id)
                return sourceError(path, line,
                                   "language " + id + " listed before at line " + std::to_string(other.line));
        if (language.name.size() > kMaxNameBytes)
            return sourceError(path, line, "the name is longer than 127 bytes");
        for (uint code : QString::fromStdString(language.name).toUcs4())
            if (glyphIndexOf(library.codes, code) < 0)
                return sourceError(path, line, "character " + describeCode(code) + " is not in the character library");
        languages.push_back(language);
    }
    if (static_cast<int>(languages.size()) != kLanguages)
        return sourceError(path, 0, "the text package holds the five languages 0 to 4, each once");
    return true;
}

// The language list: L, the highest id M, then each entry as its id, a big-endian name length and the name.
Bytes encodeLanguageList(const std::vector<Language>& languages)
{
    Bytes out{static_cast<uint8_t>(languages.size()), 0};
    for (const Language& language : languages) {
        out[1] = std::max<uint8_t>(out[1], static_cast<uint8_t>(language.id));
        out.push_back(static_cast<uint8_t>(language.id));
        putBe16(out, static_cast<uint32_t>(language.name.size()));
        out.insert(out.end(), language.name.begin(), language.name.end());
    }
    return out;
}

// One text of a pack as it is read: its header line, its lines and where each came from.
struct Text {
    int headerLine = 0; // 0: not given
    std::vector<QVector<uint>> lines;
    std::vector<int> lineNumbers;
};

// Converts one source line of text `id` into font-coded bytes; `hasWords` tells whether it held a special word.
bool encodeLine(const SourceFile& source, int lineNumber, int id, const QVector<uint>& line, const CharacterLibrary& library,
                Bytes& out, bool& hasWords)
{
    for (int i = 0; i < line.size(); ++i) {
        const uint code = line[i];
        if (code == '{') {
            const int close = line.indexOf('}', i);
            const int word = close < 0 ? -1 : numberIn(line, i + 1, close);
            if (word < 0 || word >= kSpecialWords)
                return sourceError(source.path, lineNumber,
                                   "text " + std::to_string(id) + ": '{' starts a special word {0} to {11} only");
            out.push_back(kWordMarker);
            out.push_back(static_cast<uint8_t>(word));
            hasWords = true;
            i = close;
            continue;
        }
        const int glyph = glyphIndexOf(library.codes, code);
        if (glyph < 0)
            return sourceError(source.path, lineNumber,
                               "text " + std::to_string(id) + ": character " + describeCode(code) +
                                   " is not in the character library");
        out.push_back(static_cast<uint8_t>(glyph));
    }
    return true;
}

// Sorts the source's lines into texts by their "@id" headers.
bool collectTexts(const SourceFile& source, std::vector<Text>& texts)
{
    texts.assign(kTextCount, Text());
    int current = -1;
    for (size_t i = 0; i < source.lines.size(); ++i) {
        const int lineNumber = static_cast<int>(i) + 1;
        const QVector<uint>& line = source.lines[i];
        if (isComment(line))
            continue;
        if (!line.isEmpty() && line[0] == '@') {
            const int id = numberIn(line, 1, line.size());
            if (id < 0 || id >= kTextCount)
                return sourceError(source.path, lineNumber, "expected '@' and a text id 0 to 103 alone on the line");
            if (texts[id].headerLine)
                return sourceError(source.path, lineNumber,
                                   "text " + std::to_string(id) + " defined before at line " +
                                       std::to_string(texts[id].headerLine));
            texts[id].headerLine = lineNumber;
            current = id;
            continue;
        }
        if (current < 0) {
            if (!line.isEmpty())
                return sourceError(source.path, lineNumber, "text before the first '@id' line");
            continue;
        }
        texts[current].lines.push_back(line);
        texts[current].lineNumbers.push_back(lineNumber);
    }
    for (int id = 0; id < kTextCount; ++id)
        if (!texts[id].headerLine)
            return sourceError(source.path, static_cast<int>(source.lines.size()),
                               "end of file: text " + std::to_string(id) + " is missing (every id 0 to 103 once)");
    return true;
}

// A string pack: offset 0, first id 0, the count, then each text as a signed 16-bit big-endian length
// and its font-coded bytes (lines joined by the line-break code, special words as marker and number).
bool buildStringPack(const std::string& path, const CharacterLibrary& library, Bytes& out)
{
    SourceFile source;
    std::vector<Text> texts;
    if (!readSource(path, source) || !collectTexts(source, texts))
        return false;
    out = {0, 0, 0, 0, 0, static_cast<uint8_t>(kTextCount)};
    int textsWithWords = 0;
    for (int id = 0; id < kTextCount; ++id) {
        Text& text = texts[id];
        while (!text.lines.empty() && text.lines.back().isEmpty()) {
            text.lines.pop_back();
            text.lineNumbers.pop_back();
        }
        if (id == kEmptyText && !text.lines.empty())
            return sourceError(path, text.headerLine, "text 91 must be empty");
        if (id != kEmptyText && text.lines.empty())
            return sourceError(path, text.headerLine, "text " + std::to_string(id) + " is empty");
        Bytes coded;
        bool hasWords = false;
        for (size_t k = 0; k < text.lines.size(); ++k) {
            if (k > 0)
                coded.push_back(kLineBreak);
            if (!encodeLine(source, text.lineNumbers[k], id, text.lines[k], library, coded, hasWords))
                return false;
        }
        if (hasWords && id == kGameNameText)
            return sourceError(path, text.headerLine, "text 6, the game's name, may hold no special word");
        if (hasWords && ++textsWithWords > kMaxSpecialTexts)
            return sourceError(path, text.headerLine,
                               "text " + std::to_string(id) + " is the 11th text with special words (at most 10)");
        if (coded.size() > kMaxStringBytes)
            return sourceError(path, text.headerLine, "text " + std::to_string(id) + " is longer than 32767 bytes");
        putBe16(out, static_cast<uint32_t>(coded.size()));
        out.insert(out.end(), coded.begin(), coded.end());
    }
    return true;
}

bool buildTextPack(const std::string& assetsDir, std::vector<Bytes>& elements)
{
    CharacterLibrary library;
    std::vector<Language> languages;
    const std::string textsDir = assetsDir + "/texts/";
    if (!readCharacterLibrary(assetsDir, library) ||
        !readLanguages(textsDir + "languages.txt", library, languages))
        return false;
    elements.assign(1 + kLanguages, Bytes());
    elements[0] = encodeLanguageList(languages);
    for (const Language& language : languages)
        if (!buildStringPack(textsDir + language.sourceFile, library, elements[1 + language.id]))
            return false;
    return true;
}

const bool registered = registerPackBuilder({"txts0.bar", buildTextPack, nullptr});

} // namespace

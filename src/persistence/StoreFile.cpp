// The settings store's file: record 0's keys read from Qt's INI layout and written back in it, every other line left unread.
#include "persistence/StoreFile.h"
#include "persistence/SettingsRecord.h"
#include <QByteArray>
#include <QIODevice>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <vector>

namespace {

// QSettings numbers the entries of an array from 1 and counts them in its size; the store keeps
// record 0 alone, so its entry is 1 and so is the size.
constexpr int kRecordEntry = kSettingsRecordId + 1;
constexpr const char* kArraySizeKey = "size";
// A record's 1000 bytes take at most four characters each in the file ("\xNN"): a larger file is
// none of ours, and is not read into memory at all.
constexpr int kMaxStoreFileBytes = 64 * 1024;
const QByteArray kUtf8ByteOrderMark = "\xEF\xBB\xBF";
const QString kByteArrayOpen = QStringLiteral("@ByteArray(");
const QChar kByteArrayClose = QLatin1Char(')');
constexpr int kHexBase = 16;
constexpr int kOctalBase = 8;

// The keys the reader takes, and the values the store writes under them.
enum class ValueKind { Number, Bytes };
struct StoreKey {
    QString key; // as QSettings names it, groups joined by '/'
    ValueKind kind;
    qlonglong low, high; // the numbers of a store that is not damaged
};

const std::vector<StoreKey>& storeKeys()
{
    static const std::vector<StoreKey> keys = [] {
        const QString entry = QStringLiteral("%1/%2/").arg(kSaveArray).arg(kRecordEntry);
        return std::vector<StoreKey>{
            {entry + kDataKey, ValueKind::Bytes, 0, 0},
            {entry + kDataLengthKey, ValueKind::Number, 0, kSettingsRecordSize},
            {QStringLiteral("%1/%2").arg(kSaveArray, kArraySizeKey), ValueKind::Number, kRecordEntry, kRecordEntry},
        };
    }();
    return keys;
}

const StoreKey* storeKey(const QString& key)
{
    const std::vector<StoreKey>& keys = storeKeys();
    const auto found = std::find_if(keys.begin(), keys.end(), [&](const StoreKey& k) { return k.key == key; });
    return found == keys.end() ? nullptr : &*found;
}

// Backslash escapes of Qt's INI values: the character after the backslash, the one it stands for.
// The last two are read but never written.
constexpr char kNamedEscapes[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'}, {'r', '\r'}, {'t', '\t'},
                                     {'v', '\v'}, {'"', '"'},  {'\\', '\\'}, {'?', '?'},  {'\'', '\''}};
constexpr int kWrittenEscapes = 9;

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isLineBreak(char c) { return c == '\n' || c == '\r'; }

// The value of a digit in a base of up to 16, or -1.
int digitValue(char c, int base)
{
    static const QByteArray kDigits = "0123456789abcdef";
    const int v = kDigits.indexOf(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return v < base ? v : -1;
}

// One line of Qt's INI layout: its text runs from `start` to `end`; `equals` is its first '='
// outside quotes, or -1.
struct IniLine {
    int start = 0, end = 0, equals = -1;
};

// The lines of a file as Qt's INI reader splits it: a line ends at a line break or a ';' outside
// quotes; a backslash keeps the character after it (a line break too) in the line; blank lines and
// lines that open with ';' (comments) are passed over.
class IniLines {
public:
    explicit IniLines(const QByteArray& text)
        : text_(text), pos_(text.startsWith(kUtf8ByteOrderMark) ? kUtf8ByteOrderMark.size() : 0)
    {
    }
    bool next(IniLine& line)
    {
        const int size = text_.size();
        int i = skipSpace(pos_);
        line = IniLine{i, i, -1};
        bool inQuotes = false;
        for (; i < size; ++i) {
            const char c = text_[i];
            if (c == '=' && !inQuotes && line.equals < 0) {
                line.equals = i;
            } else if (isLineBreak(c) && !inQuotes) {
                break;
            } else if (c == '\\' && i + 1 < size) {
                ++i;
                if (i + 1 < size && isLineBreak(text_[i]) && isLineBreak(text_[i + 1]) && text_[i] != text_[i + 1])
                    ++i;
            } else if (c == '"') {
                inQuotes = !inQuotes;
            } else if (c == ';' && i == line.start) {
                while (i < size && !isLineBreak(text_[i]))
                    ++i;
                line.start = skipSpace(i);
                i = line.start - 1;
            } else if (c == ';' && !inQuotes) {
                break;
            }
        }
        pos_ = line.end = std::min(i, size);
        return line.end > line.start;
    }

private:
    int skipSpace(int i) const
    {
        while (i < text_.size() && (isBlank(text_[i]) || isLineBreak(text_[i])))
            ++i;
        return i;
    }
    const QByteArray& text_;
    int pos_;
};

int skipBlanks(const QByteArray& text, int i, int to)
{
    while (i < to && isBlank(text[i]))
        ++i;
    return i;
}

// The escape after a backslash at `i - 1`, added to `out` as Qt's reader takes it: a named one,
// "\x" with any number of hex digits, or a backslash and any number of octal digits, kept to 16
// bits as QChar keeps them; a backslash before a line break continues the line, before anything
// else it is dropped with that character. Returns the position after the escape.
int appendEscape(const QByteArray& text, int i, int to, QString& out)
{
    if (i >= to)
        return i;
    const char c = text[i++];
    for (const auto& named : kNamedEscapes)
        if (c == named[0]) {
            out += QLatin1Char(named[1]);
            return i;
        }
    const int base = c == 'x' ? kHexBase : digitValue(c, kOctalBase) >= 0 ? kOctalBase : 0;
    if (base == kHexBase && (i >= to || digitValue(text[i], kHexBase) < 0))
        return i;
    if (base != 0) {
        uint32_t code = base == kOctalBase ? static_cast<uint32_t>(digitValue(c, kOctalBase)) : 0;
        for (int d; i < to && (d = digitValue(text[i], base)) >= 0; ++i)
            code = code * base + static_cast<uint32_t>(d);
        out += QChar(static_cast<ushort>(code));
    } else if (isLineBreak(c) && i < to && isLineBreak(text[i]) && text[i] != c) {
        ++i;
    }
    return i;
}

// A value as Qt's INI reader unescapes it, between `from` and `to`. Quotes group, and with them
// the value keeps its blanks; an unquoted ',' would make it a list, which no key of the store holds.
struct IniValue {
    QString text;
    bool isList = false;
};

IniValue iniValue(const QByteArray& text, int from, int to)
{
    IniValue value;
    bool inQuotes = false, quoted = false;
    int kept = 0; // unquoted trailing blanks are dropped, but none that an escape or quote gave
    for (int i = skipBlanks(text, from, to); i < to;) {
        const char c = text[i];
        if (c == '\\') {
            i = appendEscape(text, i + 1, to, value.text);
            kept = value.text.size();
        } else if (c == '"') {
            quoted = true;
            inQuotes = !inQuotes;
            i = inQuotes ? i + 1 : skipBlanks(text, i + 1, to);
            kept = value.text.size();
        } else if (c == ',' && !inQuotes) {
            value.isList = true;
            return value;
        } else {
            value.text += QLatin1Char(c);
            ++i;
        }
    }
    while (!quoted && value.text.size() > kept && (value.text.endsWith(' ') || value.text.endsWith('\t')))
        value.text.chop(1);
    return value;
}

// A key or section name in the file: Qt's '\' for the group separator '/'. The store's names are
// plain words and numbers; a name spelled with Qt's %-escapes is none of them.
QString iniName(const QByteArray& text)
{
    return QString::fromLatin1(text).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// A value of the key's kind, or an invalid one. `whole` is cleared for a value that was kept only
// in part or that the store never writes.
QVariant storeValue(const StoreKey& key, const QString& text, bool& whole)
{
    if (key.kind == ValueKind::Number) {
        bool isNumber = false;
        const qlonglong n = text.toLongLong(&isNumber);
        if (!isNumber)
            return {};
        whole = n >= key.low && n <= key.high;
        return n;
    }
    if (!text.startsWith(kByteArrayOpen))
        return {};
    // A file cut short inside the data keeps the bytes written before the cut.
    const bool closed = text.size() > kByteArrayOpen.size() && text.endsWith(kByteArrayClose);
    const QString bytes = text.mid(kByteArrayOpen.size(), closed ? text.size() - kByteArrayOpen.size() - 1 : -1);
    whole = closed && std::all_of(bytes.begin(), bytes.end(), [](QChar c) { return c.unicode() <= 0xFF; });
    return bytes.toLatin1();
}

void takeValue(StoreFileContents& contents, const QString& key, const IniValue& value)
{
    const StoreKey* known = storeKey(key);
    bool whole = true;
    const QVariant v = known && !value.isList ? storeValue(*known, value.text, whole) : QVariant();
    if (!v.isValid() || !whole || contents.values.contains(key))
        contents.intact = false;
    if (v.isValid())
        contents.values.insert(key, v);
}

// The key prefix of a section header line: "" for General, "name/" for any other.
// (Qt's store looks a key with groups up in the section of its groups only, never in General.)
QString sectionPrefix(const QByteArray& text, const IniLine& line, bool& intact)
{
    const int close = text.indexOf(']', line.start);
    const bool closed = close >= 0 && close < line.end;
    if (!closed)
        intact = false;
    const QByteArray name = text.mid(line.start + 1, (closed ? close : line.end) - line.start - 1).trimmed();
    return name.compare("general", Qt::CaseInsensitive) == 0 ? QString() : iniName(name) + QLatin1Char('/');
}

StoreFileContents readStoreText(const QByteArray& text)
{
    StoreFileContents contents;
    QString prefix;
    IniLines lines(text);
    for (IniLine line; lines.next(line);) {
        if (text[line.start] == '[') {
            prefix = sectionPrefix(text, line, contents.intact);
        } else if (line.equals < 0 || prefix.isEmpty()) {
            contents.intact = false;
        } else {
            int keyEnd = line.equals;
            while (keyEnd > line.start && isBlank(text[keyEnd - 1]))
                --keyEnd;
            takeValue(contents, prefix + iniName(text.mid(line.start, keyEnd - line.start)),
                      iniValue(text, line.equals + 1, line.end));
        }
    }
    // A file cut at the end of a line lacks the keys after the cut.
    if (!contents.values.isEmpty() && contents.values.size() != static_cast<int>(storeKeys().size()))
        contents.intact = false;
    return contents;
}

// Qt's INI escaping of a value as Latin-1 text: control and non-ASCII characters as "\x" escapes,
// and a hex digit after one escaped too so that it does not join it; the whole quoted when it holds
// ';', ',' or '=' or starts or ends with a space.
QByteArray iniEscaped(const QByteArray& text)
{
    QByteArray out;
    bool quote = false, hexEscapeOpen = false;
    for (const char c : text) {
        const uchar u = static_cast<uchar>(c);
        quote = quote || c == ';' || c == ',' || c == '=';
        if (hexEscapeOpen && digitValue(c, kHexBase) >= 0) {
            out += "\\x" + QByteArray::number(u, kHexBase);
            continue;
        }
        const auto named = std::find_if(std::begin(kNamedEscapes), std::begin(kNamedEscapes) + kWrittenEscapes,
                                        [&](const char(&e)[2]) { return e[1] == c; });
        hexEscapeOpen = false;
        if (c == '\0') {
            out += "\\0";
            hexEscapeOpen = true;
        } else if (named != std::begin(kNamedEscapes) + kWrittenEscapes) {
            out += '\\';
            out += (*named)[0];
        } else if (u <= 0x1F || u >= 0x7F) {
            out += "\\x" + QByteArray::number(u, kHexBase);
            hexEscapeOpen = true;
        } else {
            out += c;
        }
    }
    if (quote || out.startsWith(' ') || out.endsWith(' '))
        out = '"' + out + '"';
    return out;
}

bool readStoreDevice(QIODevice& device, QSettings::SettingsMap& map)
{
    map = readStoreFile(device).values;
    // What could be read is used: refused, QSettings would drop it all. The store reports damage.
    return true;
}

bool writeStoreDevice(QIODevice& device, const QSettings::SettingsMap& map)
{
    const QByteArray text = writeStoreFile(map);
    return device.write(text) == text.size();
}

} // namespace

StoreFileContents readStoreFile(QIODevice& device)
{
    const QByteArray text = device.read(kMaxStoreFileBytes + 1);
    if (text.size() > kMaxStoreFileBytes)
        return {{}, false};
    return readStoreText(text);
}

QByteArray writeStoreFile(const QSettings::SettingsMap& values)
{
    // Qt writes a group's keys in their order, each under its group's header: the store's keys
    // all belong to the one array.
    const QString prefix = QString::fromLatin1(kSaveArray) + QLatin1Char('/');
    QByteArray lines;
    for (auto v = values.begin(); v != values.end(); ++v) {
        const StoreKey* known = storeKey(v.key());
        if (!known)
            continue;
        const QByteArray text = known->kind == ValueKind::Number
                                    ? QByteArray::number(v.value().toLongLong())
                                    : kByteArrayOpen.toLatin1() + v.value().toByteArray() + ')';
        lines += v.key().mid(prefix.size()).replace(QLatin1Char('/'), QLatin1Char('\\')).toLatin1() + '=' +
                 iniEscaped(text) + '\n';
    }
    return lines.isEmpty() ? lines : '[' + QByteArray(kSaveArray) + "]\n" + lines;
}

QSettings::Format storeFormat()
{
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("conf"), readStoreDevice, writeStoreDevice, Qt::CaseSensitive);
    return format;
}

// The text package: the shipped language list and string packs decode back to their UTF-8 sources, and bad sources are refused with file and line.
#include "resources/InputStream.h"
#include "resources/ResourceManager.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

typedef std::vector<byte> Element;

constexpr int kTexts = 104;

// One entry of the list: id picks the package element 1 + id and source names the file under
// texts/. The position in kLanguages is the list order, so Spanish, listed third, is still element
// 5.
struct Listed {
    int id;
    const char* name;
    const char* source;
};
// The language list in its order, as the options menu steps through it.
const Listed kLanguages[] = {
    {0, "ENGLISH", "en.txt"}, {1, "FRANCAIS", "fr.txt"}, {4, "ESPAÑOL", "es.txt"},
    {2, "ITALIANO", "it.txt"}, {3, "DEUTSCH", "de.txt"},
};

std::string readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

void writeText(const QString& path, const std::string& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(text.data(), static_cast<qint64>(text.size()));
}

// Splits at '\n' without an extra empty line after a final one: "A\n\nB\n" gives "A", "", "B". The
// line numbers from lineNumber() depend on this.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// Runs the compiler for the text package only; its messages in errors.
bool compileTexts(const QString& assetsDir, const QString& outDir, std::string& errors)
{
    QProcess tool;
    tool.start(VYRNOX_ASSETC, {"--assets", assetsDir, "--out", outDir, "--only", "txts0.bar"});
    // Also false when the tool does not start or runs longer than 60 seconds; errors then keeps
    // what it held before.
    if (!tool.waitForFinished(60000))
        return false;
    errors = tool.readAllStandardError().toStdString();
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// The six elements of the package, read by the game's own pack reader.
std::vector<Element> readElements(const QString& outDir)
{
    // resBase is static state, so the old path is put back before returning and later tests still
    // find their packages.
    const QString savedBase = InputStream::resBase;
    InputStream::resBase = outDir;
    ResourceManager rm;
    rm.resManagerInit("txts", 6, aryPACKAGE_TEXTS);
    std::vector<Element> elements;
    for (int i = 0; i < 6; ++i) {
        int length = 0;
        std::unique_ptr<byte[]> data(rm.resManagerRead(i, &length));
        // An element that cannot be read becomes an empty one, so the result has six entries and
        // indexing stays in range; the size checks in the tests then report it.
        elements.push_back(data ? Element(data.get(), data.get() + length) : Element());
    }
    rm.resManagerClose();
    InputStream::resBase = savedBase;
    return elements;
}

// The character library's code points in glyph order, read straight from its source.
std::vector<uint> libraryCodes()
{
    std::vector<uint> codes;
    // Only lines starting with "U+" count, and the position among them is the glyph index; stoul
    // reads the hexadecimal digits and stops at the first other character, so "U+00ED" gives 237.
    for (const std::string& line : linesOf(readText(VYRNOX_ASSETS "/fonts/charset.txt")))
        if (line.compare(0, 2, "U+") == 0)
            codes.push_back(static_cast<uint>(std::stoul(line.substr(2), nullptr, 16)));
    return codes;
}

// The texts of a source as the format defines them: lines after "@id" up to the next header,
// '#' lines left out, trailing spaces and trailing empty lines dropped, joined with "\n".
std::map<int, std::string> sourceTexts(const std::string& source)
{
    std::map<int, std::vector<std::string>> lines;
    // -1 means no header seen yet; lines before the first "@id" belong to no text and are dropped.
    int current = -1;
    for (std::string line : linesOf(source)) {
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        if (!line.empty() && line[0] == '#')
            continue;
        // Indexing the map creates the entry even when no lines follow, so the empty text 91 still
        // counts among the 104.
        if (!line.empty() && line[0] == '@')
            lines[current = std::stoi(line.substr(1))];
        else if (current >= 0)
            lines[current].push_back(line);
    }
    std::map<int, std::string> texts;
    for (auto& entry : lines) {
        while (!entry.second.empty() && entry.second.back().empty())
            entry.second.pop_back();
        std::string text;
        for (size_t i = 0; i < entry.second.size(); ++i)
            text += (i ? "\n" : "") + entry.second[i];
        texts[entry.first] = text;
    }
    return texts;
}

// A font-coded string back in UTF-8: glyphs through the library, 254 as "\n", a marker as "{N}".
std::string decode(const byte* s, int length, const std::vector<uint>& codes)
{
    QString text;
    for (int i = 0; i < length; ++i) {
        // 254 and 255 are tested before the library because they are codes, not glyph indices. A
        // marker also takes the byte after it, so 255, 9 becomes "{9}"; a byte that fits nothing
        // gives a visible note that makes the comparison fail.
        if (s[i] == 254)
            text += '\n';
        else if (s[i] == 255 && i + 1 < length)
            text += QString("{%1}").arg(s[++i]);
        else if (s[i] < codes.size())
            text += QString::fromUcs4(&codes[s[i]], 1);
        else
            text += QString("<bad glyph %1>").arg(s[i]);
    }
    return text.toStdString();
}

// The caller must make sure that at + 1 is in range. The value is signed as 16 bits: 0x01 0x2C is
// 300, while a high byte of 0x80 or more gives a negative length, which the pack test rejects.
int big16(const Element& e, size_t at) { return static_cast<int16_t>((e[at] << 8) | e[at + 1]); }

// Compiles and reads the shipped texts once for the whole suite; the tests share the elements
// through the static pointers and only read them.
class ShippedTexts : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        out = new QTemporaryDir;
        std::string errors;
        const bool built = compileTexts(VYRNOX_ASSETS, out->path(), errors);
        EXPECT_TRUE(built) << errors;
        // After a failed build six empty elements stand in, so each test stops at its own size
        // check instead of indexing past the end.
        elements = new std::vector<Element>(built ? readElements(out->path()) : std::vector<Element>(6));
    }
    static void TearDownTestSuite()
    {
        delete elements;
        delete out;
    }
    static QTemporaryDir* out;
    static std::vector<Element>* elements;
};
QTemporaryDir* ShippedTexts::out = nullptr;
std::vector<Element>* ShippedTexts::elements = nullptr;

TEST_F(ShippedTexts, LanguageListNamesTheFiveLanguagesInListOrder)
{
    const Element& list = (*elements)[0];
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(list[0], 5);
    EXPECT_EQ(list[1], 4); // the highest id: the game's name table gets five entries
    size_t at = 2;
    for (const Listed& language : kLanguages) {
        // An entry is id, two length bytes and the name, so three bytes must be there before the
        // length is read, and the name's bytes before it is compared.
        ASSERT_LE(at + 3, list.size()) << language.name;
        EXPECT_EQ(list[at], language.id) << language.name;
        const int length = big16(list, at + 1);
        ASSERT_LE(at + 3 + length, list.size()) << language.name;
        EXPECT_EQ(std::string(list.begin() + at + 3, list.begin() + at + 3 + length), language.name);
        at += 3 + length;
    }
    EXPECT_EQ(at, list.size());
    // 2 header bytes, 5 * 3 bytes of id and length, and names of 7 + 8 + 8 + 8 + 7 = 38 bytes;
    // "ESPAÑOL" has 8 because 'Ñ' takes two bytes in UTF-8.
    EXPECT_EQ(list.size(), 55u);
}

// Labels drawn on one line (menu items, titles, messages, score-panel and result labels).
const int kOneLineLabels[] = {15, 16, 18, 19, 21, 23, 24, 25, 31, 34, 35, 40, 41, 42, 43, 44, 45, 46, 47,
                              48, 63, 64, 65, 66, 67, 69, 70, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82,
                              83, 84, 85, 86, 87, 88, 89, 90, 97, 98, 99, 100, 101};

TEST_F(ShippedTexts, EveryPackHoldsItsSourceTextsCompleteAndWithinTheLimits)
{
    const std::vector<uint> codes = libraryCodes();
    ASSERT_GT(codes.size(), 100u);
    for (const Listed& language : kLanguages) {
        SCOPED_TRACE(language.source);
        const Element& pack = (*elements)[1 + language.id];
        ASSERT_GE(pack.size(), 6u);
        EXPECT_EQ(big16(pack, 0), 0);     // the pack section follows at once
        EXPECT_EQ(big16(pack, 2), 0);     // first id
        ASSERT_EQ(big16(pack, 4), kTexts);
        const std::map<int, std::string> source =
            sourceTexts(readText(QString(VYRNOX_ASSETS "/texts/") + language.source));
        ASSERT_EQ(source.size(), static_cast<size_t>(kTexts));
        // Strings start after three 16-bit fields; each is a 16-bit length and that many bytes, so
        // at is checked before each read and must land on the end of the pack.
        size_t at = 6;
        int withWords = 0;
        for (int id = 0; id < kTexts; ++id) {
            ASSERT_LE(at + 2, pack.size()) << "text " << id;
            const int length = big16(pack, at);
            ASSERT_GE(length, 0) << "text " << id;
            ASSERT_LE(at + 2 + length, pack.size()) << "text " << id;
            const byte* s = pack.data() + at + 2;
            EXPECT_EQ(decode(s, length, codes), source.at(id)) << "text " << id;
            EXPECT_EQ(length == 0, id == 91) << "text " << id << ": only text 91 is empty";
            bool hasWords = false;
            // The byte after a marker is visited too, but it has to be 0 or 9 and so is not taken
            // for another marker.
            for (int i = 0; i < length; ++i)
                if (s[i] == 255) {
                    hasWords = true;
                    // Words other than the name and the version are empty, so they would vanish.
                    EXPECT_TRUE(i + 1 < length && (s[i + 1] == 0 || s[i + 1] == 9)) << "text " << id;
                }
            withWords += hasWords;
            EXPECT_FALSE(hasWords && id == 6) << "the game's name holds no special word";
            at += 2 + length;
        }
        EXPECT_EQ(at, pack.size());
        EXPECT_LE(withWords, 10);
        for (int id : kOneLineLabels) {
            const std::string& text = source.at(id);
            EXPECT_EQ(text.find('\n'), std::string::npos) << "text " << id << " is drawn on one line";
            // Counted in UTF-16 units after decoding, so 'Ñ' counts once although it has two
            // bytes; a marker such as "{9}" counts as three.
            EXPECT_LE(QString::fromStdString(text).size(), 20) << "text " << id << " \"" << text << "\" is too long";
        }
    }
}

// A small source set: every text "T" but the empty text 91, in each of the five packs.
typedef std::map<int, std::vector<std::string>> Texts;

Texts fixtureTexts()
{
    Texts texts;
    for (int id = 0; id < kTexts; ++id)
        texts[id] = id == 91 ? std::vector<std::string>() : std::vector<std::string>{"T"};
    return texts;
}

std::string packSource(const Texts& texts, const std::string& appended)
{
    std::string source;
    for (const auto& entry : texts) {
        source += "@" + std::to_string(entry.first) + "\n";
        for (const std::string& line : entry.second)
            source += line + "\n";
    }
    return source + appended;
}

// The number of the n-th line that reads `line` (from 1), or of the last line when `line` is empty.
int lineNumber(const std::string& source, const std::string& line, int n = 1)
{
    const std::vector<std::string> lines = linesOf(source);
    if (line.empty())
        return static_cast<int>(lines.size());
    // n goes down only on a matching line, so it counts occurrences. Without a match the result is
    // -1, which is no line number, and the search for the expected message fails.
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == line && --n == 0)
            return static_cast<int>(i) + 1;
    return -1;
}

struct BadSource {
    const char* what;
    std::function<void(Texts&)> change;
    const char* appended;
    const char* line;  // the line the error names, found in the source; "" for the last one
    int occurrence;
    // A function of the source, because the duplicate message quotes a line number that depends on
    // the text built for the case.
    std::function<std::string(const std::string& source)> reason;
};

TEST(TextCompiler, RefusesBadSourcesNamingFileAndLine)
{
    auto fixed = [](const char* reason) { return [reason](const std::string&) { return std::string(reason); }; };
    const BadSource cases[] = {
        {"missing character", [](Texts& t) { t[3] = {"PRICE: 5 €"}; }, "", "PRICE: 5 €", 1,
         fixed("text 3: character '€' (U+20AC) is not in the character library")},
        {"missing id", [](Texts& t) { t.erase(5); }, "", "", 1, fixed("end of file: text 5 is missing")},
        {"duplicate id", [](Texts&) {}, "@7\nAGAIN\n", "@7", 2,
         [](const std::string& s) { return "text 7 defined before at line " + std::to_string(lineNumber(s, "@7")); }},
        {"text 91 not empty", [](Texts& t) { t[91] = {"X"}; }, "", "@91", 1, fixed("text 91 must be empty")},
        {"empty text", [](Texts& t) { t[12] = {"", ""}; }, "", "@12", 1, fixed("text 12 is empty")},
        {"special word in the name", [](Texts& t) { t[6] = {"{0}"}; }, "", "@6", 1,
         fixed("text 6, the game's name, may hold no special word")},
        {"eleven texts with special words",
         [](Texts& t) {
             // Ids 20 to 30 are eleven texts; the first ten are within the limit, so the error
             // names the header of text 30.
             for (int id = 20; id <= 30; ++id)
                 t[id] = {"V {9}"};
         },
         "", "@30", 1, fixed("text 30 is the 11th text with special words (at most 10)")},
        {"special word out of range", [](Texts& t) { t[4] = {"A {12}"}; }, "", "A {12}", 1,
         fixed("text 4: '{' starts a special word {0} to {11} only")},
        {"brace without a word", [](Texts& t) { t[4] = {"A {B}"}; }, "", "A {B}", 1,
         fixed("text 4: '{' starts a special word {0} to {11} only")},
        {"bad header", [](Texts&) {}, "@104\n", "@104", 1, fixed("expected '@' and a text id 0 to 103 alone on the line")},
    };
    for (const BadSource& bad : cases) {
        SCOPED_TRACE(bad.what);
        QTemporaryDir dir;
        ASSERT_TRUE(QDir(dir.path()).mkpath("fonts") && QDir(dir.path()).mkpath("texts"));
        ASSERT_TRUE(QFile::copy(VYRNOX_ASSETS "/fonts/charset.txt", dir.path() + "/fonts/charset.txt"));
        ASSERT_TRUE(QFile::copy(VYRNOX_ASSETS "/texts/languages.txt", dir.path() + "/texts/languages.txt"));
        for (const Listed& language : kLanguages)
            writeText(dir.path() + "/texts/" + language.source, packSource(fixtureTexts(), ""));
        std::string errors;
        // The unchanged set has to build first, so that a refusal below points to en.txt, the one
        // file rewritten after this.
        ASSERT_TRUE(compileTexts(dir.path(), dir.path() + "/out", errors)) << "the fixture itself builds: " << errors;

        Texts texts = fixtureTexts();
        bad.change(texts);
        const std::string source = packSource(texts, bad.appended);
        writeText(dir.path() + "/texts/en.txt", source);
        EXPECT_FALSE(compileTexts(dir.path(), dir.path() + "/out", errors));
        const std::string expected = "/texts/en.txt:" + std::to_string(lineNumber(source, bad.line, bad.occurrence)) +
                                     ": " + bad.reason(source);
        // A false result could also be a timeout, so the message has to match too. It is looked
        // for as a part of the output, since the temporary folder's path comes before it.
        EXPECT_NE(errors.find(expected), std::string::npos) << "expected \"" << expected << "\", got: " << errors;
    }
}

} // namespace

// The font package as vyrnox-assetc builds it from assets/fonts, read back field by field, and the compiler's refusals of bad sources.
#include "graphics/ImageExt.h"
#include "resources/InputStream.h"
#include "resources/ResourceManager.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Raw element contents. Multi-byte numbers differ by place: the package's length table and the
// picture size are little-endian, while the library and the descriptor header are big-endian, so
// each reader below assembles its own numbers.
typedef std::vector<uint8_t> Bytes;

// Element 0 is the character library. Font f then has its descriptor at 1 + 2 * f and its picture
// at 2 + 2 * f, so three fonts end at element 6 and make seven in all. Changing the number of
// fonts means changing both constants.
constexpr int kElements = 7;
constexpr int kFonts = 3;

// Runs the compiler on an assets folder; its messages in errors.
bool compileFonts(const QString& assets, const QString& out, std::string& errors)
{
    // If the compiler cannot be started or runs past a minute, the function returns before errors
    // is written, so a failure with an empty message points at the process rather than at the
    // sources.
    QProcess assetc;
    assetc.start(VYRNOX_ASSETC, {"--assets", assets, "--out", out, "--only", "fn0.bar"});
    if (!assetc.waitForFinished(60000))
        return false;
    errors = assetc.readAllStandardError().toStdString();
    // The exit status is tested first because the exit code means nothing after a crash.
    return assetc.exitStatus() == QProcess::NormalExit && assetc.exitCode() == 0;
}

// The elements as the game's resource reader returns them, and the file's length table checked:
// seven lengths and the elements behind them, nothing more.
bool readFontPackage(const QString& dir, std::vector<Bytes>& elements)
{
    QFile file(dir + "/fn0.bar");
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray pack = file.readAll();
    // The sum starts with the 28 bytes of the table itself. The size test inside the loop
    // condition keeps a shorter file from being indexed; total then stays at 28, which cannot
    // equal the file's size, and the package is refused.
    long long total = 4 * kElements;
    for (int i = 0; i < kElements && pack.size() >= 4 * kElements; ++i)
        total += static_cast<uint8_t>(pack[4 * i]) | static_cast<uint8_t>(pack[4 * i + 1]) << 8
                 | static_cast<uint8_t>(pack[4 * i + 2]) << 16 | static_cast<uint8_t>(pack[4 * i + 3]) << 24;
    if (total != pack.size())
        return false;
    // resBase is static and shared with every other user of InputStream, so it is put back before
    // returning. That is why the loop below leaves with break on a failed read instead of
    // returning.
    const QString savedBase = InputStream::resBase;
    InputStream::resBase = dir;
    ResourceManager rm;
    rm.resManagerInit("fn", kElements, aryPACKAGE_FONTS);
    for (int i = 0; i < kElements; ++i) {
        int length = 0;
        // The array is owned here and freed at the end of each pass, so the bytes have to be
        // copied into elements before that.
        std::unique_ptr<byte[]> data(rm.resManagerRead(i, &length));
        if (!data)
            break;
        elements.emplace_back(data.get(), data.get() + length);
    }
    rm.resManagerClose();
    InputStream::resBase = savedBase;
    // Elements are appended without clearing the vector first. The caller has to pass an empty
    // one, or a good package would fail this count.
    return elements.size() == static_cast<size_t>(kElements);
}

// One record of either kind. A plain glyph fills x and y, its place in the font's picture; a
// special one fills component, dx and dy, and has no pixels of its own. The fields of the other
// kind stay 0, so special has to be checked before they are used.
struct GlyphRecord {
    bool special = false;
    int width = 0, height = 0, base = 0, x = 0, y = 0;
    int component[2] = {0, 0}, dx[2] = {0, 0}, dy[2] = {0, 0};
};

// Filled in two steps: readDescriptor sets the metrics and the glyph map, readPicture the palettes
// and the picture's size. The flags start at -1, a value two unsigned bytes cannot give, so a
// descriptor that was never read does not pass for one with flags 0.
struct Font {
    int height = 0, baseline = 0, space = 0, spacing = 0, flags = -1;
    std::map<int, GlyphRecord> glyphs;
    // The picture element.
    int palettes = 0, colours = 0, width = 0, pictureHeight = 0;
    std::vector<std::vector<uint32_t>> rgb; // 0xRRGGBB per palette entry
};

// Reads a byte as signed, as offsets and bases need: 0xFE becomes -2, which moves a component two
// pixels left or up.
int s8(uint8_t v) { return static_cast<int8_t>(v); }

// Walks a "FAC" descriptor record by record; it must end exactly at its last record.
::testing::AssertionResult readDescriptor(const Bytes& d, Font& font)
{
    // The header is 13 bytes: three of magic, four single-byte metrics, then three 16-bit numbers
    // with the high byte first. The size is tested before the magic so that an empty element is
    // not indexed.
    if (d.size() < 13 || d[0] != 'F' || d[1] != 'A' || d[2] != 'C')
        return ::testing::AssertionFailure() << "no FAC header";
    font.height = s8(d[3]);
    font.baseline = s8(d[4]);
    font.space = d[5];
    font.spacing = d[6];
    const size_t plain = d[7] << 8 | d[8], special = d[9] << 8 | d[10];
    font.flags = d[11] << 8 | d[12];
    // This exact size test is what lets the loop below read without bounds checks. With 15 plain
    // records and 1 special one the descriptor must have 13 + 90 + 10 = 113 bytes; one more or one
    // fewer is refused.
    if (d.size() != 13 + 6 * plain + 10 * special)
        return ::testing::AssertionFailure() << d.size() << " bytes for " << plain << " plain and " << special
                                             << " special records";
    size_t at = 13;
    for (size_t i = 0; i < plain + special; ++i) {
        GlyphRecord r;
        const int g = d[at];
        // Records carry no kind of their own. All plain ones come first, so the index alone
        // decides, and with it whether the step is 6 or 10 bytes. A wrong plain count would shift
        // every record after it.
        r.special = i >= plain;
        r.width = d[at + 1];
        r.height = d[at + 2];
        if (!r.special) {
            r.x = d[at + 3];
            r.y = d[at + 4];
            r.base = s8(d[at + 5]);
            at += 6;
        } else {
            r.base = s8(d[at + 3]);
            // The two components are triples of glyph, dx and dy at offsets 4 to 6 and 7 to 9 of
            // the record.
            for (int k = 0; k < 2; ++k) {
                r.component[k] = d[at + 4 + 3 * k];
                r.dx[k] = s8(d[at + 5 + 3 * k]);
                r.dy[k] = s8(d[at + 6 + 3 * k]);
            }
            at += 10;
        }
        // emplace keeps an existing entry and reports false, so a repeated glyph is an error here
        // instead of silently losing one of its records.
        if (!font.glyphs.emplace(g, r).second)
            return ::testing::AssertionFailure() << "glyph " << g << " has two records";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult readPicture(const Bytes& p, Font& font)
{
    // Bits 4 and 5 of the first byte must read 0x20, and the low four bits count the palettes:
    // 0x24 is a picture with four.
    if (p.size() < 2 || (p[0] & 0x30) != 0x20)
        return ::testing::AssertionFailure() << "not a raw-palette picture";
    font.palettes = p[0] & 0x0F;
    // A byte cannot hold 256, so 0 stands for it. This also keeps the division by colours below
    // from ever dividing by zero.
    font.colours = p[1] == 0 ? 256 : p[1];
    const size_t palette = 4 * static_cast<size_t>(font.palettes) * font.colours;
    // The 6 covers the two header bytes and the four bytes of width and height behind the
    // palettes, which are read next.
    if (p.size() < 6 + palette)
        return ::testing::AssertionFailure() << "short palettes";
    font.rgb.assign(static_cast<size_t>(font.palettes), {});
    // Entries take four bytes in the order blue, green, red and one that is ignored here. The
    // palettes lie one after another, so e / colours gives the palette: with 2 colours, entries 4
    // and 5 belong to palette 2.
    for (size_t e = 0; e < palette / 4; ++e)
        font.rgb[e / font.colours].push_back(p[2 + 4 * e + 2] << 16 | p[2 + 4 * e + 1] << 8 | p[2 + 4 * e]);
    font.width = p[2 + palette] | p[3 + palette] << 8;
    font.pictureHeight = p[4 + palette] | p[5 + palette] << 8;
    // One byte per pixel has to follow the size, with no padding and nothing after it.
    if (p.size() != 6 + palette + static_cast<size_t>(font.width) * font.pictureHeight)
        return ::testing::AssertionFailure() << p.size() << " bytes for a " << font.width << " x " << font.pictureHeight
                                             << " picture";
    return ::testing::AssertionSuccess();
}

// The library as the source lists it: the U+XXXX of every line that is not a comment.
std::vector<uint32_t> charsetCodes()
{
    std::vector<uint32_t> codes;
    // A file that cannot be opened gives an empty list, which the library test catches through its
    // fixed count.
    QFile file(QString(VYRNOX_ASSETS) + "/fonts/charset.txt");
    if (!file.open(QIODevice::ReadOnly))
        return codes;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("U+"))
            codes.push_back(line.mid(2, line.indexOf(' ') - 2).toUInt(nullptr, 16));
    return codes;
}

// The shipped package, compiled once for all tests.
class ShippedFonts {
public:
    // The static is built on the first call, so the compiler runs once however many tests ask.
    // Everything handed out is const, since the tests share it.
    static const ShippedFonts& get()
    {
        static ShippedFonts fonts;
        return fonts;
    }
    std::vector<Bytes> elements;
    std::vector<uint32_t> library;
    std::string errors;

private:
    // The temporary folder vanishes when the constructor ends, so the whole package is read into
    // memory here. On failure the elements stay incomplete and SetUp reports the compiler's
    // messages. The library loop starts at 2 to skip the count in front of the code points.
    ShippedFonts()
    {
        QTemporaryDir dir;
        if (compileFonts(VYRNOX_ASSETS, dir.path(), errors) && readFontPackage(dir.path(), elements))
            for (size_t i = 2; i + 1 < elements[0].size(); i += 2)
                library.push_back(static_cast<uint32_t>(elements[0][i] << 8 | elements[0][i + 1]));
    }
};

// Gives each test its own decoded copy of the three fonts. The asserts in SetUp keep a test body
// from running on a package that is missing elements or cannot be decoded.
class ShippedFontPackage : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ShippedFonts& shipped = ShippedFonts::get();
        ASSERT_EQ(shipped.elements.size(), static_cast<size_t>(kElements)) << shipped.errors;
        for (int f = 0; f < kFonts; ++f) {
            ASSERT_TRUE(readDescriptor(shipped.elements[1 + 2 * f], fonts[f])) << "font " << f;
            ASSERT_TRUE(readPicture(shipped.elements[2 + 2 * f], fonts[f])) << "font " << f;
        }
    }
    const std::vector<uint32_t>& library() const { return ShippedFonts::get().library; }
    // A glyph's number is its position in the library. The result is -1 for a code the library
    // lacks, and has to be checked before it is used as a key.
    int glyphOf(uint32_t code) const
    {
        for (size_t g = 0; g < library().size(); ++g)
            if (library()[g] == code)
                return static_cast<int>(g);
        return -1;
    }
    // Not const, because the tests look glyphs up with operator[]. That inserts an empty record
    // for a missing key, so presence has to be tested with count beforehand, or the check has to
    // fail on zeros.
    Font fonts[kFonts];
};

TEST_F(ShippedFontPackage, LibraryIsTheCharsetWithItsCount)
{
    const Bytes& element = ShippedFonts::get().elements[0];
    const std::vector<uint32_t> expected = charsetCodes();
    // The count is fixed on purpose: a charset that grows, shrinks or fails to open stops here.
    // For 147 characters the element holds 2 + 294 = 296 bytes.
    ASSERT_EQ(expected.size(), 147u);
    ASSERT_EQ(element.size(), 2 + 2 * expected.size());
    EXPECT_EQ(element[0] << 8 | element[1], static_cast<int>(expected.size()));
    EXPECT_EQ(library(), expected);
}

TEST_F(ShippedFontPackage, EveryRecordNamesALibraryGlyphAndLiesInsideItsPicture)
{
    const int n = static_cast<int>(library().size());
    for (int f = 0; f < kFonts; ++f) {
        const Font& font = fonts[f];
        EXPECT_EQ(font.flags, 0) << "font " << f;
        EXPECT_EQ(font.spacing, 1) << "font " << f;
        int negative = 0;
        for (const auto& entry : font.glyphs) {
            const GlyphRecord& r = entry.second;
            const std::string where = "font " + std::to_string(f) + ", glyph " + std::to_string(entry.first);
            EXPECT_LT(entry.first, n) << where;
            // The game keeps glyph widths in signed bytes, so 127 is the largest that fits; its
            // loader refuses wider glyphs.
            EXPECT_LE(r.width, 127) << where;
            EXPECT_LE(r.height, 127) << where;
            if (!r.special) {
                EXPECT_LE(r.x + r.width, font.width) << where;
                EXPECT_LE(r.y + r.height, font.pictureHeight) << where;
                continue;
            }
            negative += r.dx[1] < 0;
            for (int k = 0; k < 2; ++k) {
                // Components must themselves be drawn glyphs of the same font. A special glyph
                // made of another special one is ruled out, so composing goes only one level deep.
                const auto c = font.glyphs.find(r.component[k]);
                ASSERT_NE(c, font.glyphs.end()) << where << ", component " << k;
                EXPECT_FALSE(c->second.special) << where << ", component " << k;
                EXPECT_GT(c->second.height, 0) << where << ", component " << k;
            }
            // The drawn components stay inside the record's box (a negative second offset moves the first).
            const int x0 = r.dx[1] < 0 ? -r.dx[1] : r.dx[0], x1 = r.dx[1] < 0 ? 0 : r.dx[1];
            const GlyphRecord& a = font.glyphs.at(r.component[0]);
            const GlyphRecord& b = font.glyphs.at(r.component[1]);
            EXPECT_GE(x0, 0) << where;
            EXPECT_LE(x0 + a.width, r.width) << where;
            EXPECT_LE(x1 + b.width, r.width) << where;
            // base counts the rows above the baseline, and a negative dy raises a component. With
            // base 4 and dy -2 it reaches 4 + 2 = 6 rows up, and the record's own base must be at
            // least that.
            EXPECT_LE(a.base - r.dy[0], r.base) << where;
            EXPECT_LE(b.base - r.dy[1], r.base) << where;
            // The same test below the baseline. A component of height 5 and base 4 raised by 2
            // gives -2 - 4 + 5 = -1, so it ends above the baseline and asks for no room below it.
            EXPECT_LE(r.dy[1] - b.base + b.height, r.height - r.base) << where;
        }
        // Font 2 is left out because it holds only digits and so has nothing composed.
        if (f < 2) {
            EXPECT_GT(negative, 0) << "font " << f << " has no accent placed left of its base";
        }
    }
}

TEST_F(ShippedFontPackage, FontsHaveTheirMetricsInksAndCharacters)
{
    struct Expected {
        int height, space, palettes;
    };
    const Expected expected[kFonts] = {{14, 7, 4}, {21, 6, 1}, {14, 7, 1}};
    for (int f = 0; f < kFonts; ++f) {
        EXPECT_EQ(fonts[f].height, expected[f].height) << "font " << f;
        EXPECT_EQ(fonts[f].space, expected[f].space) << "font " << f;
        EXPECT_EQ(fonts[f].palettes, expected[f].palettes) << "font " << f;
        EXPECT_GT(fonts[f].baseline, 0) << "font " << f;
        EXPECT_LT(fonts[f].baseline, fonts[f].height) << "font " << f;
    }
    // Every glyph of the text font, accents and descenders included, lies inside its line.
    for (const auto& entry : fonts[0].glyphs) {
        EXPECT_LE(entry.second.base, fonts[0].baseline) << "glyph " << entry.first;
        // Together with the test above this splits the line at the baseline: the rows above it fit
        // the baseline distance and the rows below fit the rest, so text on neighbouring lines
        // cannot overlap.
        EXPECT_LE(entry.second.height - entry.second.base, fonts[0].height - fonts[0].baseline) << "glyph " << entry.first;
    }
    // The HUD and menus pick inks 0 to 3 by number: white, red, green-cyan, yellow.
    const std::vector<std::vector<uint32_t>> inks = {
        {0xFF00FF, 0xFFFFFF}, {0xFF00FF, 0xFF0000}, {0xFF00FF, 0x00FFDE}, {0xFF00FF, 0xFFFF00}};
    // Compared whole, so the order of the palettes counts as much as their colours, and an extra
    // palette or colour fails too.
    EXPECT_EQ(fonts[0].rgb, inks);
    EXPECT_GE(fonts[1].colours, 3);
    EXPECT_EQ(fonts[1].rgb[0][0], 0xFF00FFu);

    // Fonts 0 and 1 hold every character of the library, the spaces as wide as their space.
    for (int f = 0; f < 2; ++f) {
        for (int g = 0; g < static_cast<int>(library().size()); ++g)
            EXPECT_TRUE(fonts[f].glyphs.count(g)) << "font " << f << " has no record for glyph " << g;
        // A missing record would be inserted here with width 0, which fails as well, since the
        // spaces of these fonts are 7 and 6.
        for (int g : {0, 1})
            EXPECT_EQ(fonts[f].glyphs[g].width, fonts[f].space) << "font " << f;
        // Accented letters are composed; the accents of the dotless i start left of it.
        for (uint ucs : QString::fromUtf8("ÀÂÄÇÉÈÊËÎÏÔÖÙÛÜŸÑÁÍÓÚÌÒàâäçéèêëîïôöùûüÿñáíóúìòi").toUcs4()) {
            const int g = glyphOf(ucs);
            // An assert, so that -1 never becomes a key of the glyph map.
            ASSERT_GE(g, 0) << ucs;
            EXPECT_TRUE(fonts[f].glyphs[g].special) << "font " << f << ", U+" << std::hex << ucs;
        }
        for (uint ucs : QString::fromUtf8("íìîï").toUcs4())
            EXPECT_LT(fonts[f].glyphs[glyphOf(ucs)].dx[1], 0) << "font " << f << ", U+" << std::hex << ucs;
    }
    // Font 2 holds the ten digits and nothing else.
    ASSERT_EQ(fonts[2].glyphs.size(), 10u);
    // Digits are glyphs 3 to 12 because the library starts with the two spaces and the hyphen.
    // count comes first in the condition so that a missing digit is not inserted by the lookup
    // after it.
    for (int g = 3; g <= 12; ++g)
        EXPECT_TRUE(fonts[2].glyphs.count(g) && !fonts[2].glyphs[g].special) << "digit glyph " << g;
}

// Checks the test's own picture decoder against the game's: both must agree on the palettes and
// the width, so an error in readPicture cannot hide one in the package.
TEST_F(ShippedFontPackage, GamePictureReaderLoadsEveryFontPicture)
{
    for (int f = 0; f < kFonts; ++f) {
        const Bytes& p = ShippedFonts::get().elements[2 + 2 * f];
        ImageExt image;
        ASSERT_NE(image.loadImage(p.data(), 0, static_cast<int>(p.size()), false), nullptr) << "font " << f;
        EXPECT_EQ(image.m_nPalettes, fonts[f].palettes);
        EXPECT_EQ(image.m_nWidth, fonts[f].width);
    }
}

// A small library and fonts that compile; each case breaks one thing.
const char* const kFixtureCharset = "U+0020\nU+00A0\nU+002D\nU+0030\nU+0031\nU+0032\nU+0033\nU+0034\nU+0035\n"
                                    "U+0036\nU+0037\nU+0038\nU+0039\nU+0045  E\nU+00C9  E acute\nU+00B4  acute\n";

// Makes a solid block with an empty first and last row: height 5 and width 3 give one row of dots,
// three of ### and one of dots. Each row is indented by two spaces, as in the hand-drawn grids.
std::string fixtureGlyph(const std::string& name, int height, int width)
{
    std::string text = "glyph " + name + "\n";
    for (int y = 0; y < height; ++y)
        text += "  " + std::string(static_cast<size_t>(width), y == 0 || y == height - 1 ? '.' : '#') + "\n";
    return text;
}

// Builds the text of font 0 with 13 drawn glyphs and one composition, which together with the two
// spaces cover the 16 characters of the fixture charset.
std::string fixtureTextFont(int height = 5, int width = 3)
{
    std::string text = "font 0\nheight " + std::to_string(height) + "\nbaseline " + std::to_string(height - 1)
                       + "\nspace 3\nspacing 1\ninks ffffff ff0000\n";
    for (const char* name : {"-", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9"})
        text += fixtureGlyph(name, height, width);
    // The hand-drawn E and acute have five rows of three pixels, so they suit only the default
    // size; any other height gets blocks instead.
    if (height == 5) {
        text += "glyph E\n  ###\n  #..\n  ##.\n  #..\n  ###\n";
        text += "glyph acute\n  .#.\n  #..\n  ...\n  ...\n  ...\n";
    } else {
        text += fixtureGlyph("E", height, width) + fixtureGlyph("acute", height, width);
    }
    return text + "compose É = E + acute 1 -2\n";
}

// Each test gets its own assets folder, with the output in a subfolder of it. Tests write the
// sources through writeFixture, then call compile and look at the package or the messages.
class FontCompiler : public ::testing::Test {
protected:
    void write(const std::string& name, const std::string& text)
    {
        QFile file(dir.path() + "/fonts/" + QString::fromStdString(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), static_cast<qint64>(text.size()));
    }
    // May be called again within a test: the folder may already exist, and each file is replaced.
    // The title and digit fonts are derived from text.fnt, so a single edited text covers all
    // three.
    void writeFixture(const std::string& textFont, const std::string& charset = kFixtureCharset)
    {
        ASSERT_TRUE(QDir(dir.path()).mkpath("fonts"));
        write("charset.txt", charset);
        write("text.fnt", textFont);
        write("title.fnt", "font 1\nfrom text.fnt\ntall\nbands ffff00 4 cd7e00\nshadow 254928\noutline 000000\n"
                           "space 2\n");
        write("digits.fnt", "font 2\nfrom text.fnt\nonly 0123456789\ninks 00bd00\n");
    }
    bool compile(std::string& errors) { return compileFonts(dir.path(), dir.path() + "/out", errors); }
    QTemporaryDir dir;
};

TEST_F(FontCompiler, FixtureCompilesToSevenElements)
{
    writeFixture(fixtureTextFont());
    std::string errors;
    ASSERT_TRUE(compile(errors)) << errors;
    std::vector<Bytes> elements;
    ASSERT_TRUE(readFontPackage(dir.path() + "/out", elements));
    Font text, title;
    ASSERT_TRUE(readDescriptor(elements[1], text));
    ASSERT_TRUE(readDescriptor(elements[3], title));
    // Eleven signs and digits, E, the acute, É and the two spaces.
    EXPECT_EQ(text.glyphs.size(), 16u);
    EXPECT_EQ(title.height, 7); // 5 rows, the odd ones doubled
    EXPECT_EQ(title.glyphs[13].width, 6); // the E's 3 columns, its outline on both sides and its shadow
    Font titlePicture;
    ASSERT_TRUE(readPicture(elements[4], titlePicture));
    // The entries are the fixed first colour, the outline, the shadow and then the two bands,
    // which is not the order of the statements in title.fnt.
    EXPECT_EQ(titlePicture.rgb, (std::vector<std::vector<uint32_t>>{{0xFF00FF, 0x000000, 0x254928, 0xFFFF00, 0xCD7E00}}));
    const GlyphRecord& composed = text.glyphs[14];
    ASSERT_TRUE(composed.special);
    // Positions in the fixture charset: the spaces are 0 and 1, the hyphen 2, the digits 3 to 12,
    // then E 13, É 14 and the acute 15.
    EXPECT_EQ(composed.component[0], 13);
    EXPECT_EQ(composed.component[1], 15);
    EXPECT_EQ(composed.dx[1], 1);
    EXPECT_EQ(composed.dy[1], -2);
    EXPECT_EQ(composed.height, 7); // the acute two rows above the E
}

TEST_F(FontCompiler, BadSourcesAreRefusedWithFileAndLine)
{
    struct Case {
        const char* what;
        std::function<std::string(std::string)> edit; // of text.fnt
        const char* file;
        const char* lineOf; // text whose line the message names, in the edited file
        const char* reason;
    };
    // Replaces the first match only. The inner lambda copies both strings because it is stored in
    // the case table and outlives this call. A text that does not occur makes replace throw, so a
    // case cannot quietly test the unedited fixture.
    const auto replace = [](const std::string& from, const std::string& to) {
        return [from, to](std::string text) { return text.replace(text.find(from), from.size(), to); };
    };
    const Case cases[] = {
        {"ragged row", replace("  #..\n  ##.", "  #..\n  ##.."), "text.fnt", "  ##..\n", "pixels wide"},
        {"short grid", replace("  #..\n  ##.\n", "  ##.\n"), "text.fnt", "glyph E\n", "has 4 rows"},
        {"stray pixel", replace("  ##.\n", "  #o.\n"), "text.fnt", "  #o.\n", "grid row holds only"},
        {"missing base glyph", replace("glyph E\n  ###\n  #..\n  ##.\n  #..\n  ###\n", ""), "text.fnt", "compose",
         "base 'E' (U+0045) is not a drawn glyph"},
        {"library character without a glyph", replace("compose É = E + acute 1 -2\n", ""), "charset.txt",
         "U+00C9", "has neither a glyph nor a composition"},
        {"glyph outside the library", [](std::string text) { return text + fixtureGlyph("Z", 5, 3); }, "text.fnt",
         "glyph Z", "not in the character library"},
        {"unknown statement", replace("spacing 1", "spacin 1"), "text.fnt", "spacin", "unknown statement"},
    };
    for (const Case& c : cases) {
        const std::string text = c.edit(fixtureTextFont());
        writeFixture(text);
        std::string errors;
        EXPECT_FALSE(compile(errors)) << c.what;
        // The line is counted in the file the message names: the charset for a character without a
        // glyph, the edited font text otherwise.
        const std::string& source = std::string(c.file) == "charset.txt" ? std::string(kFixtureCharset) : text;
        const size_t at = source.find(c.lineOf);
        ASSERT_NE(at, std::string::npos) << c.what;
        // One more than the line breaks before the match. In the short grid case six header lines
        // and eleven glyphs of six lines come before "glyph E", so the message must contain
        // "text.fnt:73: ". The closing colon keeps 7 from matching 73.
        const int line = 1 + static_cast<int>(std::count(source.begin(), source.begin() + static_cast<long>(at), '\n'));
        const std::string where = std::string(c.file) + ":" + std::to_string(line) + ": ";
        EXPECT_NE(errors.find(where), std::string::npos) << c.what << ": " << errors;
        EXPECT_NE(errors.find(c.reason), std::string::npos) << c.what << ": " << errors;
    }
}

TEST_F(FontCompiler, GlyphsThatCannotStartAboveRow256AreRefused)
{
    // Thirteen glyphs of 100 x 126 pixels: two fit a 256-pixel row, so the fourth row starts too low.
    writeFixture(fixtureTextFont(127, 100));
    // No single glyph is over 127 pixels either way, so the refusal has to come from arranging
    // them in the picture. No one line is at fault, and only the file name is expected in the
    // message.
    std::string errors;
    EXPECT_FALSE(compile(errors));
    EXPECT_NE(errors.find("text.fnt:"), std::string::npos) << errors;
    EXPECT_NE(errors.find("do not fit a picture 256 pixels wide"), std::string::npos) << errors;
}

} // namespace

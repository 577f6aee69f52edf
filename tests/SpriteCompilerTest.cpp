// Tests of the sprite compiler: .spr sources through vyrnox-assetc into elements the game loads and paints.
#include "SpriteFixtures.h"
#include "sprites/Sprodel.h"
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <string>
#include <zlib.h>

using namespace spritefixtures;

namespace {

// Each test writes .spr text into a temporary assets folder, runs the compiler as a separate
// process and reads the resulting pack back into 20 elements. Sprites carry the even numbers 0 to
// 18: element n is the description of sprite n and element n + 1 its picture. Sprodel then loads
// such a pair, and its fields or the pixels it paints on a Canvas are compared with the source.
// Sources must be on disk before the compiler runs, and a description is loaded before its
// picture. The error and preview tests stop at the messages or the PNG files.
constexpr int kSprites = 10;

// A palette whose characters a..z stand for the fixture colours 1..26 and '.' for the key.
std::string fixturePalette()
{
    std::string text = "palette\n  .  key\n";
    for (int k = 1; k <= 26; ++k) {
        char line[32];
        const QRgb c = fixtureColour(k);
        // For k = 1 this gives "  a  0804c8". The largest component that varies is 8 * 26 = 208,
        // so two hex digits are enough and a line takes 12 characters of the buffer.
        std::snprintf(line, sizeof line, "  %c  %02x%02x%02x\n", 'a' + k - 1, qRed(c), qGreen(c), qBlue(c));
        text += line;
    }
    return text + "end\n";
}

// The palette index a source character stands for.
int indexOf(char c) { return c == '.' ? 0 : c - 'a' + 1; }

// The smallest source used to fill a slot that a test doesn't care about: one piece of two pixels
// and one frame. It has no anim block, which the default animation test makes use of.
std::string placeholder(int number)
{
    return "sprite " + std::to_string(number) + "\n" + fixturePalette() + "piece p\n  ab\nend\nframe 0 = p\n";
}

// GoogleTest builds a new fixture object for each test, so no test sees the sources or packs of
// another.
class SpriteCompilerTest : public ::testing::Test {
protected:
    // Writes the sources (sprite number -> text) into a fresh assets folder, placeholders for the rest.
    void writeSources(const std::map<int, std::string>& sources, bool fillIn = true)
    {
        // Only the even numbers 0 to 18 are looked up, so an entry of sources under another number
        // is ignored. With fillIn off a missing sprite is left alone, and a file written earlier
        // stays in place.
        for (int k = 0; k < kSprites; ++k) {
            const auto it = sources.find(2 * k);
            if (it != sources.end())
                writeFile(2 * k, it->second);
            else if (fillIn)
                writeFile(2 * k, placeholder(2 * k));
        }
    }

    void writeFile(int number, const std::string& text)
    {
        // Opening with WriteOnly empties an existing file, so a test can write the same sprite
        // again. The file is closed on return, before the compiler is started. The function
        // returns void because ASSERT_TRUE leaves it with a bare return.
        QFile file(sourcePath(number));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), static_cast<qint64>(text.size()));
    }

    // The number is padded to two digits: sprite 2 becomes sprites/02.spr. The error test searches
    // the messages for this same path.
    QString sourcePath(int number) const { return dir.path() + QString("/sprites/%1.spr").arg(number, 2, 10, QChar('0')); }

    // Runs the compiler; the pack's elements on success, the messages in errors.
    bool compile(std::vector<Bytes>& elements, std::string& errors, const QStringList& extra = {})
    {
        QProcess tool;
        tool.start(VYRNOX_ASSETC, QStringList{"--assets", dir.path(), "--out", dir.path() + "/out", "--only", "s0.bar"}
                                      + extra);
        // False covers both a tool that could not start and one still running after 60 seconds. In
        // that case errors keeps what it held before the call.
        if (!tool.waitForFinished(60000))
            return false;
        // The messages are read before the exit code is judged, so that a failed run hands them to
        // the caller.
        errors = tool.readAllStandardError().toStdString();
        if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
            return false;
        // readPack appends, so elements should be empty on entry. It is left untouched when the
        // tool fails.
        return readPack(dir.path() + "/out/s0.bar", elements);
    }

    // A failed compile is reported with the tool's messages but doesn't end the test, since a
    // function with a result can't use ASSERT. The callers therefore check for 20 elements before
    // they index the vector.
    std::vector<Bytes> compileOk(const std::map<int, std::string>& sources)
    {
        writeSources(sources);
        std::vector<Bytes> elements;
        std::string errors;
        EXPECT_TRUE(compile(elements, errors)) << errors;
        return elements;
    }

    // The pack format: 20 int32 stored lengths, then each element behind its compression flag.
    static bool readPack(const QString& path, std::vector<Bytes>& elements)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray pack = file.readAll();
        // Reads four bytes with the lowest first, going through uint8_t so that a byte above 127
        // isn't sign-extended over the others. It checks no bounds; the caller has to know that
        // the bytes are there.
        auto int32At = [&](int at) {
            uint32_t v = 0;
            for (int i = 0; i < 4; ++i)
                v |= static_cast<uint32_t>(static_cast<uint8_t>(pack[at + i])) << (8 * i);
            return static_cast<int>(v);
        };
        const int count = 2 * kSprites;
        if (pack.size() < 4 * count)
            return false;
        // The first element follows the table of 20 lengths, at byte 80.
        int start = 4 * count;
        for (int i = 0; i < count; ++i) {
            const int length = int32At(4 * i);
            // A stored length counts the flag byte, so 1 is the least possible and means an empty
            // element.
            if (length < 1 || start + length > pack.size())
                return false;
            const uint8_t* stored = reinterpret_cast<const uint8_t*>(pack.constData()) + start;
            if (stored[0] == 0) {
                elements.emplace_back(stored + 1, stored + length);
            } else {
                // Behind a non-zero flag come four bytes with the unpacked size and then the
                // packed data, which is why the stream begins at byte 5 of the stored element.
                Bytes out(static_cast<size_t>(int32At(start + 1)));
                z_stream zs{};
                // Adding 16 to the window bits makes zlib expect a gzip header and trailer instead
                // of its own.
                inflateInit2(&zs, 15 + 16);
                zs.next_in = const_cast<Bytef*>(stored + 5);
                zs.avail_in = static_cast<uInt>(length - 5);
                zs.next_out = out.data();
                zs.avail_out = static_cast<uInt>(out.size());
                const int rc = inflate(&zs, Z_FINISH);
                inflateEnd(&zs);
                // The output buffer has exactly the announced size. A stream that would give more
                // can't reach its end, and one that gives less fails the comparison of totals.
                if (rc != Z_STREAM_END || zs.total_out != out.size())
                    return false;
                elements.push_back(out);
            }
            start += length;
        }
        // The elements must fill the file to its last byte; anything left over counts as a
        // failure.
        return start == pack.size();
    }

    // The low byte comes first, so the bytes E0 00 give 0x00E0. The result is never negative,
    // unlike the 16-bit flag field that Sprodel keeps.
    static int flagWord(const Bytes& description) { return description[0] | (description[1] << 8); }

    // Number must be even, as the picture is taken from the element behind it. A failed ASSERT
    // here only leaves this helper; the calling test goes on.
    static void loadSprite(Sprodel& sprite, const std::vector<Bytes>& elements, int number)
    {
        const Bytes& description = elements[number];
        const Bytes& picture = elements[number + 1];
        ASSERT_TRUE(sprite.loadAnims(description.data(), 0, static_cast<int>(description.size())));
        ASSERT_TRUE(sprite.loadImage(picture.data(), 0, static_cast<int>(picture.size()), false));
    }

    // The folder and all that was written into it are removed when the fixture is destroyed.
    QTemporaryDir dir;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The sources go into a "sprites" folder below the one passed as --assets.
        ASSERT_TRUE(QDir(dir.path()).mkpath("sprites"));
    }
};

// Rows of a piece as written in the source.
typedef std::vector<std::string> Art;

std::string pieceText(const std::string& name, const Art& art)
{
    std::string text = "piece " + name + "\n";
    for (const std::string& row : art)
        text += "  " + row + "\n";
    return text + "end\n";
}

// Expects the canvas at (x0, y0) to show art, pixel for pixel (the key shows the black background).
void expectArt(const Canvas& canvas, int x0, int y0, const Art& art, const std::string& what)
{
    // Key pixels are checked too: '.' maps to index 0, which Canvas reports for black, so paint in
    // a transparent place fails the test.
    for (size_t y = 0; y < art.size(); ++y)
        for (size_t x = 0; x < art[y].size(); ++x)
            EXPECT_EQ(canvas.indexAt(x0 + static_cast<int>(x), y0 + static_cast<int>(y)), indexOf(art[y][x]))
                << what << " at (" << x << ", " << y << ")";
}

// For each target pixel, pick names the source character that belongs there. It reads the
// untouched art and not the half-filled copy. The result keeps the size of the art, so a quarter
// turn works for square art only.
Art transformed(const Art& art, const std::function<char(const Art&, int, int)>& pick)
{
    Art out = art;
    for (size_t y = 0; y < art.size(); ++y)
        for (size_t x = 0; x < art[y].size(); ++x)
            out[y][x] = pick(art, static_cast<int>(x), static_cast<int>(y));
    return out;
}

// All eight pixels differ, so a mirrored or shifted bar can't pass for the original.
const Art kBar = {"abcd", "efgh"};
const Art kSquare = {"ab..", "c...", "..de", "f..g"};

TEST_F(SpriteCompilerTest, CompiledFramesPaintLikeTheirSource)
{
    // The source leads with a comment line, and the frames skip number 5 on purpose. Frame 1
    // places two entries by hand, while the others use the short form with a single piece.
    const std::string source = "# frames for the painting test\nsprite 0\n" + fixturePalette() + pieceText("bar", kBar)
                               + pieceText("twin", kBar) + pieceText("square", kSquare)
                               + "piece left = rotate square 90\n"
                                 "piece upside = rotate square 180\n"
                                 "piece right = rotate square -90\n"
                                 "frame 0 = bar anchor 2 1\n"
                                 "frame 1 anchor 5 0 size 12 2\n"
                                 "  bar 0 0\n"
                                 "  twin 8 0 flip\n"
                                 "end\n"
                                 "frame 2 = left\n"
                                 "frame 3 = upside\n"
                                 "frame 4 = right\n"
                                 "frame 6 = square anchor -1 -2\n";
    const std::vector<Bytes> elements = compileOk({{0, source}});
    ASSERT_EQ(elements.size(), 20u);
    Sprodel sprite;
    loadSprite(sprite, elements, 0);
    // The highest frame number is 6, which makes seven frames. The undeclared frame 5 exists with
    // no entries, as checked below.
    EXPECT_EQ(sprite.m_nFrames, 7);
    // The twin is the bar's art again, so it is stored once.
    EXPECT_EQ(sprite.m_nModules, 5);
    EXPECT_EQ(sprite.getFrameWidth(1), 12);
    // Without a size of its own, a frame takes that of its piece, here 4 by 2.
    EXPECT_EQ(sprite.getFrameWidth(0), 4);
    EXPECT_EQ(sprite.getFrameHeight(0), 2);
    EXPECT_EQ(sprite.m_pAryFrameModulesCount[5], 0);

    Canvas canvas(200, 100);
    sprite.paintFrame(canvas.g(), 0, 20, 20, 0);
    // Anchor (2, 1) painted at (20, 20) puts the top-left corner at (18, 19).
    expectArt(canvas, 18, 19, kBar, "anchored piece");

    sprite.paintFrame(canvas.g(), 1, 50, 20, 0);
    const Art mirroredBar = transformed(kBar, [](const Art& a, int x, int y) { return a[y][3 - x]; });
    expectArt(canvas, 45, 20, kBar, "first entry");
    expectArt(canvas, 53, 20, mirroredBar, "flipped entry");

    // The whole frame mirrored: its anchor measured from the right, each entry's flip toggled.
    sprite.paintFrame(canvas.g(), 1, 50, 40, FLIP_X);
    // Mirrored, the frame's left edge is 50 + 5 - 12 = 43. An entry at x with width 4 lands at 43
    // + 12 - x - 4, so the two bars change places: x = 0 goes to 51 and x = 8 to 43.
    expectArt(canvas, 43 + 12 - 0 - 4, 40, mirroredBar, "first entry, frame mirrored");
    expectArt(canvas, 43 + 12 - 8 - 4, 40, kBar, "flipped entry, frame mirrored");

    // A constant like this can be read inside the lambdas below without being captured.
    const int n = 4;
    const Art left = transformed(kSquare, [](const Art& a, int x, int y) { return a[x][n - 1 - y]; });
    const Art upside = transformed(kSquare, [](const Art& a, int x, int y) { return a[n - 1 - y][n - 1 - x]; });
    const Art right = transformed(kSquare, [](const Art& a, int x, int y) { return a[n - 1 - x][y]; });
    // The right column becomes the top row.
    ASSERT_EQ(left[0], "..eg");
    // The frames stand ten pixels apart and are four wide, so none paints over another.
    sprite.paintFrame(canvas.g(), 2, 100, 60, 0);
    sprite.paintFrame(canvas.g(), 3, 110, 60, 0);
    sprite.paintFrame(canvas.g(), 4, 120, 60, 0);
    sprite.paintFrame(canvas.g(), 6, 130, 60, 0);
    expectArt(canvas, 100, 60, left, "a quarter turn counter-clockwise");
    expectArt(canvas, 110, 60, upside, "a half turn");
    expectArt(canvas, 120, 60, right, "a quarter turn clockwise");
    expectArt(canvas, 131, 62, kSquare, "negative anchor");
}

TEST_F(SpriteCompilerTest, AnimationsAndTheDefaultAnimation)
{
    // The second step of anim 0 uses all the fields a step can have here: frame 1, 0 ticks, offset
    // (3, -2) and a flip. Anim 1 holds 254 ticks, the largest value below the 255 that the error
    // test expects to be refused.
    const std::string source = "sprite 2\n" + fixturePalette() + pieceText("bar", kBar)
                               + "frame 0 = bar\nframe 1 = bar\n"
                                 "anim 0\n  0 1\n  1 0 3 -2 flip\nend\n"
                                 "anim 1\n  1 254\nend\n";
    const std::vector<Bytes> elements = compileOk({{2, source}});
    ASSERT_EQ(elements.size(), 20u);
    Sprodel sprite;
    loadSprite(sprite, elements, 2);
    ASSERT_EQ(sprite.m_nAnimations, 2);
    ASSERT_EQ(sprite.m_pAryAnimFrames[0], 2);
    EXPECT_EQ(sprite.m_pAryAnimFrameIndex[0][1], 1);
    EXPECT_EQ(sprite.m_pAryAnimFrameTicks[0][0], 1);
    EXPECT_EQ(sprite.m_pAryAnimFrameTicks[0][1], 0);
    EXPECT_EQ(sprite.m_pAryAnimFrameOffsetX[0][1], 3);
    EXPECT_EQ(sprite.m_pAryAnimFrameOffsetY[0][1], -2);
    EXPECT_EQ(sprite.m_pAryAnimFrameFlags[0][1], 1);
    EXPECT_EQ(sprite.m_pAryAnimFrameTicks[1][0], 254);

    // Sprite 4 is a placeholder without an anim block. The compiler gives it one animation with a
    // single step that shows frame 0 for one tick.
    Sprodel placeholderSprite;
    loadSprite(placeholderSprite, elements, 4);
    ASSERT_EQ(placeholderSprite.m_nAnimations, 1);
    ASSERT_EQ(placeholderSprite.m_pAryAnimFrames[0], 1);
    EXPECT_EQ(placeholderSprite.m_pAryAnimFrameIndex[0][0], 0);
    EXPECT_EQ(placeholderSprite.m_pAryAnimFrameTicks[0][0], 1);
}

// 256 x 256 art whose four quarter turns differ.
std::string bigPieces()
{
    // A single 'a' in the top-left corner moves to another corner with each quarter turn. The four
    // pieces thus differ and can't be stored as one.
    std::string text = "piece big\n";
    for (int y = 0; y < 256; ++y)
        text += "  " + std::string(1, y == 0 ? 'a' : 'b') + std::string(255, 'b') + "\n";
    return text + "end\npiece big90 = rotate big 90\npiece big180 = rotate big 180\npiece big270 = rotate big 270\n";
}

// 256 distinct pieces of eight pixels, all in frame 0.
std::string manyPieces()
{
    std::string pieces, frame = "frame 0\n";
    for (int i = 0; i < 256; ++i) {
        std::string row;
        // The bits of i choose the colours, lowest bit first: p0 is "bbbbbbbb" and p1 is
        // "abbbbbbb". No two rows are alike, so none are merged.
        for (int bit = 0; bit < 8; ++bit)
            row += (i >> bit) & 1 ? 'a' : 'b';
        pieces += pieceText("p" + std::to_string(i), {row});
        frame += "  p" + std::to_string(i) + " 0 0\n";
    }
    return pieces + frame + "end\n";
}

TEST_F(SpriteCompilerTest, EachFieldTakesTheSmallestEncodingItsValuesFit)
{
    // The head also declares "dot" for the cases that don't use it. Sprite 16 still has to come
    // out with exactly 256 modules, so a piece that no frame uses isn't stored.
    const std::string head = fixturePalette() + pieceText("dot", {"a"});
    struct Case {
        int number;
        std::string body;
        int flags;
    };
    // After the first case, the values go just past a one-byte range and the expected word gains
    // the matching bits. An entry at x = 128 turns 0x00E0 into 0x40E0. Sizes are signed bytes, so
    // 128 needs two bytes, while counts go up to 255: frame number 255 means 256 frames and sets
    // 0x0008.
    const Case cases[] = {
        // Every value at the edge of its one-byte range.
        {0,
         pieceText("wide", {std::string(127, 'a')}) + "frame 0 size 127 127\n  dot 127 -128\n  wide 0 0\nend\n"
             + "frame 254 empty\nanim 0\n  0 1 -128 127\n  254 1 127 -128\nend\n",
         0x00E0},
        {2, "frame 0 size 1 1\n  dot 128 0\nend\n", 0x40E0},
        {4, "frame 0 size 1 1\n  dot 0 -129\nend\n", 0x80E0},
        {6, "frame 0 = dot\nanim 0\n  0 1 128 0\nend\n", 0x10E0},
        {8, "frame 0 = dot\nanim 0\n  0 1 0 -129\nend\n", 0x20E0},
        {10, "frame 0 = dot size 128 127\n", 0x04E0},
        {12, pieceText("long", {std::string(128, 'a')}) + pieceText("tall", Art(128, "a"))
                 + "frame 0 = long\nframe 1 = tall\n",
         0x0FE0},
        {14, "frame 0 = dot\nframe 255 empty\n", 0x00E8},
        {16, manyPieces(), 0x00E4},
        {18, bigPieces() + "frame 0 = big\nframe 1 = big90\nframe 2 = big180\nframe 3 = big270\n", 0x0FE3},
    };
    // The ten cases fill all ten sprites, so one run of the compiler covers them and no
    // placeholder is written.
    std::map<int, std::string> sources;
    for (const Case& c : cases)
        sources[c.number] = "sprite " + std::to_string(c.number) + "\n" + head + c.body;
    const std::vector<Bytes> elements = compileOk(sources);
    ASSERT_EQ(elements.size(), 20u);
    for (const Case& c : cases) {
        EXPECT_EQ(flagWord(elements[c.number]), c.flags) << "sprite " << c.number;
        Sprodel sprite;
        loadSprite(sprite, elements, c.number);
    }
    Sprodel edges;
    loadSprite(edges, elements, 0);
    EXPECT_EQ(edges.getFrameModuleX(0, 0), 127);
    EXPECT_EQ(edges.getFrameModuleY(0, 0), -128);
    EXPECT_EQ(edges.m_pAryAnimFrameIndex[0][1], 254);
    EXPECT_EQ(edges.m_pAryAnimFrameOffsetX[0][0], -128);
    Sprodel many;
    loadSprite(many, elements, 16);
    EXPECT_EQ(many.m_nModules, 256);
    Sprodel big;
    loadSprite(big, elements, 18);
    int maxX = 0, maxY = 0;
    // Four pieces of 256 by 256 can't all sit at positions below 256, but a single row or column
    // would push only one axis past it. Both maxima are checked because 0x0FE3 claims two bytes
    // for x and for y.
    for (int m = 0; m < big.m_nModules; ++m) {
        maxX = std::max<int>(maxX, big.m_pAryModuleX[m]);
        maxY = std::max<int>(maxY, big.m_pAryModuleY[m]);
    }
    EXPECT_GT(maxX, 255);
    EXPECT_GT(maxY, 255);
}

TEST_F(SpriteCompilerTest, SourceErrorsNameFileAndLine)
{
    struct Case {
        std::string body; // after "sprite 0" and the palette, which end on line 30
        int line;
        const char* reason;
    };
    const Case cases[] = {
        {"wobble 3\n", 31, "unknown statement"},
        {"piece p\n  ab\n  abc\nend\n", 33, "wide"},
        {"piece p\n  a?\nend\n", 32, "not in the palette"},
        {"piece p\n  ab\nend\nframe 0 = p anchor 128 0\n", 34, "-128..127"},
        {"frame 0 = nothing\n", 31, "unknown piece"},
        {"piece p\n  ab\nend\nframe 0 = p\n\nframe 0 = p\n", 36, "already defined on line 34"},
        {"piece p\n  ab\nend\nframe 0 = p\nanim 0\n  0 1\n  3 1\nend\n", 37, "past the last frame"},
        {"piece p\n  ab\nend\nframe 0 = p\nanim 0\n  0 255\nend\n", 36, "ticks"},
        {"piece p\n  ab\n", 31, "no 'end'"},
        {"anim 1\nend\n", 31, "expected anim 0"},
        {"palette 1\n  .  key\n  b  000000\nend\n", 33, "is not entry 1 of palette 0"},
        {"piece p\n  ab\nend\nframe 0 anchor 0 0\n  p 1 2 mirrored\nend\n", 35, "expected an entry"},
    };
    for (const Case& c : cases) {
        // Each round overwrites sprite 0 and writes good placeholders for the rest, so the case's
        // own mistake is the only one the compiler can meet.
        writeSources({{0, "sprite 0\n" + fixturePalette() + c.body}});
        std::vector<Bytes> elements;
        std::string errors;
        EXPECT_FALSE(compile(elements, errors));
        const std::string where = sourcePath(0).toStdString() + ":" + std::to_string(c.line) + ": ";
        EXPECT_NE(errors.find(where), std::string::npos) << "expected " << where << " in: " << errors;
        EXPECT_NE(errors.find(c.reason), std::string::npos) << "expected '" << c.reason << "' in: " << errors;
    }
}

TEST_F(SpriteCompilerTest, MissingAndDoubledSpritesAreNamed)
{
    writeSources({}, true);
    QFile::remove(sourcePath(18));
    std::vector<Bytes> elements;
    std::string errors;
    EXPECT_FALSE(compile(elements, errors));
    EXPECT_NE(errors.find("sprite 18"), std::string::npos) << errors;

    // The number inside the source counts, not the file name: 18.spr now declares sprite 16, which
    // 16.spr declares already.
    writeFile(18, placeholder(16));
    EXPECT_FALSE(compile(elements, errors));
    EXPECT_NE(errors.find("sprite 16 is also declared by"), std::string::npos) << errors;

    // Sprites have even numbers up to 18, so 19 is refused even though its file is in a valid
    // place.
    writeFile(18, placeholder(19));
    EXPECT_FALSE(compile(elements, errors));
    EXPECT_NE(errors.find("sprite 19 is not one of"), std::string::npos) << errors;
}

TEST_F(SpriteCompilerTest, PreviewShowsEveryFrameAtItsAnchor)
{
    writeSources({{0, "sprite 0\n" + fixturePalette() + pieceText("bar", kBar) + "frame 0 = bar\nframe 2 = bar anchor 2 1\n"}});
    QProcess tool;
    // A preview run takes a folder for its images in place of --out and --only. The image names
    // carry the plain sprite number, without the padding of the source names.
    tool.start(VYRNOX_ASSETC, QStringList{"--assets", dir.path(), "--preview", dir.path() + "/preview"});
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    for (int k = 0; k < kSprites; ++k)
        EXPECT_TRUE(QFile::exists(dir.path() + QString("/preview/sprite-%1.png").arg(2 * k))) << k;
    QImage sheet(dir.path() + "/preview/sprite-0.png");
    ASSERT_FALSE(sheet.isNull());
    // Three cells side by side, drawn three times enlarged: the bar's top-right pixel, which no
    // anchor cross reaches, shows nine times in each of frames 0 and 2.
    int cornerPixels = 0, crossPixels = 0;
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x) {
            // The alpha byte is set because fixtureColour is opaque, and a sheet without alpha
            // information must compare equal.
            const QRgb c = sheet.pixel(x, y) | 0xFF000000u;
            cornerPixels += c == fixtureColour(indexOf('d'));
            // The cross is recognised by full green without red. The fixture colours used here
            // reach a green of 104 at most, so they can't be mistaken for it.
            crossPixels += qGreen(c) == 0xFF && qRed(c) == 0;
        }
    // Each source pixel becomes 3 by 3 pixels, and two of the three frames show the bar. Frame 1
    // was not declared and adds none.
    EXPECT_EQ(cornerPixels, 2 * 9);
    EXPECT_GT(crossPixels, 0);
    EXPECT_GT(sheet.width(), sheet.height());
}

} // namespace

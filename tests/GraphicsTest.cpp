// The drawing context and images: region blits, pixel blits, colours and palettes.
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include <QImage>
#include <gtest/gtest.h>
#include <memory>
#include <sys/mman.h>
#include <vector>

namespace {

// Draws through the Graphics of an in-memory 32-bit image and reads the result back from the
// QImage underneath. The targets start in one known colour, so a pixel that still has it counts as
// untouched, and the sources give their pixels values that tell where they came from. That lets
// the tests catch shifted, mirrored or missing pixels, not just wrong colours. The palette tests
// build indexed images from an index buffer and a table of RGB565 words, then check the colour
// table or what a draw leaves on a target.
std::unique_ptr<Image> screen(int w, int h, QRgb fill = 0xFF000000u)
{
    auto* q = new QImage(w, h, QImage::Format_RGB32);
    q->fill(fill);
    return std::unique_ptr<Image>(new Image(q));
}

// The cast is unchecked, so this may only be given images that wrap a QImage, as the ones built
// here do.
QImage* pixels(Image& img) { return static_cast<QImage*>(img.getQImage()); }

// A source picture one row high whose column i has the blue value i + 1.
std::unique_ptr<Image> gradient(int w)
{
    auto* q = new QImage(w, 1, QImage::Format_RGB32);
    // Counting from 1 keeps column 0 apart from the black target. The value must stay within the
    // blue byte, so w can be at most 255.
    for (int x = 0; x < w; ++x)
        q->setPixel(x, 0, 0xFF000000u | unsigned(x + 1));
    return std::unique_ptr<Image>(new Image(q));
}

} // namespace

struct MirrorCase {
    int width, transform;
    // Both ends are inclusive: 20 to 29 is ten columns.
    int firstX, lastX; // destination columns covered
    bool mirrored;
};

class DrawRegionMirror : public ::testing::TestWithParam<MirrorCase> {};

TEST_P(DrawRegionMirror, CoversTheExpectedColumns)
{
    const MirrorCase c = GetParam();
    auto target = screen(40, 3);
    auto source = gradient(c.width);
    // The row goes to y = 1 of a target three rows high, with 20 as the destination x for every
    // case.
    target->getGraphics()->drawRegion(source.get(), 0, 0, c.width, 1, c.transform, 20, 1, 0);
    for (int x = 0; x < 40; ++x) {
        const QRgb p = pixels(*target)->pixel(x, 1);
        if (x < c.firstX || x > c.lastX) {
            EXPECT_EQ(p, 0xFF000000u) << "column " << x;
            continue;
        }
        // Turns a target column back into a source column. With width 9 flipped onto 19 to 27, x =
        // 19 gives column 8 and blue 9, while x = 27 gives column 0 and blue 1.
        const int column = c.mirrored ? c.lastX - x : x - c.firstX;
        EXPECT_EQ(qBlue(p), column + 1) << "column " << x;
    }
}

// A flipped picture of odd width starts one column further left, at 19 instead of 20, while an
// even width covers the same columns as the plain draw. FLIP_Y must leave the column order alone.
INSTANTIATE_TEST_SUITE_P(GraphicsTest, DrawRegionMirror,
                         ::testing::Values(MirrorCase{10, 0, 20, 29, false}, MirrorCase{10, FLIP_X, 20, 29, true},
                                           MirrorCase{9, FLIP_X, 19, 27, true}, MirrorCase{9, 0, 20, 28, false},
                                           MirrorCase{10, FLIP_Y, 20, 29, false}));

TEST(GraphicsTest, DrawRgbClipsAndTakesEachPixelFromItsOwnPosition)
{
    // Block pixels have no red, so none can equal this fill, and a pixel that differs from it was
    // written.
    auto target = screen(120, 120, 0xFF123456u);
    Graphics* g = target->getGraphics();
    g->setClip(0, 0, 100, 100);
    std::vector<int> block(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            block[y * 64 + x] = static_cast<int>(0xFF000000u | (y << 8) | x);
    // Placed at -10, -10, the block loses its first ten rows and columns, which leaves columns and
    // rows 0 to 53. Target pixel (0, 0) must then hold block pixel (10, 10), 0xFF000A0A.
    g->drawRGB(block.data(), static_cast<int>(block.size()), 0, 64, -10, -10, 64, 64, false);
    int written = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x)
            if (pixels(*target)->pixel(x, y) != 0xFF123456u) {
                ++written;
                ASSERT_LT(x, 54);
                ASSERT_LT(y, 54);
                ASSERT_EQ(pixels(*target)->pixel(x, y), 0xFF000000u | ((y + 10) << 8) | (x + 10));
            }
    // The checks in the loop only look at pixels that changed; the count of 2916 also catches
    // holes in the visible part.
    EXPECT_EQ(written, 54 * 54);
}

TEST(GraphicsTest, DrawRgbFarRightReadsTheBlockWithoutAPointerBeforeIt)
{
    // The block sits at the lowest page a program may map, so a row pointer taken x pixels before
    // it would wrap around the address space; the sanitizer build reports such a pointer.
    constexpr int kPage = 4096, kLowAddress = 0x10000;
    void* page = mmap(reinterpret_cast<void*>(kLowAddress), kPage, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    // A kernel that does not know MAP_FIXED_NOREPLACE takes the address as a mere hint and may map
    // elsewhere, so the returned address is compared too.
    if (page == MAP_FAILED || page != reinterpret_cast<void*>(kLowAddress))
        GTEST_SKIP() << "the lowest page cannot be mapped here";
    int* block = static_cast<int*>(page);
    for (int i = 0; i < 2 * 64; ++i)
        block[i] = static_cast<int>(0xFF000000u | static_cast<unsigned>(i));
    // Gives x = 16384 + 100 = 16484. That many ints are 65936 bytes, more than the block's address
    // of 65536, so stepping back x pixels from the block would pass below address zero.
    const int x = kLowAddress / static_cast<int>(sizeof(int)) + 100, w = x + 64 + 10;
    auto target = screen(w, 2);
    Graphics* g = target->getGraphics();
    g->setClip(0, 0, w, 2);
    g->drawRGB(block, 2 * 64, 0, 64, x, 0, 64, 2, false);
    // Looks one column past each side of the block as well, where the target must still be black.
    for (int y = 0; y < 2; ++y)
        for (int col = x - 1; col <= x + 64; ++col) {
            const bool inside = col >= x && col < x + 64;
            EXPECT_EQ(pixels(*target)->pixel(col, y), inside ? 0xFF000000u | unsigned(y * 64 + col - x) : 0xFF000000u)
                << col << ", " << y;
        }
    munmap(page, kPage);
}

// With a negative scan length the first row lies last in the data: a block is refused when its
// first row reaches past the end, which would read beyond the array, as well as when its last row
// starts outside.
TEST(GraphicsTest, DrawRgbRejectsBlocksOutsideItsData)
{
    auto target = screen(10, 10, 0xFF000000u);
    // White data on a black target makes a single written pixel visible.
    std::vector<int> block(16, static_cast<int>(0xFFFFFFFFu));
    Graphics* g = target->getGraphics();
    // Five rows of four need 20 values, but there are 16.
    g->drawRGB(block.data(), 16, 0, 4, 0, 0, 4, 5, false); // one row too many
    g->drawRGB(block.data(), 16, 16, 4, 0, 0, 1, 1, false); // offset at the end
    // The second row would start at index 0 - 4 = -4.
    g->drawRGB(block.data(), 16, 0, -4, 0, 0, 4, 2, false); // runs upwards before the start
    // The first row would take indices 14 to 17, past the last index 15, although the second row,
    // 10 to 13, lies inside.
    g->drawRGB(block.data(), 16, 14, -4, 0, 0, 4, 2, false); // runs upwards, its first row past the end
    g->drawRGB(nullptr, 16, 0, 4, 0, 0, 4, 4, false);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(pixels(*target)->pixel(x, y), 0xFF000000u);
}

TEST(GraphicsTest, DrawRgbAlphaZeroKeepsColourAndAlphaFullGivesSource)
{
    auto target = screen(2, 1, 0xFF204060u);
    // The first pixel is white with alpha 0, so it would show up at once if alpha were ignored.
    const int pix[2] = {0x00FFFFFF, static_cast<int>(0xFFA0B0C0u)};
    target->getGraphics()->drawRGB(pix, 2, 0, 2, 0, 0, 2, 1, true);
    EXPECT_EQ(pixels(*target)->pixel(0, 0), 0xFF204060u);
    const QRgb full = pixels(*target)->pixel(1, 0);
    // One step of tolerance leaves room for rounding in the blend.
    EXPECT_NEAR(qRed(full), 0xA0, 1);
    EXPECT_NEAR(qGreen(full), 0xB0, 1);
    EXPECT_NEAR(qBlue(full), 0xC0, 1);
    EXPECT_EQ(qAlpha(full), 255);
}

TEST(GraphicsTest, SetColorKeepsArgbAndRgb565)
{
    auto target = screen(1, 1);
    Graphics* g = target->getGraphics();
    g->setColor(0x12345678);
    // The top byte given to setColor is dropped and replaced by full alpha.
    EXPECT_EQ(static_cast<unsigned>(g->getColor()), 0xFF345678u);
    // 0x34, 0x56 and 0x78 cut to 5, 6 and 5 bits are 6, 21 and 15, which pack to 0x3000 + 0x2A0 +
    // 0xF.
    EXPECT_EQ(g->getNativeColor(), 0x32AF);
}

TEST(GraphicsTest, FillAlphaRectDarkensToAboutHalf)
{
    auto target = screen(4, 4, 0xFFC8C8C8u);
    Graphics* g = target->getGraphics();
    g->fillAlphaRect(0, 0, 2, 2, static_cast<int>(0x80000000u));
    // Black at alpha 128 over 200 leaves about 200 * 127 / 255, close to 100.
    EXPECT_NEAR(qRed(pixels(*target)->pixel(0, 0)), 100, 2);
    g->setColor(0x102030);
    g->fillRect(2, 2, 2, 2);
    EXPECT_EQ(pixels(*target)->pixel(3, 3), 0xFF102030u);
    EXPECT_EQ(pixels(*target)->pixel(2, 0), 0xFFC8C8C8u);
}

TEST(ImageTest, MagentaKeyIsTransparentAndItsNeighbourOpaque)
{
    static uint8_t buf[2] = {0, 1};
    uint16* pal = new uint16[4]{0xF81F, 0xF81E, 0x07E0, 0x001F};
    std::unique_ptr<Image> img(Image::createImageWithPalette(2, 1, buf, pal, 2, true));
    const QImage* q = static_cast<QImage*>(img->getQImage());
    EXPECT_EQ(q->color(0), 0u);
    // RGB565 fields are widened by shifting, with the low bits left zero: blue 30 becomes 0xF0,
    // not 0xF7.
    EXPECT_EQ(q->color(1), 0xFFF800F0u);
    // The same QImage is read again afterwards, so the switch has to change its colour table in
    // place.
    img->SetPalette(1); // two palettes of two colours: entries 2 and 3
    EXPECT_EQ(q->color(0), 0xFF00FC00u);
    EXPECT_EQ(q->color(1), 0xFF0000F8u);
}

TEST(ImageTest, KeyPixelsLeaveTheTargetUntouched)
{
    static uint8_t buf[2] = {0, 1};
    uint16* pal = new uint16[2]{0xF81F, 0xFFFF};
    std::unique_ptr<Image> sprite(Image::createImageWithPalette(2, 1, buf, pal, 2, true));
    auto target = screen(2, 1, 0xFF112233u);
    target->getGraphics()->drawRegion(sprite.get(), 0, 0, 2, 1, 0, 0, 0, 0);
    EXPECT_EQ(pixels(*target)->pixel(0, 0), 0xFF112233u);
    EXPECT_EQ(pixels(*target)->pixel(1, 0), 0xFFF8FCF8u);
}

TEST(ImageTest, EachDrawShowsTheCurrentPaletteAfterSwitchesBackAndForth)
{
    static uint8_t buf[4] = {0, 1, 2, 2};
    // Two palettes of three colours; the key stays transparent in both.
    uint16* pal = new uint16[6]{0xF81F, 0xF800, 0x07E0, 0xF81F, 0x001F, 0xFFFF};
    std::unique_ptr<Image> sprite(Image::createImageWithPalette(4, 1, buf, pal, 3, true));
    const QRgb under = 0xFF112233u, red = 0xFFF80000u, green = 0xFF00FC00u, blue = 0xFF0000F8u, white = 0xFFF8FCF8u;
    struct Case {
        int palette, transform;
        QRgb row[4];
    } cases[] = {
        {0, 0, {under, red, green, green}},
        {1, 0, {under, blue, white, white}},
        {0, FLIP_X, {green, green, red, under}},
        {1, FLIP_X, {white, white, blue, under}},
    };
    // One sprite serves all the cases, and the palette changes before each draw, so pixels kept
    // from an earlier palette or transform would show here.
    for (const Case& c : cases) {
        auto target = screen(4, 1, under);
        sprite->SetPalette(c.palette);
        target->getGraphics()->drawRegion(sprite.get(), 0, 0, 4, 1, c.transform, 0, 0, 0);
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(pixels(*target)->pixel(x, 0), c.row[x])
                << "palette " << c.palette << ", transform " << c.transform << ", column " << x;
    }
}

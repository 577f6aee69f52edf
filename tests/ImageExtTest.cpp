// Tests of the multi-palette picture: both element kinds, palettes, clamped drawing and refusal of damaged elements.
#include "PngStreams.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/ImageExt.h"
#include <gtest/gtest.h>
#include <QImage>
#include <algorithm>
#include <climits>
#include <memory>
#include <string>

namespace {
using namespace pngstreams;

// Builds encoded pictures byte by byte, loads them through ImageExt and checks the public fields,
// the palette indices or the pixels drawn on a small target. The two element builders cover the
// raw-palette and the PNG-coded layout, and damaged elements are mostly made by building a sound
// one and changing a few bytes. Loading goes through loadCopy, which places the element at a
// non-zero offset in a buffer that lives only during the call. Expected colours are reduced to
// RGB565 precision first, because the palettes are stored in that form.
struct Bgr {
    unsigned char blue, green, red;
};

// Raw-palette element: header 0x20 | P, C, entries blue green red x, width and height, indices.
Bytes rawElement(int header, int storedColours, const std::vector<Bgr>& entries, int width, int height,
                 const Bytes& pixels)
{
    // The counts are written as given and not compared with the entries or pixels passed in, which
    // lets the damage tests build elements that contradict themselves.
    Bytes out{static_cast<unsigned char>(header), static_cast<unsigned char>(storedColours)};
    for (const Bgr& e : entries)
        out.insert(out.end(), {e.blue, e.green, e.red, 0xFF});
    // Width and height take two bytes each, low byte first: 3 becomes 03 00.
    out.insert(out.end(), {static_cast<unsigned char>(width), static_cast<unsigned char>(width >> 8),
                           static_cast<unsigned char>(height), static_cast<unsigned char>(height >> 8)});
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// PNG-coded element: header P, stream length L, palette length, the stream.
Bytes pngElement(int palettes, const Bytes& stream)
{
    const size_t length = stream.size();
    // The head is seven bytes, with the stream length low byte first. The palette length stays 0
    // in every element built here, and the three-colour PNG still has to load with three colours.
    Bytes out{static_cast<unsigned char>(palettes),
              static_cast<unsigned char>(length),
              static_cast<unsigned char>(length >> 8),
              static_cast<unsigned char>(length >> 16),
              static_cast<unsigned char>(length >> 24),
              0,
              0};
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

QRgb drawnColour(unsigned red, unsigned green, unsigned blue)
{
    // Drops the bits that RGB565 cannot hold, so 0xFF comes back as 0xF8 in red and blue and as
    // 0xFC in green.
    return qRgb(red & 0xF8, green & 0xFC, blue & 0xF8);
}

// Differs from every colour the tests expect a picture to draw, so finding it means the pixel was
// left alone.
const QRgb kBackground = qRgb(0, 0, 0x40);

// A 32-bit target like the screen buffer, cleared to kBackground.
struct Target {
    explicit Target(int w, int h) : image(new Image(new QImage(w, h, QImage::Format_RGB32)))
    {
        // A new QImage has undefined contents, so the fill must come before any comparison.
        qimage()->fill(kBackground);
    }
    QImage* qimage() const { return dynamic_cast<QImage*>(image->getQImage()); }
    Graphics* g() const { return image->getGraphics(); }
    // Forces full alpha so that the value compares equal to colours made by qRgb.
    QRgb at(int x, int y) const { return qimage()->pixel(x, y) | 0xFF000000u; }

    std::unique_ptr<Image> image;
};

// Loads a copy of the element placed after a few unrelated bytes in an exactly-sized buffer, so a
// read outside the element is a read outside the buffer (caught by the sanitizer build).
Image* loadCopy(ImageExt& picture, const Bytes& element, size_t length)
{
    const size_t lead = 3;
    std::unique_ptr<byte[]> buffer(new byte[lead + length + 1]);
    buffer[0] = buffer[1] = buffer[2] = 0xEE;
    // The length may be shorter than the element, which is how the truncation test cuts it off.
    std::copy(element.begin(), element.begin() + length, buffer.get() + lead);
    // The buffer is freed on return, so the palettes and pixels checked later must not depend on
    // it.
    return picture.loadImage(buffer.get(), static_cast<int>(lead), static_cast<int>(length), false);
}

Image* loadCopy(ImageExt& picture, const Bytes& element) { return loadCopy(picture, element, element.size()); }

TEST(ImageExtTest, RawElementWithFourPalettesLoads)
{
    // Header 0x24: four palettes of C = 2 entries, 32 bytes of palette data before the width.
    const std::vector<Bgr> entries = {{0xFF, 0x00, 0xFF}, {0x00, 0x00, 0xFF}, {0xFF, 0x00, 0xFF}, {0xFF, 0xFF, 0xFF},
                                      {0xFF, 0x00, 0xFF}, {0x00, 0xFF, 0x00}, {0xFF, 0x00, 0xFF}, {0xFF, 0x00, 0x00}};
    const Bytes element = rawElement(0x24, 2, entries, 3, 2, {0, 1, 1, 1, 0, 1});
    // Six bytes of header and sizes, 4 * 2 * 4 bytes of palette entries and 3 * 2 indices make 44.
    ASSERT_EQ(element.size(), 6u + 32u + 6u);
    ImageExt picture;
    Image* image = loadCopy(picture, element);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(picture.m_pImage, image);
    EXPECT_EQ(picture.m_nPalettes, 4);
    EXPECT_EQ(picture.m_nNumColors, 2);
    EXPECT_EQ(picture.m_nWidth, 3);
    EXPECT_EQ(picture.m_nHeight, 2);
    // No setPalette call has been made yet; the number stays -1 even though drawing already uses
    // palette 0.
    EXPECT_EQ(picture.m_nPalette, -1);
    // The palettes lie one after another, two words each. A stored entry 00 00 FF is blue 0, green
    // 0, red 255 and packs to 0xF800.
    const uint16 expected[8] = {0xF81F, 0xF800, 0xF81F, 0xFFFF, 0xF81F, 0x07E0, 0xF81F, 0x001F};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(picture.m_aryPalettes[i], expected[i]) << "entry " << i;
    EXPECT_EQ(image->getWidth(), 3);
    EXPECT_EQ(image->getHeight(), 2);
    const QImage* pixels = dynamic_cast<QImage*>(image->getQImage());
    ASSERT_NE(pixels, nullptr);
    // Row 0 holds 0 1 1 and row 1 holds 1 0 1, so these two pixels would change if rows and
    // columns were mixed up.
    EXPECT_EQ(pixels->pixelIndex(1, 0), 1);
    EXPECT_EQ(pixels->pixelIndex(1, 1), 0);
}

TEST(ImageExtTest, HeaderTopBitsAreIgnored)
{
    ImageExt picture;
    // 0xE1 without its top two bits is 0x21: the raw kind with one palette.
    EXPECT_NE(loadCopy(picture, rawElement(0xE1, 1, {{1, 2, 3}}, 1, 1, {0})), nullptr);
    EXPECT_EQ(picture.m_nPalettes, 1);
}

TEST(ImageExtTest, ZeroColoursMeans256)
{
    std::vector<Bgr> entries(256, Bgr{0, 0, 0});
    entries[255] = {0x00, 0xFF, 0x00};
    ImageExt picture;
    // A single byte cannot hold 256, so 0 stands for it. Taken literally, it would put both
    // indices, 255 and 7, outside the palette.
    ASSERT_NE(loadCopy(picture, rawElement(0x21, 0, entries, 2, 1, {255, 7})), nullptr);
    EXPECT_EQ(picture.m_nNumColors, 256);
    EXPECT_EQ(picture.m_aryPalettes[255], 0x07E0);
}

TEST(ImageExtTest, KeyEntryIsTransparentAndRedIsRed)
{
    // Entry bytes ff 00 ff 00 and 00 00 ff ff, as stored.
    Bytes element{0x21, 2, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0xFF, 2, 0, 1, 0, 0, 1};
    ImageExt picture;
    ASSERT_NE(loadCopy(picture, element), nullptr);
    EXPECT_EQ(picture.m_aryPalettes[0], 0xF81F);
    EXPECT_EQ(picture.m_aryPalettes[1], 0xF800);
    // Two columns wider than the picture, so drawing at x = 1 leaves a free column on each side to
    // check.
    Target target(4, 1);
    picture.drawImage(target.g(), 1, 0, TOP | LEFT);
    EXPECT_EQ(target.at(1, 0), kBackground);
    EXPECT_EQ(target.at(2, 0), drawnColour(0xFF, 0, 0));
    EXPECT_EQ(target.at(0, 0), kBackground);
    EXPECT_EQ(target.at(3, 0), kBackground);
}

TEST(ImageExtTest, SetPaletteRecoloursAndIgnoresOutOfRangeNumbers)
{
    const std::vector<Bgr> entries = {{0, 0, 0xFF}, {0, 0xFF, 0}, {0xFF, 0, 0}};
    ImageExt picture;
    // Three palettes of one colour and a single pixel of index 0, so the drawn colour tells which
    // palette is in use.
    ASSERT_NE(loadCopy(picture, rawElement(0x23, 1, entries, 1, 1, {0})), nullptr);
    Target target(1, 1);
    const QRgb colours[3] = {drawnColour(0xFF, 0, 0), drawnColour(0, 0xFF, 0), drawnColour(0, 0, 0xFF)};
    picture.drawImage(target.g(), 0, 0, 0);
    EXPECT_EQ(target.at(0, 0), colours[0]) << "loading selects palette 0";

    picture.setPalette(2);
    EXPECT_EQ(picture.m_nPalette, 2);
    // 3 is the first number past the last palette.
    for (int ignored : {3, -1, 100}) {
        picture.setPalette(ignored);
        EXPECT_EQ(picture.m_nPalette, 2) << ignored;
    }
    picture.drawImage(target.g(), 0, 0, 0);
    EXPECT_EQ(target.at(0, 0), colours[2]);
    picture.setPalette(1);
    picture.drawImage(target.g(), 0, 0, 0);
    EXPECT_EQ(target.at(0, 0), colours[1]);
}

TEST(ImageExtTest, GetPaletteColorIsAlwaysZero)
{
    ImageExt picture;
    // The only entry is white, so a real lookup would give something other than 0.
    ASSERT_NE(loadCopy(picture, rawElement(0x21, 1, {{0xFF, 0xFF, 0xFF}}, 1, 1, {0})), nullptr);
    EXPECT_EQ(picture.getPaletteColor(0, 0), 0);
    EXPECT_EQ(picture.getPaletteColor(3, 200), 0);
}

// The first four numbers are the request in source coordinates; the rest describe what remains
// after clamping. Zero columns or rows mean that nothing may be drawn.
struct RegionCase {
    const char* name;
    int xSrc, ySrc, width, height;
    int firstColumn, columns, firstRow, rows;  // the source block expected at the destination corner
};

TEST(ImageExtTest, DrawRegionClampsTheSourceButNotTheDestination)
{
    // 8 x 2 picture, every pixel its own colour (index = row * 8 + column).
    std::vector<Bgr> entries;
    Bytes pixels;
    for (int i = 0; i < 16; ++i) {
        // Blue moves in steps of 16 and green in steps of 8, so the sixteen colours stay distinct
        // after the cut to RGB565.
        entries.push_back(Bgr{static_cast<unsigned char>(i * 16), static_cast<unsigned char>(255 - i * 8), 0x80});
        pixels.push_back(static_cast<unsigned char>(i));
    }
    const Bytes element = rawElement(0x21, 16, entries, 8, 2, pixels);
    // In "left cut" the request covers columns -3 to 6 and keeps 0 to 6, seven columns that still
    // start at the destination corner instead of three to its right. The last two cases use
    // extreme numbers: 5 + INT_MAX does not fit an int, so the right edge cannot be found by a
    // plain int addition.
    const RegionCase cases[] = {
        {"left cut", -3, 0, 10, 2, 0, 7, 0, 2},   {"right cut", 5, 0, 10, 2, 5, 3, 0, 2},
        {"top cut", 0, -1, 4, 3, 0, 4, 0, 2},     {"inside", 2, 1, 3, 1, 2, 3, 1, 1},
        {"whole", 0, 0, 8, 2, 0, 8, 0, 2},        {"right of it", 8, 0, 4, 2, 0, 0, 0, 0},
        {"left of it", -4, 0, 4, 2, 0, 0, 0, 0},  {"above it", 0, -2, 4, 2, 0, 0, 0, 0},
        {"below it", 0, 2, 4, 1, 0, 0, 0, 0},     {"far left start", INT_MIN / 2, 0, INT_MAX, 2, 0, 8, 0, 2},
        {"width near INT_MAX", 5, 0, INT_MAX, 2, 5, 3, 0, 2},
    };
    ImageExt picture;
    ASSERT_NE(loadCopy(picture, element), nullptr);
    // Leaves background on all four sides of the largest block, so a shifted or oversized draw is
    // noticed.
    const int xDest = 5, yDest = 1;
    for (const RegionCase& c : cases) {
        SCOPED_TRACE(c.name);
        Target target(20, 5);
        picture.drawRegion(target.g(), c.xSrc, c.ySrc, c.width, c.height, 0, xDest, yDest, TOP | LEFT);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 20; ++x) {
                const int column = x - xDest, row = y - yDest;
                QRgb expected = kBackground;
                if (column >= 0 && column < c.columns && row >= 0 && row < c.rows) {
                    // For "right cut", target pixel (6, 2) is column 1, row 1 of the block and
                    // takes entry 1 * 8 + 5 + 1 = 14.
                    const Bgr& e = entries[(c.firstRow + row) * 8 + c.firstColumn + column];
                    expected = drawnColour(e.red, e.green, e.blue);
                }
                ASSERT_EQ(target.at(x, y), expected) << "at " << x << "," << y;
            }
        }
    }
}

// A 4 x 2 palette PNG: PLTE key, red, green; pixels in index order 0 1 2 1 / 2 2 0 1.
Bytes palettePng(unsigned char filterType = 0)
{
    // filterType applies to the first row only. PNG defines the types 0 to 4, so passing 7 gives a
    // stream with sound chunks whose pixels cannot be decoded.
    return pngOf(ihdr(4, 2, 8, 3), {chunk("PLTE", {0xFF, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00}),
                                    chunk("IDAT", zlibOf({filterType, 0, 1, 2, 1, 0, 2, 2, 0, 1}))});
}

TEST(ImageExtTest, PngCodedElementLoads)
{
    const Bytes stream = palettePng();
    const Bytes element = pngElement(2, stream);
    ImageExt picture;
    Image* image = loadCopy(picture, element);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(picture.m_nPalettes, 2);
    EXPECT_EQ(picture.m_nNumColors, 3);
    EXPECT_EQ(picture.m_nWidth, 4);
    EXPECT_EQ(picture.m_nHeight, 2);
    EXPECT_EQ(picture.m_aryPalettes[0], 0xF81F);
    EXPECT_EQ(picture.m_aryPalettes[1], 0xF800);
    EXPECT_EQ(picture.m_aryPalettes[2], 0x07E0);
    // The second palette is read from the bytes right after the PLTE data (its CRC onwards).
    const size_t after = 7 + 33 + 8 + 9;
    // Nine bytes make the second palette: the four of the PLTE CRC and the first five of the IDAT
    // chunk. PNG data is in red, green, blue order, unlike the raw entries.
    for (int i = 0; i < 3; ++i) {
        const byte* e = element.data() + after + 3 * i;
        EXPECT_EQ(picture.m_aryPalettes[3 + i], static_cast<uint16>(((e[0] >> 3) << 11) | ((e[1] >> 2) << 5) | (e[2] >> 3)));
    }
    const QImage* pixels = dynamic_cast<QImage*>(image->getQImage());
    ASSERT_NE(pixels, nullptr);
    const int expected[2][4] = {{0, 1, 2, 1}, {2, 2, 0, 1}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(pixels->pixelIndex(x, y), expected[y][x]) << x << "," << y;
}

TEST(ImageExtTest, PngColourMatchesTheLastEqualEntryOrIndexZero)
{
    // An RGB stream with a suggested palette: red, green and a near-red with red's RGB565 word.
    const Bytes stream = pngOf(ihdr(3, 1, 8, 2),
                               {chunk("PLTE", {0xFF, 0, 0, 0, 0xFF, 0, 0xFA, 1, 2}),
                                chunk("IDAT", zlibOf({0, 0, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0, 0}))});
    // 0xFA, 1, 2 loses its low bits and packs to 0xF800, the same word as pure red, so the third
    // pixel has two candidates and must take the later one.
    ImageExt picture;
    Image* image = loadCopy(picture, pngElement(1, stream));
    ASSERT_NE(image, nullptr);
    const QImage* pixels = dynamic_cast<QImage*>(image->getQImage());
    EXPECT_EQ(pixels->pixelIndex(0, 0), 1) << "green";
    EXPECT_EQ(pixels->pixelIndex(1, 0), 0) << "blue is in no entry";
    EXPECT_EQ(pixels->pixelIndex(2, 0), 2) << "red equals entries 0 and 2";
}

TEST(ImageExtTest, UnloadAndReloadReleaseThePicture)
{
    ImageExt picture;
    ASSERT_NE(loadCopy(picture, rawElement(0x21, 1, {{1, 2, 3}}, 2, 2, {0, 0, 0, 0})), nullptr);
    picture.unloadDatas();
    EXPECT_EQ(picture.m_pImage, nullptr);
    EXPECT_EQ(picture.m_aryPalettes, nullptr);
    // Drawing with no picture loaded has to be accepted and do nothing.
    picture.drawImage(Target(2, 2).g(), 0, 0, 0);

    ASSERT_NE(loadCopy(picture, rawElement(0x21, 1, {{1, 2, 3}}, 2, 2, {0, 0, 0, 0})), nullptr);
    // Loads over a picture that is still there, without unloading it first; the width checked next
    // must be the new one.
    ASSERT_NE(loadCopy(picture, pngElement(1, palettePng())), nullptr);
    EXPECT_EQ(picture.m_nWidth, 4);
    // The refused load must also drop the PNG picture loaded just before, not leave it in place.
    EXPECT_EQ(loadCopy(picture, Bytes{0x30, 1}), nullptr) << "a refused element leaves the picture empty";
    EXPECT_EQ(picture.m_pImage, nullptr);
    Target target(2, 2);
    picture.drawImage(target.g(), 0, 0, 0);
    EXPECT_EQ(target.at(0, 0), kBackground);
}

struct DamagedCase {
    const char* name;
    Bytes element;
};

// A pixel index beyond the element's colour count is damage: the painter looks indices up in a
// table of that many colours.
TEST(ImageExtTest, RefusesDamagedElements)
{
    const Bytes png = palettePng();
    Bytes noPlte = png;
    // Finds the chunk by its four letters and changes one of them, so all lengths and offsets stay
    // as they were.
    for (size_t i = 0; i + 4 <= noPlte.size(); ++i)
        if (std::equal(noPlte.begin() + i, noPlte.begin() + i + 4, "PLTE"))
            noPlte[i + 1] = 'X';
    Bytes longStream = pngElement(1, png);
    longStream[1] += 1;  // L one byte longer than the element holds
    Bytes zeroWidth = pngElement(1, png);
    // The IHDR width starts at byte 7 + 8 + 8 = 23, high byte first. Bytes 23 and 24 are already
    // zero for a width of 4, so clearing the low two makes it 0.
    zeroWidth[25] = zeroWidth[26] = 0;
    Bytes widerThanPng = pngElement(1, png);
    widerThanPng[24] = 1;  // IHDR width 0x10004, whose low 16 bits still say 4
    // Each case breaks one rule. With 15 palettes of three colours, 135 bytes are needed from the
    // start of the PLTE data, more than the element has left. The short stream stops at 28 bytes,
    // inside the 33 of signature and IHDR, and a PLTE of two bytes does not hold even one colour.
    const DamagedCase cases[] = {
        {"no palettes", rawElement(0x20, 1, {}, 1, 1, {0})},
        {"kind 0x10", rawElement(0x11, 1, {{0, 0, 0}}, 1, 1, {0})},
        {"kind 0x30", rawElement(0x31, 1, {{0, 0, 0}}, 1, 1, {0})},
        {"width 0", rawElement(0x21, 1, {{0, 0, 0}}, 0, 1, {})},
        {"height 0", rawElement(0x21, 1, {{0, 0, 0}}, 1, 0, {})},
        {"pixel beyond the palette", rawElement(0x21, 2, {{0, 0, 0}, {1, 1, 1}}, 2, 1, {1, 2})},
        {"PNG-coded without palettes", pngElement(0, png)},
        {"PNG stream longer than the element", longStream},
        {"PNG stream too short for a header", pngElement(1, Bytes(png.begin(), png.begin() + 28))},
        {"no PLTE", pngElement(1, noPlte)},
        {"PLTE of no colours", pngElement(1, pngOf(ihdr(1, 1, 8, 3), {chunk("PLTE", {1, 2}),
                                                                     chunk("IDAT", zlibOf({0, 0}))}))},
        {"palettes past the element", pngElement(15, png)},
        {"PNG does not decode", pngElement(1, palettePng(7))},
        {"PNG width 0", zeroWidth},
        {"PNG width beyond 16 bits", widerThanPng},
    };
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.name);
        ImageExt picture;
        EXPECT_EQ(loadCopy(picture, c.element), nullptr);
        EXPECT_EQ(picture.m_pImage, nullptr);
    }
    ImageExt picture;
    // A missing buffer and a negative offset are refused as well, even with a positive length.
    EXPECT_EQ(picture.loadImage(nullptr, 0, 10, false), nullptr);
    EXPECT_EQ(picture.loadImage(png.data(), -1, 10, false), nullptr);
}

TEST(ImageExtTest, EveryTruncatedElementIsRefused)
{
    const Bytes elements[] = {rawElement(0x22, 3, std::vector<Bgr>(6, Bgr{9, 8, 7}), 3, 2, {0, 1, 2, 2, 1, 0}),
                              pngElement(1, palettePng())};
    for (const Bytes& element : elements) {
        ImageExt picture;
        // Goes from no bytes at all to one byte short, so every field and the pixel data get cut
        // somewhere.
        for (size_t length = 0; length < element.size(); ++length)
            EXPECT_EQ(loadCopy(picture, element, length), nullptr) << "first " << length << " bytes";
        // The full element must load into the same picture, which shows that the missing bytes
        // caused the refusals and that a refusal does not block a later load.
        EXPECT_NE(loadCopy(picture, element), nullptr);
    }
}
}

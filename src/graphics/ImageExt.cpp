// The multi-palette picture: an 8-bit indexed Image with several RGB565 palettes, loaded from a pack element.
#include "graphics/ImageExt.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/PngDecoder.h"
#include "shell/Log.h"
#include <QDebug>
#include <cstring>

namespace {
// Loads a picture element into 8-bit pixels and RGB565 palettes, then draws parts of it through an
// Image. The element's first byte gives the number of palettes and the kind, which selects
// loadRawPalettes or loadPngCoded. Either loader checks the element's lengths and fills the size,
// palette and pixel members, over which loadImage builds the Image. After a failure everything is
// released and the sizes return to zero. The Image owns the palettes, while the pixels stay with
// this class and must outlive it.
const int kKindMask = 0x30;
const int kKindRawPalettes = 0x20;
const int kKindPngCoded = 0x00;
// Header byte, L and the palette length come before the PNG stream of a PNG-coded element.
const size_t kPngStreamOffset = 7;

// The low bits are dropped: 200, 100, 50 becomes 25, 25 and 6, packed as 0xCB26.
uint16 toRGB565(unsigned red, unsigned green, unsigned blue)
{
    return static_cast<uint16>(((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3));
}

unsigned long read32BigEndian(const byte* p)
{
    // The casts come before the shifts so that a high first byte is not shifted into the sign bit
    // of an int.
    return (static_cast<unsigned long>(p[0]) << 24) | (static_cast<unsigned long>(p[1]) << 16) |
           (static_cast<unsigned long>(p[2]) << 8) | p[3];
}
}

ImageExt::ImageExt() = default;

ImageExt::~ImageExt() { unloadDatas(); }

// Until an Image exists the palettes belong to this class, which is the case after a load that
// failed halfway. The Image is deleted before the pixels it refers to, and a repeated call finds
// only null pointers.
void ImageExt::unloadDatas()
{
    if (m_pImage) {
        delete m_pImage;  // frees the palettes too
        m_pImage = nullptr;
    } else {
        delete[] m_aryPalettes;
    }
    m_aryPalettes = nullptr;
    delete[] m_pPixels;
    m_pPixels = nullptr;
}

Image* ImageExt::loadImage(const byte* buffer, int offset, int length, boolean bFlipX)
{
    return loadImage(buffer, offset, length, false, bFlipX);
}

// Any earlier picture is released first, so an Image pointer from a previous load becomes invalid.
// Neither flag has an effect.
Image* ImageExt::loadImage(const byte* buffer, int offset, int length, boolean /*bCachePal*/,
                           boolean /*bFlipX*/)
{
    unloadDatas();
    m_nPalettes = m_nNumColors = m_nWidth = m_nHeight = 0;
    if (!buffer || offset < 0 || length < 1) {
        qCDebug(lcVyrnox, "ImageExt: no picture element to load (offset %d, length %d)", offset, length);
        return nullptr;
    }
    const byte* element = buffer + offset;
    const size_t elementLength = static_cast<size_t>(length);
    m_nPalettes = element[0] & 0x0F;
    // A first byte of 0x23 means three palettes of the raw kind.
    const int kind = element[0] & kKindMask;
    bool loaded = false;
    if (m_nPalettes == 0)
        qCDebug(lcVyrnox) << "ImageExt: picture element declares no palette";
    else if (kind == kKindRawPalettes)
        loaded = loadRawPalettes(element, elementLength);
    else if (kind == kKindPngCoded)
        loaded = loadPngCoded(element, elementLength);
    else
        qCDebug(lcVyrnox, "ImageExt: picture element of kind 0x%02x cannot be loaded", kind);
    // From here on the Image owns m_aryPalettes, while m_pPixels is only lent to it.
    if (loaded)
        m_pImage = Image::createImageWithPalette(m_nWidth, m_nHeight, m_pPixels, m_aryPalettes, m_nNumColors, true);
    // A loader can fail after allocating palettes, so those are freed here. With m_nPalettes at
    // zero, setPalette then refuses every index.
    if (!m_pImage) {
        unloadDatas();
        m_nPalettes = m_nNumColors = m_nWidth = m_nHeight = 0;
    }
    return m_pImage;
}

bool ImageExt::allocatePixels()
{
    // The sizes are widened first, since the product of two 16-bit values can exceed int.
    m_pPixels = new uint8[static_cast<size_t>(m_nWidth) * static_cast<size_t>(m_nHeight)];
    if (!m_pPixels)
        qCDebug(lcVyrnox, "ImageExt: no memory for a picture of %dx%d", m_nWidth, m_nHeight);
    return m_pPixels != nullptr;
}

// Red, green and blue are byte positions inside an entry of stride bytes, which lets one routine
// read both byte orders. The caller must have checked that all entries lie within the element.
bool ImageExt::convertPalettes(const byte* first, size_t entries, size_t stride, int red, int green, int blue)
{
    m_aryPalettes = new uint16[entries];
    if (!m_aryPalettes) {
        qCDebug(lcVyrnox) << "ImageExt: no memory for the palettes";
        return false;
    }
    for (size_t i = 0; i < entries; ++i) {
        const byte* entry = first + stride * i;
        m_aryPalettes[i] = toRGB565(entry[red], entry[green], entry[blue]);
    }
    return true;
}

bool ImageExt::loadRawPalettes(const byte* element, size_t length)
{
    if (length < 2) {
        qCDebug(lcVyrnox) << "ImageExt: picture element truncated before its colour count";
        return false;
    }
    // A count of 0 stands for 256, which does not fit in one byte.
    m_nNumColors = element[1] ? element[1] : 256;
    const size_t entries = static_cast<size_t>(m_nPalettes) * static_cast<size_t>(m_nNumColors);
    // Two palettes of 16 colours make 32 entries, so the size words start at 130 and the pixels at
    // 134.
    const size_t sizeOffset = 2 + 4 * entries;
    if (length < sizeOffset + 4) {
        qCDebug(lcVyrnox) << "ImageExt: picture element truncated inside its" << m_nPalettes << "palettes of"
                 << m_nNumColors << "colours";
        return false;
    }
    // Raw entries are blue, green, red and an unused byte.
    if (!convertPalettes(element + 2, entries, 4, 2, 1, 0))
        return false;
    // Sizes are stored low byte first: 0x40 followed by 0x01 is 320.
    m_nWidth = element[sizeOffset] | (element[sizeOffset + 1] << 8);
    m_nHeight = element[sizeOffset + 2] | (element[sizeOffset + 3] << 8);
    if (m_nWidth == 0 || m_nHeight == 0) {
        qCDebug(lcVyrnox, "ImageExt: picture element has no pixels (%dx%d)", m_nWidth, m_nHeight);
        return false;
    }
    const size_t pixelCount = static_cast<size_t>(m_nWidth) * static_cast<size_t>(m_nHeight);
    const size_t pixelOffset = sizeOffset + 4;
    // The earlier length check guarantees that this subtraction cannot wrap below zero.
    if (length - pixelOffset < pixelCount) {
        qCDebug(lcVyrnox, "ImageExt: picture element truncated inside its %dx%d pixels", m_nWidth, m_nHeight);
        return false;
    }
    // The painter looks indices up in a colour table of C entries, so none may lie beyond it.
    for (size_t i = 0; i < pixelCount; ++i) {
        if (element[pixelOffset + i] >= m_nNumColors) {
            qCDebug(lcVyrnox) << "ImageExt: pixel" << i << "uses colour" << element[pixelOffset + i] << "of a palette of"
                     << m_nNumColors;
            return false;
        }
    }
    if (!allocatePixels())
        return false;
    // The pixels are copied, so the picture does not depend on the caller's buffer after loading.
    std::memcpy(m_pPixels, element + pixelOffset, pixelCount);
    return true;
}

bool ImageExt::loadPngCoded(const byte* element, size_t length)
{
    if (length < kPngStreamOffset) {
        qCDebug(lcVyrnox) << "ImageExt: PNG-coded element truncated before its stream";
        return false;
    }
    // The stream length is stored low byte first. Only the last byte needs widening, because
    // shifting it by 24 could reach the sign bit of an int.
    const size_t streamLength = element[1] | (element[2] << 8) | (element[3] << 16) |
                                (static_cast<size_t>(element[4]) << 24);
    if (streamLength > length - kPngStreamOffset) {
        qCDebug(lcVyrnox) << "ImageExt: PNG stream of" << streamLength << "bytes runs past the element of" << length;
        return false;
    }
    // The width and height words sit at fixed places of the IHDR chunk that opens every PNG stream.
    if (streamLength <= 28) {
        qCDebug(lcVyrnox) << "ImageExt: PNG stream of" << streamLength << "bytes is too short for its header";
        return false;
    }
    // PNG stores each size in four bytes, high byte first, and only the low two are read. A
    // picture larger than 65535 is caught later, when the decoder reports a different size.
    m_nWidth = (element[25] << 8) | element[26];
    m_nHeight = (element[29] << 8) | element[30];
    if (m_nWidth == 0 || m_nHeight == 0) {
        qCDebug(lcVyrnox, "ImageExt: PNG-coded element has no pixels (%dx%d)", m_nWidth, m_nHeight);
        return false;
    }

    size_t tag = kPngStreamOffset;
    // Searches byte by byte for the chunk name. The four bytes compared stay inside the element,
    // because the stream ends at least 7 bytes after the last position tried.
    while (tag < streamLength && std::memcmp(element + tag, "PLTE", 4) != 0)
        ++tag;
    if (tag >= streamLength) {
        qCDebug(lcVyrnox) << "ImageExt: PNG-coded element has no PLTE chunk";
        return false;
    }
    // A chunk's length stands in the four bytes before its name; 48 bytes of three-byte entries
    // make 16 colours.
    const unsigned long colours = read32BigEndian(element + tag - 4) / 3;
    if (colours == 0 || colours > 256) {
        qCDebug(lcVyrnox) << "ImageExt: PLTE chunk of" << colours << "colours";
        return false;
    }
    m_nNumColors = static_cast<int>(colours);
    const size_t entries = static_cast<size_t>(m_nPalettes) * colours;
    const size_t paletteOffset = tag + 4;
    // Here tag + 4 cannot exceed length, so the subtraction does not wrap.
    if (3 * entries > length - paletteOffset) {
        qCDebug(lcVyrnox) << "ImageExt: PNG-coded element truncated inside its" << m_nPalettes << "palettes";
        return false;
    }
    // PLTE entries are red, green, blue: the opposite order to the raw kind.
    if (!convertPalettes(element + paletteOffset, entries, 3, 0, 1, 2))
        return false;

    PngDecoder decoder;
    unsigned long width = 0, height = 0;
    bool hasAlpha = false;
    unsigned char* rgba = decoder.decodePNG(width, height, hasAlpha, element + kPngStreamOffset, streamLength);
    if (!rgba) {
        qCDebug(lcVyrnox) << "ImageExt: PNG stream does not decode, error" << decoder.error;
        return false;
    }
    // Index of each RGB565 colour in palette 0: the last equal entry wins, a colour found in no
    // entry becomes index 0. A table keeps the match linear in the pixels.
    uint8* indexOfColour = new uint8[65536];
    // Stays false when a check below fails; both outcomes then reach the same two deletes, so
    // neither buffer leaks.
    bool loaded = false;
    if (width != static_cast<unsigned long>(m_nWidth) || height != static_cast<unsigned long>(m_nHeight))
        qCDebug(lcVyrnox, "ImageExt: PNG of %lux%lu disagrees with its header", width, height);
    else if (!indexOfColour)
        qCDebug(lcVyrnox) << "ImageExt: no memory for the colour matching table";
    else
        loaded = allocatePixels();
    if (loaded) {
        std::memset(indexOfColour, 0, 65536);
        for (int c = 0; c < m_nNumColors; ++c)
            indexOfColour[m_aryPalettes[c]] = static_cast<uint8>(c);
        const size_t pixelCount = static_cast<size_t>(m_nWidth) * static_cast<size_t>(m_nHeight);
        for (size_t i = 0; i < pixelCount; ++i) {
            const unsigned char* pixel = rgba + 4 * i;
            // The pixel is reduced exactly as the palette was, so equal colours match. Reds 248
            // and 255 both become 31 and share an index, and the decoded alpha is not used.
            m_pPixels[i] = indexOfColour[toRGB565(pixel[0], pixel[1], pixel[2])];
        }
    }
    delete[] indexOfColour;
    delete[] rgba;
    return loaded;
}

// An index out of range leaves the current palette in place.
void ImageExt::setPalette(int pal)
{
    if (pal < 0 || pal >= m_nPalettes)
        return;
    if (m_pImage)
        m_pImage->SetPalette(pal);
    m_nPalette = pal;
}

void ImageExt::drawRegion(Graphics* g, int x_src, int y_src, int width, int height, int transform, int x_dest,
                          int y_dest, int anchor)
{
    if (!g || !m_pImage)
        return;
    // Wide arithmetic: callers' sizes come from data and may sit near the ends of int.
    long long xs = x_src, ys = y_src, w = width, h = height;
    // Rejects a source rectangle that lies entirely outside the picture before any cutting is
    // done.
    if (xs >= m_nWidth || ys >= m_nHeight || xs + w <= 0 || ys + h <= 0)
        return;
    // The source is cut to the picture; the destination corner stays where it was asked for.
    if (xs < 0) {
        // With xs -4 and w 10, the width becomes 6 and the source starts at 0. The destination
        // does not move by those 4 pixels.
        w += xs;
        xs = 0;
    }
    if (ys < 0) {
        h += ys;
        ys = 0;
    }
    if (xs + w >= m_nWidth)
        w = m_nWidth - xs;
    if (ys + h >= m_nHeight)
        h = m_nHeight - ys;
    if (w <= 0 || h <= 0)
        return;
    // After the cutting, all four source values lie within the picture, so narrowing them to int
    // loses nothing.
    g->drawRegion(m_pImage, static_cast<int>(xs), static_cast<int>(ys), static_cast<int>(w), static_cast<int>(h),
                  transform, x_dest, y_dest, anchor);
}

void ImageExt::drawImage(Graphics* g, int x, int y, int anchor)
{
    drawRegion(g, 0, 0, m_nWidth, m_nHeight, 0, x, y, anchor);
}

// Gives 0 for every palette and index, so the result says nothing about the real colours.
int ImageExt::getPaletteColor(int /*pal*/, int /*index*/) { return 0; }

// Off-screen pictures: the 32-bit screen buffer and 8-bit indexed pictures with RGB565 palettes.
#include "graphics/Image.h"
#include "graphics/Graphics.h"
#include <QVector>

// Holds a paint device and gives painters something they can draw from or on. A 32-bit QImage is
// used as it is, while an indexed picture combines 8-bit pixels with one of several RGB565
// palettes. SetPalette loads the chosen palette into Qt's colour table, and drawableImage converts
// the picture with it and keeps the result for that palette. The Image owns its device, its
// palettes and the Graphics it creates on demand.
const QImage::Format Image::fmtList[14] = {
    QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied, QImage::Format_ARGB32,
    QImage::Format_RGB16, QImage::Format_RGB888, QImage::Format_ARGB4444_Premultiplied,
    QImage::Format_ARGB6666_Premultiplied, QImage::Format_ARGB8555_Premultiplied,
    QImage::Format_ARGB8565_Premultiplied, QImage::Format_RGB444, QImage::Format_RGB555,
    QImage::Format_RGB666, QImage::Format_Mono, QImage::Format_MonoLSB};
const char* const Image::fmtNamesList[14] = {"RGB32", "ARGB32_pre", "ARGB32", "RGB16", "RGB888",
                                             "ARGB4444_pre", "ARGB6666_pre", "ARGB8555_pre",
                                             "ARGB8565_pre", "RGB444", "RGB555", "RGB666",
                                             "Mono", "MonoLSB"};
const int Image::fmtIdx = 0;
// Index 0 selects RGB32. Graphics::drawRGB draws only on 32-bit targets, so a replacement needs
// that depth too.
const QImage::Format Image::crtImgFmt = Image::fmtList[Image::fmtIdx];

Image::Image(QPaintDevice* dev) : m_pQImage(dev)
{
    isMutable = dev && dynamic_cast<QImage*>(dev) != nullptr;
}

Image::~Image()
{
    // The Graphics goes first because its painter is still open on the device deleted below.
    delete m_gGfx;
    m_gGfx = nullptr;
    delete[] m_pAllPalettes;
    m_pAllPalettes = nullptr;
    delete[] m_pAlphaBuffer;
    m_pAlphaBuffer = nullptr;
    delete m_pQImage;
    m_pQImage = nullptr;
}

// Created on first use and then shared by all callers; the Image keeps ownership. The result is
// null unless the device is a QImage.
Graphics* Image::getGraphics()
{
    if (!isMutable)
        return nullptr;
    if (!m_gGfx)
        m_gGfx = new Graphics(this);
    return m_gGfx;
}

int Image::getWidth() const { return m_pQImage ? static_cast<uint16>(m_pQImage->width()) : 0; }
int Image::getHeight() const { return m_pQImage ? static_cast<uint16>(m_pQImage->height()) : 0; }

Image* Image::createImageWithPalette(int nWidth, int nHeight, uint8* buf, uint16* pal, int colors,
                                     boolean /*processAlpha*/)
{
    // Passing nWidth as the bytes per line tells Qt that the rows are packed without padding. buf
    // must outlive the picture.
    Image* image = new Image(new QImage(buf, nWidth, nHeight, nWidth, QImage::Format_Indexed8));
    image->m_pAllPalettes = pal;
    image->m_pNbOfColors = static_cast<uint16>(colors);
    image->SetPalette(0);
    return image;
}

void Image::SetPalette(int pal)
{
    // Palettes lie end to end, so with 16 colours palette 2 starts at entry 32. The caller must
    // keep pal within the table.
    uint16* const palette = m_pAllPalettes + pal * m_pNbOfColors;
    // Sprites set their palette for every module they paint: a table already in place stays.
    if (m_pPalette && palette == m_pPalette)
        return;
    m_paletteIndex = pal;
    m_pPalette = palette;
    QVector<QRgb> table(m_pNbOfColors);
    for (int i = 0; i < m_pNbOfColors; ++i) {
        const uint16 c = m_pPalette[i];
        const int r = ((c & 0xF800) >> 11) << 3;
        const int g = ((c & 0x07E0) >> 5) << 2;
        const int b = (c & 0x001F) << 3;
        // The key 0xF81F expands to 248, 0, 248 and becomes fully transparent; every other colour
        // is opaque.
        table[i] = (r == 248 && g == 0 && b == 248) ? 0u : (0xFF000000u | (r << 16) | (g << 8) | b);
    }
    if (QImage* image = dynamic_cast<QImage*>(m_pQImage)) {
        image->setColorTable(table);
        image->setColorCount(m_pNbOfColors);
    }
}

const QImage* Image::drawableImage()
{
    QImage* image = dynamic_cast<QImage*>(m_pQImage);
    if (!image || image->format() != QImage::Format_Indexed8)
        return image;
    // References into a std::map survive later insertions, so a returned pointer stays valid while
    // other palettes are added.
    QImage& drawable = m_drawable[m_paletteIndex];
    if (drawable.isNull())
        drawable = image->convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return &drawable;
}

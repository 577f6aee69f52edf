// The drawing context every painter receives: anchors, clip, colour and region blits over QPainter.
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "shell/GameLoop.h"
#include "shell/MathUtils.h"
#include <QImage>
#include <QPainter>

// Draws on an Image through a QPainter that is opened here with a clip covering the whole picture
// and closed by the destructor. Lines, rectangles and regions go through the painter, while
// drawRGB writes straight into the target's pixels. For that, drawRGB copies the painter's clip
// into members, and cutToClipBox turns them into the visible rectangle. The image's paint device
// must exist and outlive this object.
Graphics::Graphics(Image* img)
{
    m_width = img->getWidth();
    m_height = img->getHeight();
    m_pQPainter = new QPainter(img->getQImage());
    freeqp = 1;
    setClip(0, 0, m_width, m_height);
}

// Painting is ended before the painter is deleted; the Image destroys its Graphics while the paint
// device is still alive.
Graphics::~Graphics()
{
    if (freeqp && m_pQPainter) {
        m_pQPainter->end();
        delete m_pQPainter;
    }
    m_pQPainter = nullptr;
}

// Deleting the old buffer also destroys the Graphics it handed out, so pointers to either are
// invalid after this call. The application keeps the returned Image and deletes it on the next
// call, so callers must not. The pixels of the new QImage start out undefined.
Image* Graphics::createDisplayGraphics()
{
    GameLoop* app = GETAPPINSTANCE();
    if (app->m_screenBuffer) {
        delete app->m_screenBuffer;
        app->m_screenBuffer = nullptr;
    }
    app->m_screenBuffer = new Image(new QImage(app->m_nScreenWidth, app->m_nScreenHeight, Image::crtImgFmt));
    return app->m_screenBuffer;
}

// Replaces the clip instead of intersecting it with the previous one, so a caller can widen it
// again.
void Graphics::setClip(int x, int y, int w, int h)
{
    m_pQPainter->setClipRect(x, y, w, h, Qt::ReplaceClip);
}

int Graphics::getClipX() const { return m_pQPainter->clipBoundingRect().toRect().x(); }
int Graphics::getClipY() const { return m_pQPainter->clipBoundingRect().toRect().y(); }
int Graphics::getClipWidth() const { return m_pQPainter->clipBoundingRect().toRect().width(); }
int Graphics::getClipHeight() const { return m_pQPainter->clipBoundingRect().toRect().height(); }

// Works on the clip members that drawRGB has just filled. Right and bottom edges are exclusive, so
// x equal to clipXR is already outside. On false the tClip values are left from an earlier call
// and must not be used.
bool Graphics::cutToClipBox(int x, int y, int w, int h)
{
    if (x >= clipXR || x + w <= clipXL || y >= clipYB || y + h <= clipYT || clipWidth == 0 || clipHeight == 0)
        return false;
    tClipXL = max(x, clipXL);
    // With a clip from 0 to 100, x -10 and w 30, the left edge moves to 0 and the width becomes
    // min(30 - 10, 100), which is 20.
    tClipWidth = min(w - (tClipXL - x), clipXR - tClipXL);
    tClipYT = max(y, clipYT);
    tClipHeight = min(h - (tClipYT - y), clipYB - tClipYT);
    return true;
}

// Only adds up an offset for callers to read back; the painter's own transform is not changed.
void Graphics::translate(int dx, int dy)
{
    translate_x += dx;
    translate_y += dy;
}

void Graphics::setColor(int rgb)
{
    setColor(static_cast<unsigned char>((rgb >> 16) & 0xFF), static_cast<unsigned char>((rgb >> 8) & 0xFF),
             static_cast<unsigned char>(rgb & 0xFF));
}

void Graphics::setColor(unsigned char r, unsigned char g, unsigned char b)
{
    colorARGB = static_cast<int>(0xFF000000u | (unsigned(r) << 16) | (unsigned(g) << 8) | b);
    // Packs 5, 6 and 5 bits: 255, 128, 0 gives 31, 32 and 0, which is 0xFC00.
    nativeColor = static_cast<uint16>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    QPen pen(QColor::fromRgba(static_cast<QRgb>(colorARGB)));
    pen.setCosmetic(true);
    m_pQPainter->setPen(pen);
}

void Graphics::drawLine(int x1, int y1, int x2, int y2) { m_pQPainter->drawLine(x1, y1, x2, y2); }

// The brush is cleared inside save and restore, so only the outline is drawn and the painter keeps
// its own brush.
void Graphics::drawRect(int x, int y, int w, int h)
{
    m_pQPainter->save();
    m_pQPainter->setBrush(Qt::NoBrush);
    m_pQPainter->drawRect(x, y, w, h);
    m_pQPainter->restore();
}

void Graphics::fillRect(int x, int y, int w, int h) { fillAlphaRect(x, y, w, h, colorARGB); }

// Alpha comes from the top byte, so 0x80FF0000 is a half-transparent red, while 0x00FF0000 is
// fully transparent.
void Graphics::fillAlphaRect(int x, int y, int w, int h, int argb)
{
    const unsigned c = static_cast<unsigned>(argb);
    m_pQPainter->fillRect(x, y, w, h, QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, (c >> 24) & 0xFF));
}

void Graphics::drawRGB(const int* rgbData, int rgbDataLength, int offset, int scanlength, int x, int y,
                       int width, int height, bool processAlpha)
{
    if (!rgbData || width <= 0 || height <= 0 || offset < 0 || offset >= rgbDataLength)
        return;
    // Index of the last row's first pixel, computed wide so that the product cannot overflow. With
    // offset 0, scan length 16 and height 4 it is 48, so a width of 16 needs at least 64 entries.
    const long long lastRow = static_cast<long long>(offset) + static_cast<long long>(scanlength) * (height - 1);
    if (scanlength < 0 && lastRow < 0)
        return;
    if (scanlength >= 0 && lastRow + width - 1 >= rgbDataLength)
        return;
    // A negative scan length runs upwards through the block: its first row may
    // still reach past the end, so that row is checked as well.
    if (scanlength < 0 && static_cast<long long>(offset) + width - 1 >= rgbDataLength)
        return;

    clipXL = getClipX();
    clipYT = getClipY();
    clipWidth = getClipWidth();
    clipHeight = getClipHeight();
    clipXR = clipXL + clipWidth;
    clipYB = clipYT + clipHeight;
    if (!cutToClipBox(x, y, width, height))
        return;

    // Pixels are written directly as 32-bit words, so any other kind of target is left untouched,
    // and the painter's transform has no effect on them.
    QImage* target = dynamic_cast<QImage*>(m_pQPainter->device());
    if (!target || target->depth() != 32)
        return;
    // The clip may reach past the image; only the image's own pixels are written.
    const int colStart = max(tClipXL, 0), colEnd = min(tClipXL + tClipWidth, target->width());
    const int rowStart = max(tClipYT, 0), rowEnd = min(tClipYT + tClipHeight, target->height());
    for (int row = rowStart; row < rowEnd; ++row) {
        uint32_t* dst = reinterpret_cast<uint32_t*>(target->scanLine(row));
        // Indices, not a row pointer: the row's start lies before the array when x > 0.
        const long long rowBase = offset + static_cast<long long>(row - y) * scanlength - x;
        // For x 5 and offset 0, the first row's base is -5, so column 5 reads index 0.
        for (int col = colStart; col < colEnd; ++col) {
            const uint32_t s = static_cast<uint32_t>(rgbData[rowBase + col]);
            // Without alpha processing the source word is stored whole, its top byte included.
            if (!processAlpha) {
                dst[col] = s;
                continue;
            }
            const uint32_t d = dst[col];
            const uint32_t a = s >> 24;
            // Red and blue blend together in one word; a negative blue difference
            // may borrow one unit from red, which is accepted.
            const uint32_t rb = (d & 0x00FF00FFu) + ((a * ((s & 0x00FF00FFu) - (d & 0x00FF00FFu))) >> 8);
            // A negative difference wraps in unsigned arithmetic; the surplus bit ends up above
            // the colour bits, and the masks below remove it. Dividing by 256 means that 255 at
            // alpha 255 over black gives 254.
            const uint32_t g = (d & 0x0000FF00u) + ((a * ((s & 0x0000FF00u) - (d & 0x0000FF00u))) >> 8);
            dst[col] = (rb & 0x00FF00FFu) | (g & 0x0000FF00u) | 0xFF000000u;
        }
    }
}

// The destination is always the top left corner, as the anchor is not applied. src must not be
// null.
void Graphics::drawRegion(Image* src, int x_src, int y_src, int width, int height, int transform, int x_dest,
                          int y_dest, int /*anchor*/)
{
    const QImage* image = src->drawableImage();
    if (!image)
        return;
    const QRect source(x_src, y_src, width, height);
    if (transform == 0) {
        m_pQPainter->drawImage(QRect(x_dest, y_dest, width, height), *image, source);
        return;
    }
    m_pQPainter->save();
    // The origin moves to the middle of the target so that mirroring keeps it in place: a width of
    // 8 at x 10 puts the origin at 14, and -4 to 4 covers 10 to 18 either way.
    m_pQPainter->translate(x_dest + (width >> 1), y_dest + (height >> 1));
    // Only the left-right mirror has an effect: FLIP_Y reaches here but no sprite uses it,
    // and frame entries are never mirrored vertically either.
    if (transform & FLIP_X)
        m_pQPainter->scale(-1, 1);
    m_pQPainter->drawImage(QRect(-(width >> 1), -(height >> 1), width, height), *image, source);
    m_pQPainter->restore();
}

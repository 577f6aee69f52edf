// Reads the X window dumps that xwd writes (true-colour pictures), for the real-window tests.
#pragma once
#include <QByteArray>
#include <QImage>

// A picture of 24 or 32 bits per pixel in Z format; a null image for anything else.
inline QImage readXwd(const QByteArray& data)
{
    enum { XWD_HEADER_SIZE, XWD_PIXMAP_FORMAT = 2, XWD_WIDTH = 4, XWD_HEIGHT, XWD_BYTE_ORDER = 7, XWD_BITS_PER_PIXEL = 11, XWD_BYTES_PER_LINE,
           XWD_RED_MASK = 14, XWD_GREEN_MASK, XWD_BLUE_MASK, XWD_NCOLORS = 19, XWD_HEADER_FIELDS = 25 };
    if (data.size() < XWD_HEADER_FIELDS * 4)
        return QImage();
    auto field = [&](int i) {
        // The header is always written most significant byte first.
        const auto* p = reinterpret_cast<const unsigned char*>(data.constData()) + 4 * i;
        return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
    };
    const quint32 bpp = field(XWD_BITS_PER_PIXEL), stride = field(XWD_BYTES_PER_LINE);
    const int w = static_cast<int>(field(XWD_WIDTH)), h = static_cast<int>(field(XWD_HEIGHT));
    const qint64 start = qint64(field(XWD_HEADER_SIZE)) + qint64(field(XWD_NCOLORS)) * 12;
    if (field(XWD_PIXMAP_FORMAT) != 2 || (bpp != 24 && bpp != 32) || w <= 0 || h <= 0
        || start + qint64(stride) * h > data.size() || field(XWD_RED_MASK) != 0xFF0000u
        || field(XWD_GREEN_MASK) != 0xFF00u || field(XWD_BLUE_MASK) != 0xFFu)
        return QImage();
    const bool msbFirst = field(XWD_BYTE_ORDER) == 1;
    const int bytes = static_cast<int>(bpp / 8);
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const unsigned char*>(data.constData()) + start + qint64(stride) * y;
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = row + x * bytes;
            quint32 v = 0;
            for (int b = 0; b < bytes; ++b)
                v |= quint32(p[b]) << (8 * (msbFirst ? bytes - 1 - b : b));
            image.setPixel(x, y, 0xFF000000u | (v & 0xFFFFFFu));
        }
    }
    return image;
}

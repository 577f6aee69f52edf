// Sprite test fixtures: description and picture elements built from plain tables, and a canvas to paint on.
#pragma once
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include <QImage>
#include <cstdint>
#include <memory>
#include <vector>

namespace spritefixtures {

typedef std::vector<uint8_t> Bytes;

struct Module {
    int x, y, w, h;
};
struct Entry {
    int module, x, y, flags;
};
struct Frame {
    int w, h, anchorX, anchorY;
    std::vector<Entry> entries;
};
struct Step {
    int frame, ticks, dx, dy, flags;
};
struct Description {
    std::vector<Module> modules;
    std::vector<Frame> frames;
    std::vector<std::vector<Step>> anims;
    std::vector<std::vector<int>> mappings; // mappings 1..NMAP
};

// The description element with the encodings and optional blocks that flags selects; ticks
// are written as they stand (255 for a hold).
inline Bytes encodeDescription(const Description& d, int flags)
{
    Bytes out;
    auto put8 = [&](int v) { out.push_back(static_cast<uint8_t>(v)); };
    auto put16 = [&](int v) {
        put8(v);
        put8(v >> 8);
    };
    auto field = [&](int bit, int v) { (flags & bit) ? put16(v) : put8(v); };
    put16(flags);
    field(0x0004, static_cast<int>(d.modules.size()));
    for (const Module& m : d.modules)
        field(0x0001, m.x);
    for (const Module& m : d.modules)
        field(0x0002, m.y);
    for (const Module& m : d.modules)
        field(0x0100, m.w);
    for (const Module& m : d.modules)
        field(0x0200, m.h);
    field(0x0008, static_cast<int>(d.frames.size()));
    if (flags & 0x0080) {
        for (const Frame& f : d.frames)
            field(0x0400, f.w);
        for (const Frame& f : d.frames)
            field(0x0800, f.h);
    }
    for (const Frame& f : d.frames)
        put8(f.anchorX);
    for (const Frame& f : d.frames)
        put8(f.anchorY);
    for (const Frame& f : d.frames)
        put16(static_cast<int>(f.entries.size()));
    if (flags & 0x0040)
        for (const Frame& f : d.frames)
            for (const Entry& e : f.entries)
                put8(e.flags);
    for (const Frame& f : d.frames)
        for (const Entry& e : f.entries)
            put16(e.module);
    for (const Frame& f : d.frames)
        for (const Entry& e : f.entries)
            field(0x4000, e.x);
    for (const Frame& f : d.frames)
        for (const Entry& e : f.entries)
            field(0x8000, e.y);
    put8(static_cast<int>(d.anims.size()));
    for (const std::vector<Step>& a : d.anims)
        put8(static_cast<int>(a.size()));
    for (const std::vector<Step>& a : d.anims)
        for (const Step& s : a)
            field(0x0008, s.frame);
    for (const std::vector<Step>& a : d.anims)
        for (const Step& s : a)
            put8(s.ticks);
    if (flags & 0x0020) {
        for (const std::vector<Step>& a : d.anims)
            for (const Step& s : a)
                field(0x1000, s.dx);
        for (const std::vector<Step>& a : d.anims)
            for (const Step& s : a)
                field(0x2000, s.dy);
    }
    if (flags & 0x0040)
        for (const std::vector<Step>& a : d.anims)
            for (const Step& s : a)
                put8(s.flags);
    put8(static_cast<int>(d.mappings.size()));
    for (const std::vector<int>& map : d.mappings)
        for (int m : map)
            field(0x0004, m);
    return out;
}

// Palette index k > 0 of the fixture pictures; every component survives the trip through RGB565.
inline QRgb fixtureColour(int k) { return qRgb(8 * k, 4 * k, 200); }
constexpr int kFixtureColours = 32;

// A one-palette raw picture whose entry 0 is the transparent key and entry k is fixtureColour(k).
inline Bytes encodePicture(int width, int height, const std::vector<uint8_t>& pixels)
{
    Bytes out{0x21, kFixtureColours, 0xFF, 0x00, 0xFF, 0x00};
    for (int k = 1; k < kFixtureColours; ++k) {
        const QRgb c = fixtureColour(k);
        out.insert(out.end(), {static_cast<uint8_t>(qBlue(c)), static_cast<uint8_t>(qGreen(c)),
                               static_cast<uint8_t>(qRed(c)), 0xFF});
    }
    out.insert(out.end(), {static_cast<uint8_t>(width), static_cast<uint8_t>(width >> 8),
                           static_cast<uint8_t>(height), static_cast<uint8_t>(height >> 8)});
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// A black 32-bit picture with its drawing context; indexAt reads a pixel back as a fixture
// palette index (0 for the untouched background, -1 for any other colour).
class Canvas {
public:
    Canvas(int width, int height) : m_qimage(new QImage(width, height, QImage::Format_RGB32))
    {
        m_qimage->fill(qRgb(0, 0, 0));
        m_image.reset(new Image(m_qimage));
    }
    Graphics* g() { return m_image->getGraphics(); }
    int indexAt(int x, int y) const
    {
        const QRgb c = m_qimage->pixel(x, y) | 0xFF000000u;
        if (c == qRgb(0, 0, 0))
            return 0;
        for (int k = 1; k < kFixtureColours; ++k)
            if (c == fixtureColour(k))
                return k;
        return -1;
    }
    // Indices of pixels x0..x1 (both included) of row y.
    std::vector<int> row(int y, int x0, int x1) const
    {
        std::vector<int> out;
        for (int x = x0; x <= x1; ++x)
            out.push_back(indexAt(x, y));
        return out;
    }
    bool blank() const
    {
        for (int y = 0; y < m_qimage->height(); ++y)
            for (int x = 0; x < m_qimage->width(); ++x)
                if (indexAt(x, y) != 0)
                    return false;
        return true;
    }

private:
    QImage* m_qimage; // owned by m_image
    std::unique_ptr<Image> m_image;
};

} // namespace spritefixtures

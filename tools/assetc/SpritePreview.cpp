// Contact sheets of the compiled sprites: every frame at its anchor, for a person to look at.
#include "SpritePreview.h"
#include "Picture.h"
#include <algorithm>
#include <cstdio>

namespace {

constexpr int kMargin = 4;
constexpr int kLabelHeight = 7;
constexpr int kCheckerSide = 8;
constexpr int kMaxSheetWidth = 640; // before the sheet is doubled like the game's screen
constexpr int kScale = 3;
constexpr int kCrossArm = 4; // on the enlarged sheet
constexpr QRgb kCheckerDark = 0xFF2A2A2A;
constexpr QRgb kCheckerLight = 0xFF383838;
constexpr QRgb kFrameOutline = 0xFF5A5A70;
constexpr QRgb kAnchorCross = 0xFF00FF40;
constexpr QRgb kLabel = 0xFFF0F0F0;

// Digits 0-9 in 3 x 5 pixels, one row of three bits per entry, top row first.
constexpr uint8_t kDigits[10][5] = {{7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 3, 1, 7},
                                    {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 2, 2, 2},
                                    {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}};

void plot(QImage& sheet, int x, int y, QRgb colour)
{
    if (x >= 0 && y >= 0 && x < sheet.width() && y < sheet.height())
        sheet.setPixel(x, y, colour);
}

void drawNumber(QImage& sheet, int x, int y, int number)
{
    const std::string digits = std::to_string(number);
    for (char d : digits) {
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col)
                if (kDigits[d - '0'][row] & (4 >> col))
                    plot(sheet, x + col, y + row, kLabel);
        x += 4;
    }
}

struct Extent {
    int left = 0, top = 0, right = 0, bottom = 0; // relative to the anchor point, right and bottom excluded
    void add(int l, int t, int r, int b)
    {
        left = std::min(left, l);
        top = std::min(top, t);
        right = std::max(right, r);
        bottom = std::max(bottom, b);
    }
};

// What a frame covers around its anchor: its stored rectangle and every entry.
Extent frameExtent(const CompiledSprite& sprite, const CompiledFrame& f)
{
    Extent e;
    e.add(-f.anchorX - 1, -f.anchorY - 1, f.width - f.anchorX + 1, f.height - f.anchorY + 1);
    for (const CompiledEntry& entry : f.entries) {
        const SpriteModule& m = sprite.modules[entry.module];
        const int x = entry.x - f.anchorX - 1, y = entry.y - f.anchorY;
        e.add(x, y, x + m.width + 1, y + m.height);
    }
    e.add(-2, -2, 3, 3); // room for the cross
    return e;
}

// Paints the frame as the game does with no flags: entry 0 on top; a mirrored module of odd
// width lands one pixel further left, as the game's region blit places it.
void drawFrame(QImage& sheet, const CompiledSprite& sprite, const CompiledFrame& f, int anchorX, int anchorY)
{
    const std::vector<uint32_t>& palette = sprite.palettes[0];
    const int left = anchorX - f.anchorX, top = anchorY - f.anchorY;
    for (int x = left - 1; x <= left + f.width; ++x) {
        plot(sheet, x, top - 1, kFrameOutline);
        plot(sheet, x, top + f.height, kFrameOutline);
    }
    for (int y = top - 1; y <= top + f.height; ++y) {
        plot(sheet, left - 1, y, kFrameOutline);
        plot(sheet, left + f.width, y, kFrameOutline);
    }
    for (auto entry = f.entries.rbegin(); entry != f.entries.rend(); ++entry) {
        const SpriteModule& m = sprite.modules[entry->module];
        const bool mirrored = entry->flags & 1;
        const int x0 = left + entry->x - (mirrored ? (m.width & 1) : 0), y0 = top + entry->y;
        for (int j = 0; j < m.height; ++j)
            for (int i = 0; i < m.width; ++i) {
                const uint32_t rgb = palette[sprite.atlas[static_cast<size_t>(m.y + j) * sprite.atlasWidth + m.x + i]];
                if (rgb != kKeyColour)
                    plot(sheet, x0 + (mirrored ? m.width - 1 - i : i), y0 + j, 0xFF000000u | rgb);
            }
    }
}

// Drawn on the enlarged sheet with thin lines, so that it hides little of the art: its centre
// is the top-left corner of the anchor pixel.
void drawCross(QImage& sheet, int x, int y)
{
    for (int d = -kCrossArm; d <= kCrossArm; ++d) {
        plot(sheet, x + d, y, kAnchorCross);
        plot(sheet, x, y + d, kAnchorCross);
    }
}

} // namespace

QImage renderContactSheet(const CompiledSprite& sprite)
{
    Extent all;
    for (const CompiledFrame& f : sprite.frames) {
        const Extent e = frameExtent(sprite, f);
        all.add(e.left, e.top, e.right, e.bottom);
    }
    const int cellWidth = std::max(all.right - all.left, 4 * 5) + 2 * kMargin;
    const int cellHeight = all.bottom - all.top + 2 * kMargin + kLabelHeight;
    const int count = static_cast<int>(sprite.frames.size());
    const int columns = std::max(1, std::min(count, kMaxSheetWidth / cellWidth));
    const int rows = (count + columns - 1) / columns;
    QImage sheet(columns * cellWidth, rows * cellHeight, QImage::Format_RGB32);
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x)
            sheet.setPixel(x, y, ((x / kCheckerSide + y / kCheckerSide) & 1) ? kCheckerLight : kCheckerDark);
    const int anchorX = kMargin - all.left, anchorY = kLabelHeight + kMargin - all.top;
    for (int i = 0; i < count; ++i) {
        const int cellX = (i % columns) * cellWidth, cellY = (i / columns) * cellHeight;
        drawNumber(sheet, cellX + 1, cellY + 1, i);
        drawFrame(sheet, sprite, sprite.frames[i], cellX + anchorX, cellY + anchorY);
    }
    QImage enlarged = sheet.scaled(sheet.width() * kScale, sheet.height() * kScale);
    for (int i = 0; i < count; ++i)
        drawCross(enlarged, ((i % columns) * cellWidth + anchorX) * kScale,
                  ((i / columns) * cellHeight + anchorY) * kScale);
    return enlarged;
}

bool previewSprites(const std::string& assetsDir, const std::string& previewDir)
{
    std::vector<CompiledSprite> sprites;
    if (!compileSpriteSources(assetsDir, sprites))
        return false;
    for (const CompiledSprite& sprite : sprites) {
        const std::string path = previewDir + "/sprite-" + std::to_string(sprite.number) + ".png";
        if (!renderContactSheet(sprite).save(QString::fromStdString(path), "PNG")) {
            std::fprintf(stderr, "vyrnox-assetc: cannot write %s\n", path.c_str());
            return false;
        }
    }
    return true;
}

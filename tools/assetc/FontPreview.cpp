// Glyph sheets and sample lines of the compiled fonts, drawn as the game draws them, for a person to look at.
#include "FontPreview.h"
#include "Picture.h"
#include <QDir>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int kSheetColumns = 16;
constexpr int kSheetScale = 3;
constexpr int kCellMargin = 3;
constexpr int kWindowScale = 2; // the logical screen is shown doubled
constexpr int kScreenWidth = 240;
constexpr int kTextMargin = 4;
constexpr int kLineGap = 2;
constexpr QRgb kBackground = 0xFF202020;
constexpr QRgb kLineBox = 0xFF2C2C38;
constexpr QRgb kBaseline = 0xFF4A4A70;
constexpr QRgb kScreenEdge = 0xFF803030;
constexpr QRgb kLabel = 0xFF969696;
constexpr QRgb kPanel = 0xFF102040; // a menu's blue, behind the title lines so that their outline shows
constexpr int kLabelPixels = 9;

// sampleSheet chooses lines by position: the first one for each further ink, and the first four
// for the title font. Reordering the list changes what those show.
const char* const kSamples[] = {
    "STAGE 1  READY  HIGH SCORE 30000",
    "Ça résiste: ÀÉÎÔÜ ñ ß ¿¡ «»",
    "the quick brown fox jumps over the lazy dog",
    "PACK MY BOX WITH FIVE DOZEN LIQUOR JUGS",
    "Ïï Íí Ìì Îî Ÿÿ Çç Ññ Ää Öö Üü Èè Ëë Òò Ùù Ûû",
    "© 2026 ORBEK - 100% (x+y) <OK> [#*=_] 'a' \"b\" 1/2 & ;",
    "1UP  00  SHOTS FIRED  HIT-MISS RATIO  75%",
};

// The order of the two lists does not matter, since the parser lets a character be drawn or
// composed but not both.
const FontRecord* recordOf(const CompiledFont& font, int glyph)
{
    for (const std::vector<FontRecord>* list : {&font.plain, &font.special})
        for (const FontRecord& r : *list)
            if (r.glyph == glyph)
                return &r;
    return nullptr;
}

// A glyph of the library that this font lacks draws nothing and still moves the pen by the
// spacing.
int advanceOf(const CompiledFont& font, int glyph)
{
    const FontRecord* r = recordOf(font, glyph);
    return (r ? r->width : 0) + font.spacing;
}

// The glyphs of the library that the text holds; characters outside it are left out.
std::vector<int> glyphsOf(const CharacterLibrary& library, const std::string& text)
{
    std::vector<int> glyphs;
    for (uint ucs : QString::fromUtf8(text.c_str()).toUcs4()) {
        const int glyph = glyphIndexOf(library.codes, ucs);
        if (glyph >= 0)
            glyphs.push_back(glyph);
    }
    return glyphs;
}

int fontTextWidth(const CompiledFont& font, const CharacterLibrary& library, const std::string& text)
{
    int width = 0;
    for (int glyph : glyphsOf(library, text))
        width += advanceOf(font, glyph);
    // The spacing after the last glyph is not part of the text: three glyphs 7 wide with spacing 1
    // give 24 - 1 = 23. A text without known glyphs gives minus the spacing.
    return width - font.spacing;
}

void fill(QImage& image, int x, int y, int w, int h, QRgb colour)
{
    for (int j = std::max(0, y); j < std::min(image.height(), y + h); ++j)
        for (int i = std::max(0, x); i < std::min(image.width(), x + w); ++i)
            image.setPixel(i, j, colour);
}

QImage glyphSheet(const CompiledFont& font, const CharacterLibrary& library)
{
    std::vector<int> glyphs;
    // The extents start from the line itself and grow with glyphs that leave it. With baseline 11,
    // a glyph of base 13 raises above to 13, so accents do not run into the cell overhead.
    int widest = 1, above = font.baseline, below = font.height - font.baseline;
    for (size_t g = 0; g < library.codes.size(); ++g)
        if (const FontRecord* r = recordOf(font, static_cast<int>(g))) {
            glyphs.push_back(static_cast<int>(g));
            widest = std::max(widest, r->width);
            above = std::max(above, r->base);
            below = std::max(below, r->height - r->base);
        }
    const int cellWidth = widest + 2 * kCellMargin, cellHeight = above + below + 2 * kCellMargin;
    // Rounds up, so a last row that is only partly filled still gets its space: 100 glyphs take 7
    // rows.
    const int rows = (static_cast<int>(glyphs.size()) + kSheetColumns - 1) / kSheetColumns;
    const int blockHeight = rows * cellHeight;
    // Each palette gets a whole block of rows, one below the other.
    QImage sheet(kSheetColumns * cellWidth, blockHeight * static_cast<int>(font.palettes.size()), QImage::Format_RGB32);
    sheet.fill(kBackground);
    for (size_t p = 0; p < font.palettes.size(); ++p)
        for (size_t i = 0; i < glyphs.size(); ++i) {
            const int x = static_cast<int>(i % kSheetColumns) * cellWidth + kCellMargin;
            // This is the top of the line, not of the cell. Adding the font's baseline lands every
            // glyph of a row at the same height, above rows below the cell's margin.
            const int top = static_cast<int>(p) * blockHeight + static_cast<int>(i / kSheetColumns) * cellHeight
                            + kCellMargin + above - font.baseline;
            const int width = recordOf(font, glyphs[i])->width;
            fill(sheet, x, top, width, font.height, kLineBox);
            fill(sheet, x - 1, top + font.baseline, width + 2, 1, kBaseline);
            drawFontGlyph(sheet, font, static_cast<int>(p), glyphs[i], x, top + font.baseline);
        }
    // The sheet is enlarged before the labels are drawn, so the numbers keep their own size. Qt's
    // default scaling does no smoothing, which leaves the font's pixels as hard squares.
    QImage enlarged = sheet.scaled(sheet.width() * kSheetScale, sheet.height() * kSheetScale);
    QPainter painter(&enlarged);
    QFont label = painter.font();
    label.setPixelSize(kLabelPixels);
    painter.setFont(label);
    painter.setPen(QColor(kLabel));
    // The loop has no palette, so the glyph indices appear on the first block alone. Cell
    // positions are multiplied by the scale because the painter works on the enlarged image.
    for (size_t i = 0; i < glyphs.size(); ++i)
        painter.drawText(static_cast<int>(i % kSheetColumns) * cellWidth * kSheetScale + 2,
                         static_cast<int>(i / kSheetColumns) * cellHeight * kSheetScale + 10, QString::number(glyphs[i]));
    return enlarged;
}

QImage sampleSheet(const std::vector<CompiledFont>& fonts, const CharacterLibrary& library)
{
    struct Line {
        const CompiledFont* font;
        int palette;
        std::string text;
    };
    std::vector<Line> lines;
    // The lines keep pointers into fonts, which must hold at least three entries and stay
    // unchanged until the drawing is done.
    for (const char* text : kSamples)
        lines.push_back({&fonts[0], 0, text});
    // Starts at 1 because the samples above already show the first ink.
    for (size_t p = 1; p < fonts[0].palettes.size(); ++p)
        lines.push_back({&fonts[0], static_cast<int>(p), kSamples[0]});
    for (const char* text : {kSamples[0], kSamples[1], kSamples[2], kSamples[3]})
        lines.push_back({&fonts[1], 0, text});
    lines.push_back({&fonts[2], 0, "0123456789"});
    int height = kTextMargin, width = kScreenWidth;
    for (const Line& l : lines) {
        height += l.font->height + kLineGap;
        width = std::max(width, fontTextWidth(*l.font, library, l.text) + 2 * kTextMargin);
    }
    QImage screen(width, height, QImage::Format_RGB32);
    screen.fill(0xFF000000);
    // The mark stands just past the logical screen. If no line is wider than 240 the image ends
    // there and fill clips it away; otherwise it shows where the game's screen would cut the text.
    fill(screen, kScreenWidth, 0, 1, height, kScreenEdge);
    int y = kTextMargin;
    for (const Line& l : lines) {
        // The panel takes half a gap above and below the line, so the panels of successive title
        // lines join. It also covers the screen edge, which is therefore drawn again.
        if (l.font == &fonts[1]) {
            fill(screen, 0, y - kLineGap / 2, width, l.font->height + kLineGap, kPanel);
            fill(screen, kScreenWidth, y - kLineGap / 2, 1, l.font->height + kLineGap, kScreenEdge);
        }
        drawFontText(screen, *l.font, library, l.palette, l.text, kTextMargin, y);
        y += l.font->height + kLineGap;
    }
    return screen.scaled(width * kWindowScale, height * kWindowScale);
}

bool save(const QImage& image, const std::string& path)
{
    if (image.save(QString::fromStdString(path), "PNG"))
        return true;
    std::fprintf(stderr, "vyrnox-assetc: cannot write %s\n", path.c_str());
    return false;
}

} // namespace

void drawFontGlyph(QImage& image, const CompiledFont& font, int palette, int glyph, int x, int y)
{
    const FontRecord* r = recordOf(font, glyph);
    if (!r)
        return;
    if (r->special) {
        // As the game draws it: a negative accent offset moves the base right instead.
        const bool shifted = r->dx[1] < 0;
        // Mirrors the box of composeRecord: with an accent offset of -2 and x = 10, the base goes
        // to 12 and the accent to 10. The recursion ends after one step, because both components
        // are plain glyphs.
        drawFontGlyph(image, font, palette, r->component[0], shifted ? x - r->dx[1] : x + r->dx[0], y + r->dy[0]);
        drawFontGlyph(image, font, palette, r->component[1], shifted ? x : x + r->dx[1], y + r->dy[1]);
        return;
    }
    // The palette is not checked here; it must be an index into font.palettes.
    const std::vector<uint32_t>& colours = font.palettes[static_cast<size_t>(palette)];
    for (int j = 0; j < r->height; ++j)
        for (int i = 0; i < r->width; ++i) {
            const uint32_t rgb = colours[font.picture[static_cast<size_t>(r->y + j) * font.pictureWidth + r->x + i]];
            // The y passed in is the baseline, so the first picture row lies base rows above it:
            // with y = 20 and base 9, drawing starts at row 11.
            const int px = x + i, py = y - r->base + j;
            // Skipping the key colour lets an accent's empty pixels leave the base beneath it
            // visible. Pixels outside the image are dropped one by one, so a glyph may hang over
            // any edge.
            if (rgb != kKeyColour && px >= 0 && py >= 0 && px < image.width() && py < image.height())
                image.setPixel(px, py, 0xFF000000u | rgb);
        }
}

int drawFontText(QImage& image, const CompiledFont& font, const CharacterLibrary& library, int palette,
                 const std::string& text, int x, int y)
{
    for (int glyph : glyphsOf(library, text)) {
        // Turns the line's top into the baseline that drawFontGlyph expects.
        drawFontGlyph(image, font, palette, glyph, x, y + font.baseline);
        x += advanceOf(font, glyph);
    }
    return x - font.spacing;
}

bool previewFonts(const std::string& assetsDir, const std::string& previewDir)
{
    // A folder of other assets alone (as some tests compile) has no fonts to show.
    if (!QDir(QString::fromStdString(assetsDir + "/fonts")).exists())
        return true;
    CharacterLibrary library;
    std::vector<CompiledFont> fonts;
    if (!compileFontSources(assetsDir, library, fonts))
        return false;
    for (const CompiledFont& font : fonts)
        if (!save(glyphSheet(font, library), previewDir + "/font-" + std::to_string(font.number) + ".png"))
            return false;
    return save(sampleSheet(fonts, library), previewDir + "/font-samples.png");
}

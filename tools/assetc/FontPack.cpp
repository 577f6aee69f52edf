// The font package (fn0.bar): the character library, and each font's descriptor and glyph picture.
#include "FontPack.h"
#include "CharacterLibrary.h"
#include "FontPreview.h"
#include "Picture.h"
#include <algorithm>

namespace {

// The constant exists for its initialiser: the call registers the builder and the preview for
// fn0.bar during static initialisation, before any function here is used.
const bool registered = registerPackBuilder({"fn0.bar", buildFontPack, previewFonts});

// Glyph records keep their picture corner in unsigned bytes, so the picture is packed in rows of
// at most this width and no glyph may start below row 255.
constexpr int kPictureWidth = 256;
constexpr int kMaxCorner = 255;
constexpr int kMaxRecordSize = 127;

bool isSpace(uint32_t code) { return code == 0x20 || code == 0xA0; }


// The inked rows of a drawn glyph: its cell in the picture.
struct Cell {
    int glyph = 0;
    // Points into the glyph map of the FontSource, which compileFont holds by const reference for
    // as long as the cells live.
    const FontGrid* grid = nullptr;
    int firstRow = 0; // grid row
    int rows = 0;
};

// Blank rows are cut off above and below, but blank columns stay because the width is also the
// pen's advance. Ink in rows 3 to 13 gives firstRow 3 and 11 rows; a glyph without ink gives 0
// rows.
Cell cropped(int glyph, const FontGrid& g)
{
    Cell c;
    c.glyph = glyph;
    c.grid = &g;
    int first = -1, last = -1;
    for (int y = 0; y < g.rows; ++y)
        for (int x = 0; x < g.width; ++x)
            if (g.at(x, y)) {
                first = first < 0 ? y : first;
                last = y;
            }
    c.firstRow = std::max(0, first);
    c.rows = first < 0 ? 0 : last - first + 1;
    return c;
}

// Shelf packing, tallest cells first.
bool packPicture(const FontSource& source, std::vector<Cell>& cells, CompiledFont& out)
{
    // With falling heights the first cell of a shelf is its tallest, so later cells waste little
    // room. The sort is stable, so cells of equal height stay in code point order and the same
    // source gives the same picture.
    std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.rows > b.rows; });
    int x = 0, y = 0, shelf = 0;
    std::vector<std::pair<int, int>> corners;
    for (const Cell& c : cells) {
        // A blank glyph needs no pixels, but it still pushes a corner because corners[i] must
        // belong to cells[i] in the second loop.
        if (c.rows == 0) {
            corners.push_back({0, 0});
            continue;
        }
        // A cell may end exactly at the edge: at x = 248 a width of 8 fits, at x = 250 it opens a
        // new shelf below the tallest cell of this one.
        if (x + c.grid->width > kPictureWidth) {
            x = 0;
            y += shelf;
            shelf = 0;
        }
        // Only the corner is limited. A cell that starts at row 250 may reach below row 255, so
        // the picture can be taller than 256 rows.
        if (y > kMaxCorner)
            return sourceError(source.file, c.grid->line,
                               "the glyphs do not fit a picture " + std::to_string(kPictureWidth)
                                   + " pixels wide with every glyph starting above row " + std::to_string(kMaxCorner + 1));
        corners.push_back({x, y});
        out.pictureWidth = std::max(out.pictureWidth, x + c.grid->width);
        out.pictureHeight = std::max(out.pictureHeight, y + c.rows);
        x += c.grid->width;
        shelf = std::max(shelf, c.rows);
    }
    // When every cell is blank no size was gathered, so a picture of one key pixel is made.
    out.pictureWidth = std::max(1, out.pictureWidth);
    out.pictureHeight = std::max(1, out.pictureHeight);
    out.picture.assign(static_cast<size_t>(out.pictureWidth) * out.pictureHeight, 0);
    for (size_t i = 0; i < cells.size(); ++i) {
        const Cell& c = cells[i];
        const FontGrid& g = *c.grid;
        FontRecord r;
        r.glyph = c.glyph;
        r.width = g.width;
        r.height = c.rows;
        // The base counts rows from the first inked row down to the baseline. With baseline 11,
        // top 0 and firstRow 2 it is 9; ink that starts at row 12 gives -1, below the baseline.
        r.base = source.baseline - (g.top + c.firstRow);
        r.x = corners[i].first;
        r.y = corners[i].second;
        if (!fitsSigned8(r.base) || r.height > kMaxRecordSize)
            return sourceError(source.file, g.line, "the glyph reaches too far from the baseline");
        for (int row = 0; row < c.rows; ++row)
            for (int col = 0; col < g.width; ++col)
                out.picture[static_cast<size_t>(r.y + row) * out.pictureWidth + r.x + col] = g.at(col, c.firstRow + row);
        // The records arrive here in packing order, by height; compileFont sorts them by glyph
        // afterwards.
        out.plain.push_back(r);
    }
    return true;
}

// The result points into font.plain and lasts until that vector grows or is sorted. composeRecord
// only appends to font.special, so its two pointers hold.
const FontRecord* plainRecord(const CompiledFont& font, int glyph)
{
    for (const FontRecord& r : font.plain)
        if (r.glyph == glyph)
            return &r;
    return nullptr;
}

// The special record of a composition: its box spans both components as the game places them
// (a negative accent offset moves the base right instead, so nothing lies left of the pen).
bool composeRecord(const FontSource& source, const FontComposition& c, int glyph, int base, int accent,
                   CompiledFont& out)
{
    // Both records exist: the parser's finish accepts only compositions of drawn glyphs, and
    // packPicture has made a plain record for each drawn glyph before this runs.
    const FontRecord* b = plainRecord(out, base);
    const FontRecord* a = plainRecord(out, accent);
    FontRecord r;
    r.glyph = glyph;
    r.special = true;
    r.component[0] = base;
    r.component[1] = accent;
    r.dx[1] = c.dx;
    r.dy[1] = c.dy;
    // With an offset of -2, a base 8 wide and an accent 5 wide, the base moves to 2 and the accent
    // stays at 0, so the box is max(10, 5) = 10 wide.
    const int baseX = c.dx < 0 ? -c.dx : 0, accentX = c.dx < 0 ? 0 : c.dx;
    r.width = std::max(baseX + b->width, accentX + a->width);
    // Rows relative to the baseline, downwards.
    int top = 0, bottom = 0;
    bool any = false;
    // The first component with ink sets both bounds and the second widens them; starting from 0
    // would stretch the box to the baseline. A base glyph with base 9 and height 9 spans -9 to 0.
    // An accent with base 12, height 2 and dy -1 spans -13 to -11. Together they give height 13
    // and base 13.
    const auto span = [&](const FontRecord* p, int dy) {
        if (p->height == 0)
            return;
        const int t = dy - p->base;
        top = any ? std::min(top, t) : t;
        bottom = any ? std::max(bottom, t + p->height) : t + p->height;
        any = true;
    };
    span(b, 0);
    span(a, c.dy);
    r.height = bottom - top;
    r.base = -top;
    if (r.width > kMaxRecordSize || r.height > kMaxRecordSize || !fitsSigned8(r.base))
        return sourceError(source.file, c.line, "the composed glyph is too large");
    out.special.push_back(r);
    return true;
}

bool inLibrary(const FontSource& source, const CharacterLibrary& library, uint32_t code, int line, int& glyph)
{
    glyph = glyphIndexOf(library.codes, code);
    return glyph >= 0 || sourceError(source.file, line, describeCode(code) + " is not in the character library");
}

} // namespace

bool compileFont(const FontSource& source, const CharacterLibrary& library, CompiledFont& out)
{
    out = CompiledFont();
    out.number = source.number;
    out.height = source.height;
    out.baseline = source.baseline;
    out.space = source.space;
    out.spacing = source.spacing;
    out.palettes = source.palettes;
    // The parser limits a written height to 127, but 'tall' stretches it afterwards: 100 rows
    // become 150. The descriptor stores both values in one byte, so they are tested again.
    if (!fitsSigned8(source.height) || !fitsSigned8(source.baseline))
        return sourceError(source.file, 0, "the line is taller than 127 rows");
    // A font for the whole library must cover every entry except the spaces. The error names the
    // line in the library, since the font source has no line for what it lacks.
    if (source.wholeLibrary)
        for (size_t i = 0; i < library.codes.size(); ++i) {
            const uint32_t code = library.codes[i];
            const bool composed = std::any_of(source.compositions.begin(), source.compositions.end(),
                                              [code](const FontComposition& c) { return c.code == code; });
            if (!isSpace(code) && !source.glyphs.count(code) && !composed)
                return sourceError(library.file, library.lines[i],
                                   describeCode(code) + " has neither a glyph nor a composition in " + source.file);
        }
    std::vector<Cell> cells;
    for (const auto& entry : source.glyphs) {
        int glyph = 0;
        if (isSpace(entry.first))
            return sourceError(source.file, entry.second.line, "the spaces are drawn by the 'space' width alone");
        if (!inLibrary(source, library, entry.first, entry.second.line, glyph))
            return false;
        cells.push_back(cropped(glyph, entry.second));
    }
    // Packing must come before the compositions, which look up the finished plain records of their
    // parts.
    if (!packPicture(source, cells, out))
        return false;
    // The spaces have no grid, so their records are added after packing, with a width and no rows.
    // A font cut down by 'only' gets none.
    if (source.wholeLibrary)
        for (size_t i = 0; i < library.codes.size(); ++i)
            if (isSpace(library.codes[i])) {
                FontRecord r;
                r.glyph = static_cast<int>(i);
                r.width = source.space;
                out.plain.push_back(r);
            }
    std::sort(out.plain.begin(), out.plain.end(), [](const FontRecord& a, const FontRecord& b) { return a.glyph < b.glyph; });
    for (const FontComposition& c : source.compositions) {
        int glyph = 0, base = 0, accent = 0;
        // The chain stops at the first failure, so composeRecord sees only valid glyph indices.
        if (!inLibrary(source, library, c.code, c.line, glyph) || !inLibrary(source, library, c.base, c.line, base)
            || !inLibrary(source, library, c.accent, c.line, accent) || !composeRecord(source, c, glyph, base, accent, out))
            return false;
    }
    std::sort(out.special.begin(), out.special.end(),
              [](const FontRecord& a, const FontRecord& b) { return a.glyph < b.glyph; });
    return true;
}

Bytes encodeFontDescriptor(const CompiledFont& font)
{
    // The header takes 13 bytes, a plain record 6 and a special one 10, so 100 plain and 50
    // special records make 13 + 600 + 500 = 1113 bytes.
    Bytes out{'F', 'A', 'C'};
    // Negative values are stored as two's complement: a base of -3 becomes the byte 253.
    const auto put8 = [&out](int v) { out.push_back(static_cast<uint8_t>(v)); };
    const auto put16 = [&out](int v) { putBe16(out, static_cast<uint32_t>(v)); };
    put8(font.height);
    put8(font.baseline);
    put8(font.space);
    put8(font.spacing);
    put16(static_cast<int>(font.plain.size()));
    put16(static_cast<int>(font.special.size()));
    put16(0); // flags
    for (const FontRecord& r : font.plain) {
        put8(r.glyph);
        put8(r.width);
        put8(r.height);
        put8(r.x);
        put8(r.y);
        put8(r.base);
    }
    // Special records carry no picture corner, so their fields stand in a different order and
    // length from the plain ones.
    for (const FontRecord& r : font.special) {
        put8(r.glyph);
        put8(r.width);
        put8(r.height);
        put8(r.base);
        for (int k = 0; k < 2; ++k) {
            put8(r.component[k]);
            put8(r.dx[k]);
            put8(r.dy[k]);
        }
    }
    return out;
}

bool compileFontSources(const std::string& assetsDir, CharacterLibrary& library, std::vector<CompiledFont>& fonts)
{
    std::vector<FontSource> sources;
    if (!readCharacterLibrary(assetsDir, library) || !readFontSources(assetsDir, kFontCount, sources))
        return false;
    // readFontSources places each source at the index of its number, so fonts[f] is font f.
    fonts.assign(sources.size(), CompiledFont());
    for (size_t f = 0; f < sources.size(); ++f)
        if (!compileFont(sources[f], library, fonts[f]))
            return false;
    return true;
}

bool buildFontPack(const std::string& assetsDir, std::vector<Bytes>& elements)
{
    CharacterLibrary library;
    std::vector<CompiledFont> fonts;
    if (!compileFontSources(assetsDir, library, fonts))
        return false;
    // The caller's elements are replaced only once everything has compiled. Font f takes element 1
    // + 2f for its descriptor and 2 + 2f for its picture, so font 2 is found at 5 and 6.
    elements.clear();
    elements.push_back(encodeCharacterLibrary(library.codes));
    for (const CompiledFont& font : fonts) {
        elements.push_back(encodeFontDescriptor(font));
        elements.push_back(encodeRawPicture(font.palettes, font.pictureWidth, font.pictureHeight, font.picture));
    }
    return true;
}

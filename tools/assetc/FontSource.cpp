// The readable font sources (assets/fonts/*.fnt): pixel-grid glyphs, compositions, and fonts derived from another.
#include "FontSource.h"
#include "Assetc.h"
#include "CharacterLibrary.h"
#include "Picture.h"
#include "SourceWords.h"
#include <QDir>
#include <QString>
#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace {

constexpr int kMaxFontId = 2;
constexpr int kMaxGlyphWidth = 127; // the width field of a glyph record
constexpr int kMaxLineHeight = 127;
constexpr int kMaxPalettes = 15;
constexpr char kInk = '#';
constexpr char kBlank = '.';

// Short names for the glyphs that are awkward to type or to tell apart.
const std::map<std::string, uint32_t> kGlyphNames = {
    {"grave", 0x60},     {"acute", 0xB4},       {"circumflex", 0x2C6}, {"diaeresis", 0xA8},
    {"tilde", 0x2DC},    {"cedilla", 0xB8},     {"dotless_i", 0x131},  {"dot_above", 0x2D9},
};

std::vector<uint32_t> codePointsOf(const std::string& utf8)
{
    // Counting code points rather than UTF-16 units makes a character above U+FFFF one entry,
    // which parseGlyphName relies on.
    const QVector<uint> ucs = QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size())).toUcs4();
    return std::vector<uint32_t>(ucs.begin(), ucs.end());
}

// A glyph is named by its character, U+XXXX or one of the short names.
bool parseGlyphName(const std::string& word, uint32_t& code)
{
    // The short names are tried first and the single character last. A lone 'U' is thus still a
    // character, since parseCodePoint needs at least four digits after "U+".
    const auto named = kGlyphNames.find(word);
    if (named != kGlyphNames.end()) {
        code = named->second;
        return true;
    }
    if (parseCodePoint(word, code))
        return true;
    const std::vector<uint32_t> codes = codePointsOf(word);
    // Qt decodes malformed UTF-8 to U+FFFD, so that result is refused. A letter followed by a
    // combining accent is two code points and is refused as well.
    if (codes.size() != 1 || codes[0] == 0xFFFD)
        return false;
    code = codes[0];
    return true;
}

// Line row r of a tall font's source starts at row tallRow(r): odd rows are doubled, so a
// 14-row line becomes 21 rows, every glyph keeps its place on it, and the strokes across the
// capitals (rows 3, 7 and 11 of the text font) come out two pixels thick like their uprights.
int tallRow(int r) { return r + (r >= 0 ? r / 2 : -((1 - r) / 2)); }

FontGrid stretchTall(const FontGrid& g)
{
    FontGrid t;
    t.width = g.width;
    t.line = g.line;
    t.top = tallRow(g.top);
    // The height depends on where the grid starts, not on its row count alone: 3 rows from row 0
    // become 4, but 3 rows from row 1 become 6 - 1 = 5.
    t.rows = tallRow(g.top + g.rows) - t.top;
    for (int y = 0; y < g.rows; ++y) {
        const int row = g.top + y;
        // An even row is copied once and an odd row twice: row 3 fills rows 4 and 5, row 4 fills
        // row 6 only. The new rows follow without gaps, so appending keeps the grid in order.
        for (int copy = tallRow(row); copy < tallRow(row + 1); ++copy)
            t.pixels.insert(t.pixels.end(), g.pixels.begin() + static_cast<long>(y) * g.width,
                            g.pixels.begin() + static_cast<long>(y + 1) * g.width);
    }
    return t;
}

// The result is a row of the line, not of the grid, so glyphs with different tops can be compared.
// A grid without ink answers with its top.
int firstInkRow(const FontGrid& g)
{
    for (int y = 0; y < g.rows; ++y)
        for (int x = 0; x < g.width; ++x)
            if (g.at(x, y))
                return g.top + y;
    return g.top;
}

// The decoration of an outlined font: ink coloured by bands of line rows, a drop shadow one
// pixel right and down, and a one-pixel ring around both.
struct Decoration {
    bool used = false;
    uint32_t outline = 0, shadow = 0;
    bool hasOutline = false, hasShadow = false;
    std::vector<uint32_t> bandColours; // band k from row bandRows[k - 1] (band 0 from the top)
    // Strictly rising and one entry shorter than bandColours. A single entry of 7 gives the first
    // colour to rows above 7 and the second to row 7 and below.
    std::vector<int> bandRows;
    int line = 0;
};

class Parser {
public:
    Parser(const std::string& path, FontSource& out, int depth) : m_file(path), m_out(out), m_depth(depth) {}

    bool run()
    {
        // Binary mode leaves the line ends as they are on every platform; the carriage return of a
        // CRLF file is removed below.
        std::ifstream in(m_file, std::ios::binary);
        if (!in)
            return sourceError(m_file, 0, "cannot read the font source");
        m_out = FontSource();
        m_out.file = m_file;
        std::string line;
        for (m_line = 1; std::getline(in, line); ++m_line) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!parseLine(line))
                return false;
        }
        // The last glyph has no later line to close it, so its row count is checked here before
        // finish looks at the font as a whole.
        return closeGlyph() && finish();
    }

private:
    bool error(int line, const std::string& reason) { return sourceError(m_file, line, reason); }
    bool error(const std::string& reason) { return error(m_line, reason); }

    bool parseLine(const std::string& line)
    {
        // Indentation alone marks a grid row, because '#' is both ink and the comment sign:
        // indented it is a pixel row, in the first column it starts a comment.
        const bool indented = !line.empty() && (line[0] == ' ' || line[0] == '\t');
        const std::vector<std::string> w = splitWords(line);
        if (indented && !w.empty()) {
            if (!m_glyph)
                return error("a grid row outside a glyph");
            return gridRow(w);
        }
        // Any other line ends the open glyph, even an empty one or a comment, so the rows of a
        // grid must follow each other without a break.
        if (!closeGlyph())
            return false;
        if (w.empty() || line[0] == '#')
            return true;
        if (w[0] == "font")
            return fontLine(w);
        // The number stays negative until fontLine has read it, which makes it the sign that the
        // source has begun.
        if (m_out.number < 0)
            return error("the source must begin with 'font N'");
        if (w[0] == "from")
            return fromLine(w);
        if (w[0] == "height" || w[0] == "baseline" || w[0] == "space" || w[0] == "spacing")
            return headerLine(w);
        if (w[0] == "inks")
            return inksLine(w);
        if (w[0] == "glyph")
            return glyphLine(w);
        if (w[0] == "compose")
            return composeLine(w);
        if (w[0] == "only")
            return onlyLine(w);
        if (w[0] == "tall")
            return tallLine(w);
        if (w[0] == "outline" || w[0] == "shadow" || w[0] == "bands")
            return decorationLine(w);
        return error("unknown statement '" + w[0] + "'");
    }

    bool fontLine(const std::vector<std::string>& w)
    {
        if (m_out.number >= 0)
            return error("a second 'font' line");
        if (w.size() != 2 || !parseInt(w[1], 0, kMaxFontId, m_out.number))
            return error("expected 'font N' with N from 0 to " + std::to_string(kMaxFontId));
        // readFontSources reports a duplicate or unknown font number later and needs this line for
        // its message.
        m_out.numberLine = m_line;
        return true;
    }

    bool fromLine(const std::vector<std::string>& w)
    {
        if (w.size() != 2)
            return error("expected 'from FILE'");
        // One level of derivation is allowed. This also ends a file that names itself: its second
        // reading has depth 1 and stops at the same 'from' line.
        if (m_depth > 0)
            return error("a font derived from a derived font");
        // The source's result replaces the whole of m_out below, so glyphs or header values read
        // earlier would be lost.
        if (m_drawn || m_header)
            return error("'from' must come before the font's own lines");
        const size_t slash = m_file.find_last_of('/');
        // The name is taken relative to the folder of this file, not the working directory: in
        // assets/fonts/a.fnt, 'from b.fnt' opens assets/fonts/b.fnt.
        const std::string path = (slash == std::string::npos ? std::string() : m_file.substr(0, slash + 1)) + w[1];
        FontSource base;
        // The nested parser runs through its own finish, so the base arrives checked, with its own
        // 'only', 'tall' and decoration already applied.
        if (!Parser(path, base, m_depth + 1).run())
            return false;
        // The copy brings the base's file, number and line along. These are put back so that the
        // font keeps its own slot and its errors name the right file.
        const int number = m_out.number, numberLine = m_out.numberLine;
        m_out = base;
        m_out.file = m_file;
        m_out.number = number;
        m_out.numberLine = numberLine;
        m_derived = true;
        return true;
    }

    bool headerLine(const std::vector<std::string>& w)
    {
        const bool vertical = w[0] == "height" || w[0] == "baseline";
        // Space and spacing may use the whole range of their descriptor byte; height and baseline
        // stop at 127, and a height of 0 is refused.
        const int low = w[0] == "height" ? 1 : 0, high = vertical ? kMaxLineHeight : 255;
        int value = 0;
        if (w.size() != 2 || !parseInt(w[1], low, high, value))
            return error("expected '" + w[0] + " N' with N from " + std::to_string(low) + " to " + std::to_string(high));
        // Every grid is measured against the height as it is read, so a later change would leave
        // glyphs of two different heights.
        if (vertical && m_drawn)
            return error("'" + w[0] + "' must come before the glyphs");
        m_header = true;
        if (w[0] == "space")
            m_out.space = value;
        else if (w[0] == "spacing")
            m_out.spacing = value;
        else if (m_derived)
            // A derived font's lines come from its source; a value written here states what they are.
            m_stated.push_back({w[0] == "height" ? &m_out.height : &m_out.baseline, value, m_line, w[0]});
        else
            (w[0] == "height" ? m_out.height : m_out.baseline) = value;
        return true;
    }

    bool inksLine(const std::vector<std::string>& w)
    {
        if (w.size() < 2 || w.size() - 1 > static_cast<size_t>(kMaxPalettes))
            return error("expected 'inks RRGGBB ...' with 1 to " + std::to_string(kMaxPalettes) + " colours");
        // The last 'inks' line wins, and in a derived font it replaces the inks taken from the
        // source.
        m_out.palettes.clear();
        for (size_t i = 1; i < w.size(); ++i) {
            uint32_t rgb = 0;
            if (!parseColour(w[i], rgb) || rgb == kKeyColour)
                return error("'" + w[i] + "' is not an ink colour RRGGBB (magenta is the transparent key)");
            // Each ink becomes a palette of its own with the key at 0 and the ink at 1. The 0 and
            // 1 of a grid are thus palette indices already, and all inks share one picture.
            m_out.palettes.push_back({kKeyColour, rgb});
        }
        m_inksLine = m_line;
        return true;
    }

    bool glyphLine(const std::vector<std::string>& w)
    {
        uint32_t code = 0;
        if (w.size() != 2 || !parseGlyphName(w[1], code))
            return error("expected 'glyph C': one character, U+XXXX or a glyph name");
        if (m_derived)
            return error("a derived font draws no glyphs of its own");
        if (m_out.height <= 0 || m_out.baseline <= 0)
            return error("'height' and 'baseline' must come before the glyphs");
        // The claim must come before the map access below, which creates the entry and would make
        // the character look drawn already.
        if (!claim(code))
            return false;
        m_drawn = true;
        // Entries of a std::map stay where they are when others are added, so the pointer holds
        // while the rows are read.
        m_glyph = &m_out.glyphs[code];
        m_glyph->line = m_line;
        m_glyphCode = code;
        return true;
    }

    bool gridRow(const std::vector<std::string>& w)
    {
        const std::string& row = w[0];
        if (w.size() != 1 || row.find_first_not_of(std::string(1, kBlank) + kInk) != std::string::npos)
            return error("a grid row holds only '" + std::string(1, kBlank) + "' and '" + kInk + "'");
        // The first row fixes the width; every later row must match it, because the pixels are
        // stored without row marks and found by y * width + x.
        if (m_glyph->rows == 0) {
            if (row.size() > static_cast<size_t>(kMaxGlyphWidth))
                return error("a glyph is at most " + std::to_string(kMaxGlyphWidth) + " pixels wide");
            m_glyph->width = static_cast<int>(row.size());
        } else if (static_cast<int>(row.size()) != m_glyph->width) {
            return error("row is " + std::to_string(row.size()) + " pixels wide, the glyph's first row "
                         + std::to_string(m_glyph->width));
        }
        // Tested before the row is added, so the message points at the first surplus row. Too few
        // rows can only be noticed by closeGlyph.
        if (m_glyph->rows == m_out.height)
            return error("the glyph has more rows than the line's " + std::to_string(m_out.height));
        for (char c : row)
            m_glyph->pixels.push_back(c == kInk ? 1 : 0);
        ++m_glyph->rows;
        return true;
    }

    bool closeGlyph()
    {
        if (!m_glyph)
            return true;
        FontGrid& g = *m_glyph;
        // The pointer is cleared before the test, so the glyph counts as closed whatever the
        // outcome; the reference still reaches the grid for the message.
        m_glyph = nullptr;
        if (g.rows != m_out.height)
            return error(g.line, "glyph " + describeCode(m_glyphCode) + " has " + std::to_string(g.rows)
                                     + " rows; every glyph is drawn on the whole line of "
                                     + std::to_string(m_out.height));
        return true;
    }

    bool composeLine(const std::vector<std::string>& w)
    {
        // A valid line has eight words, for instance 'compose é = e + acute 1 -2'. The base and
        // the accent may be drawn further down, since finish looks them up only when the whole
        // source has been read.
        FontComposition c;
        if (w.size() != 8 || w[2] != "=" || w[4] != "+" || !parseGlyphName(w[1], c.code)
            || !parseGlyphName(w[3], c.base) || !parseGlyphName(w[5], c.accent) || !parseInt(w[6], -128, 127, c.dx)
            || !parseInt(w[7], -128, 127, c.dy))
            return error("expected 'compose C = BASE + ACCENT DX DY' (offsets -128..127)");
        if (m_derived)
            return error("a derived font composes no characters of its own");
        if (!claim(c.code))
            return false;
        c.line = m_line;
        m_drawn = true;
        m_out.compositions.push_back(c);
        return true;
    }

    bool onlyLine(const std::vector<std::string>& w)
    {
        if (w.size() != 2)
            return error("expected 'only CHARACTERS' (written together, no spaces)");
        // Only noted here and applied by finish, so the line's place among the other statements
        // does not matter.
        m_only = codePointsOf(w[1]);
        m_onlyLine = m_line;
        return true;
    }

    bool tallLine(const std::vector<std::string>& w)
    {
        if (w.size() != 1)
            return error("'tall' takes no values");
        m_tall = true;
        return true;
    }

    bool decorationLine(const std::vector<std::string>& w)
    {
        m_decoration.used = true;
        m_decoration.line = m_line;
        if (w[0] == "bands") {
            // bands COLOUR [ROW COLOUR]...: each ROW starts the next band, rows of the finished line
            if (w.size() % 2 != 0)
                return error("expected 'bands RRGGBB [ROW RRGGBB]...'");
            m_decoration.bandColours.clear();
            m_decoration.bandRows.clear();
            // Colours stand at odd positions and rows between them. 'bands FF0000 7 00FF00' gives
            // red above row 7 and green from row 7 on; the last colour has no row after it.
            for (size_t i = 1; i < w.size(); i += 2) {
                uint32_t rgb = 0;
                if (!parseColour(w[i], rgb) || rgb == kKeyColour)
                    return error("'" + w[i] + "' is not a colour RRGGBB (magenta is the transparent key)");
                m_decoration.bandColours.push_back(rgb);
                if (i + 1 < w.size()) {
                    int row = 0;
                    // Each row must lie below the one before it, because decorateGrid finds the
                    // band by walking the rows in order. The first may be 0, which leaves band 0
                    // empty within the line.
                    const int after = m_decoration.bandRows.empty() ? 0 : m_decoration.bandRows.back() + 1;
                    if (!parseInt(w[i + 1], after, kMaxLineHeight, row))
                        return error("band rows rise from top to bottom: '" + w[i + 1] + "'");
                    m_decoration.bandRows.push_back(row);
                }
            }
            return true;
        }
        uint32_t rgb = 0;
        if (w.size() != 2 || !parseColour(w[1], rgb) || rgb == kKeyColour)
            return error("expected '" + w[0] + " RRGGBB' (magenta is the transparent key)");
        if (w[0] == "outline") {
            m_decoration.outline = rgb;
            m_decoration.hasOutline = true;
        } else {
            m_decoration.shadow = rgb;
            m_decoration.hasShadow = true;
        }
        return true;
    }

    // A character is drawn or composed once.
    bool claim(uint32_t code)
    {
        if (m_out.glyphs.count(code))
            return error(describeCode(code) + " is already drawn at line " + std::to_string(m_out.glyphs[code].line));
        for (const FontComposition& c : m_out.compositions)
            if (c.code == code)
                return error(describeCode(code) + " is already composed at line " + std::to_string(c.line));
        return true;
    }

    bool finish()
    {
        if (m_out.number < 0)
            return error(0, "no 'font N' line");
        // Negative values mean that the statement never came; a space or spacing of 0 is valid.
        if (m_out.space < 0 || m_out.spacing < 0 || m_out.height <= 0)
            return error(0, "the font needs 'height', 'baseline', 'space' and 'spacing'");
        if (m_out.baseline > m_out.height)
            return error(0, "the baseline lies below the line");
        if (m_out.palettes.empty() && !m_decoration.used)
            return error(0, "the font needs 'inks' or a decoration");
        // makeTall and keepApart reach the components with operator[], which would quietly add an
        // empty glyph for a missing one, and composeRecord needs their records. All of them rest
        // on this check.
        for (const FontComposition& c : m_out.compositions) {
            const auto base = m_out.glyphs.find(c.base), accent = m_out.glyphs.find(c.accent);
            if (base == m_out.glyphs.end() || accent == m_out.glyphs.end())
                return error(c.line, (base == m_out.glyphs.end() ? "base " + describeCode(c.base)
                                                                 : "accent " + describeCode(c.accent))
                                         + " is not a drawn glyph of this font");
        }
        // The order matters. Cutting down comes first, so that only the kept glyphs are worked on.
        // Stretching comes before decorating, so the ring and the shadow stay one pixel thick and
        // the band rows count on the finished line.
        if (!keepOnly() || (m_tall && !makeTall()) || (m_decoration.used && !decorate()))
            return false;
        // Compared after all changes: a source of height 14 made tall has 21 rows, so the derived
        // font must state 'height 21' or leave the line out.
        for (const Stated& s : m_stated)
            if (*s.field != s.value)
                return error(s.line, "the derived font's " + s.name + " is " + std::to_string(*s.field));
        return true;
    }

    bool keepOnly()
    {
        if (m_onlyLine == 0)
            return true;
        std::map<uint32_t, FontGrid> kept;
        // Only drawn glyphs are found; a composed character is refused. One that is listed twice
        // is simply stored twice under the same key.
        for (uint32_t code : m_only) {
            const auto it = m_out.glyphs.find(code);
            if (it == m_out.glyphs.end())
                return error(m_onlyLine, describeCode(code) + " is not a drawn glyph of the source");
            kept[code] = it->second;
        }
        m_out.glyphs = kept;
        // The components may just have been dropped, so no composition is kept. With wholeLibrary
        // off, compileFont asks for no full coverage and adds no space records.
        m_out.compositions.clear();
        m_out.wholeLibrary = false;
        return true;
    }

    bool makeTall()
    {
        // The offsets are converted before the glyphs, because firstInkRow must still see the
        // accent's unstretched rows.
        for (FontComposition& c : m_out.compositions) {
            const int top = firstInkRow(m_out.glyphs[c.accent]);
            // Stretching is uneven, so the offset is taken from the accent's old and new
            // positions. Ink starting at row 2 with dy -1 gives tallRow(1) - tallRow(2) = 1 - 3 =
            // -2. The horizontal offset is unchanged, as columns are not stretched.
            c.dy = tallRow(top + c.dy) - tallRow(top);
        }
        for (auto& entry : m_out.glyphs)
            entry.second = stretchTall(entry.second);
        m_out.height = tallRow(m_out.height);
        m_out.baseline = tallRow(m_out.baseline);
        return true;
    }

    bool decorate()
    {
        const Decoration& d = m_decoration;
        if (d.bandColours.empty())
            return error(d.line, "a decorated font needs 'bands'");
        // m_inksLine belongs to this parser alone, so inks in the source of a derived font do not
        // count; the palette below replaces them.
        if (m_inksLine)
            return error(m_inksLine, "a decorated font takes its colours from its decoration, not from 'inks'");
        std::vector<uint32_t> palette{kKeyColour};
        // The indices follow the order of the pushes: with both present the outline is 1, the
        // shadow 2 and the bands start at 3. Zero is the key colour and so serves as 'none' for
        // the outline and the shadow.
        const uint8_t outline = static_cast<uint8_t>(d.hasOutline ? palette.size() : 0);
        if (d.hasOutline)
            palette.push_back(d.outline);
        const uint8_t shadow = static_cast<uint8_t>(d.hasShadow ? palette.size() : 0);
        if (d.hasShadow)
            palette.push_back(d.shadow);
        const uint8_t firstBand = static_cast<uint8_t>(palette.size());
        palette.insert(palette.end(), d.bandColours.begin(), d.bandColours.end());
        m_out.palettes = {palette};
        for (auto& entry : m_out.glyphs)
            entry.second = decorateGrid(entry.second, outline, shadow, firstBand);
        // Runs once all grids are decorated, because keepApart compares the rings and shadows as
        // they will be drawn.
        for (FontComposition& c : m_out.compositions)
            if (!keepApart(c, outline))
                return false;
        return true;
    }

    FontGrid decorateGrid(const FontGrid& g, uint8_t outline, uint8_t shadow, uint8_t firstBand) const
    {
        const int margin = outline ? 1 : 0, drop = shadow ? 1 : 0;
        FontGrid n;
        n.line = g.line;
        // A glyph of 7 by 14 with outline and shadow becomes 10 by 17: one pixel on each side for
        // the ring and one more right and below for the shadow. Its top moves from 0 to -1, so the
        // ink keeps its row on the line.
        n.width = g.width + 2 * margin + drop;
        n.rows = g.rows + 2 * margin + drop;
        n.top = g.top - margin;
        n.pixels.assign(static_cast<size_t>(n.width) * n.rows, 0);
        const auto cell = [&n](int x, int y) -> uint8_t& { return n.pixels[static_cast<size_t>(y) * n.width + x]; };
        for (int y = 0; y < g.rows; ++y)
            for (int x = 0; x < g.width; ++x)
                if (g.at(x, y)) {
                    // Bands are counted on the line and not from the glyph's top, so the colours
                    // change at the same height in every letter. With band rows 7 and 14, row 9
                    // gets band 1.
                    const int row = g.top + y;
                    int band = 0;
                    while (band < static_cast<int>(m_decoration.bandRows.size()) && row >= m_decoration.bandRows[band])
                        ++band;
                    cell(x + margin, y + margin) = static_cast<uint8_t>(firstBand + band);
                }
        // Only ink casts a shadow: the shadow's index is below firstBand, so a pixel set here
        // starts no further one. Filling empty cells alone keeps the ink on top, and stopping one
        // short of the last row and column keeps the diagonal neighbour inside the grid.
        if (shadow)
            for (int y = n.rows - 2; y >= 0; --y)
                for (int x = n.width - 2; x >= 0; --x)
                    if (cell(x, y) >= firstBand && cell(x + 1, y + 1) == 0)
                        cell(x + 1, y + 1) = shadow;
        if (outline) {
            // The ring is decided on a copy. Reading n itself would take fresh outline pixels for
            // filled ones and spread the ring across the grid.
            const FontGrid filled = n;
            for (int y = 0; y < n.rows; ++y)
                for (int x = 0; x < n.width; ++x) {
                    bool near = false;
                    for (int j = std::max(0, y - 1); j <= std::min(n.rows - 1, y + 1); ++j)
                        for (int i = std::max(0, x - 1); i <= std::min(n.width - 1, x + 1); ++i)
                            near = near || filled.at(i, j) != 0;
                    // Touching at a corner is enough, so the ring has no diagonal gaps. Since the
                    // shadow is already in the copy, the ring runs around it too.
                    if (near && filled.at(x, y) == 0)
                        cell(x, y) = outline;
                }
        }
        return n;
    }

    // The accent is drawn over the base, so in a decorated font it moves away from the base (up
    // when it sits above) until it covers nothing of it but the base's outline with its own: the
    // two stay apart by both rings, as far as the letters of a word.
    bool keepApart(FontComposition& c, uint8_t outline)
    {
        const FontGrid& base = m_out.glyphs[c.base];
        const FontGrid& accent = m_out.glyphs[c.accent];
        // An accent whose ink starts above that of the base moves up; any other, such as a
        // cedilla, moves down.
        const int away = firstInkRow(accent) + c.dy < firstInkRow(base) ? -1 : 1;
        // The offset in the composition itself is changed, so the value at which the loop returns
        // is the one composeRecord uses. The first pass tries the offset as written, and an accent
        // that is already clear does not move.
        for (int moves = 0; moves <= accent.rows; ++moves, c.dy += away) {
            bool covers = false;
            for (int y = 0; y < accent.rows && !covers; ++y)
                for (int x = 0; x < accent.width && !covers; ++x) {
                    // Turns an accent pixel into a cell of the base's grid. Both grids gained the
                    // same left margin, so dx applies unchanged, while the rows must allow for
                    // each grid's own top.
                    const int bx = x + c.dx, by = accent.top + c.dy + y - base.top;
                    const uint8_t over = accent.at(x, y);
                    const uint8_t under = bx >= 0 && bx < base.width && by >= 0 && by < base.rows ? base.at(bx, by) : 0;
                    // Outline upon outline is the only overlap allowed. In a font without an
                    // outline, any two filled pixels on the same spot count as covering.
                    covers = over && under && !(outline && over == outline && under == outline);
                }
            if (!covers)
                return true;
        }
        return error(c.line, "the accent of " + describeCode(c.code) + " cannot be kept off its base");
    }

    std::string m_file;
    FontSource& m_out;
    // 0 for a font file read directly, 1 for the source that its 'from' line names.
    int m_depth = 0;
    int m_line = 0;
    bool m_drawn = false;
    bool m_header = false;
    bool m_derived = false;
    // Zero means that the line was not given, since lines are counted from 1; m_onlyLine works the
    // same way.
    int m_inksLine = 0;
    struct Stated {
        // Points at the height or baseline in m_out, which finish changes in place, so the
        // comparison there sees the final value.
        int* field;
        int value;
        int line;
        std::string name;
    };
    std::vector<Stated> m_stated;
    // Set only while the rows of a glyph are being read, and null between glyphs.
    FontGrid* m_glyph = nullptr;
    uint32_t m_glyphCode = 0;
    std::vector<uint32_t> m_only;
    int m_onlyLine = 0;
    bool m_tall = false;
    Decoration m_decoration;
};

} // namespace

bool parseFontFile(const std::string& path, FontSource& out) { return Parser(path, out, 0).run(); }

bool readFontSources(const std::string& assetsDir, int fontCount, std::vector<FontSource>& fonts)
{
    const std::string folder = assetsDir + "/fonts";
    // Sorted by name, so that with several faulty sources the same one is reported each time.
    const QStringList names = QDir(QString::fromStdString(folder)).entryList({"*.fnt"}, QDir::Files, QDir::Name);
    // A slot with an empty file name is still free. The parser sets the name in every source it
    // reads, so both the duplicate test and the final search for gaps can rely on it.
    fonts.assign(static_cast<size_t>(fontCount), FontSource());
    for (const QString& name : names) {
        FontSource source;
        if (!parseFontFile(folder + "/" + name.toStdString(), source))
            return false;
        // The parser has its own upper limit for the number; this test keeps the index below
        // inside the vector for the count the caller asked for.
        if (source.number >= fontCount)
            return sourceError(source.file, source.numberLine, "the package holds fonts 0 to " + std::to_string(fontCount - 1));
        FontSource& slot = fonts[static_cast<size_t>(source.number)];
        if (!slot.file.empty())
            return sourceError(source.file, source.numberLine,
                               "font " + std::to_string(source.number) + " is also described by " + slot.file);
        slot = source;
    }
    for (int f = 0; f < fontCount; ++f)
        if (fonts[static_cast<size_t>(f)].file.empty())
            return sourceError(folder, 0, "no source describes font " + std::to_string(f));
    return true;
}

// The readable font sources (assets/fonts/*.fnt): pixel-grid glyphs, compositions, and fonts derived from another.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One glyph as drawn: palette indices (0 transparent) on `width` columns (the glyph's advance)
// and `rows` rows, the first of which is row `top` of the line (row 0 is the line's top).
struct FontGrid {
    int width = 0;
    int top = 0;
    int rows = 0;
    std::vector<uint8_t> pixels;
    int line = 0;
    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// A character drawn as two glyphs: the base at the pen and the accent dx, dy from it.
struct FontComposition {
    uint32_t code = 0;
    uint32_t base = 0;
    uint32_t accent = 0;
    int dx = 0;
    int dy = 0;
    int line = 0;
};

struct FontSource {
    std::string file;
    int number = -1; // the font's id: descriptor element 1 + 2 * number, picture 2 + 2 * number
    int numberLine = 0;
    int height = 0;   // line height in pixels
    int baseline = 0; // line row the baseline lies on: the first row below the capitals
    int space = -1;   // advance of the two spaces
    int spacing = -1; // added after every glyph
    std::vector<std::vector<uint32_t>> palettes; // 0xRRGGBB; entry 0 is the transparent key
    std::map<uint32_t, FontGrid> glyphs;
    std::vector<FontComposition> compositions;
    bool wholeLibrary = true; // false: only the characters of an 'only' line
};

// Parses one source and everything it derives from; errors are printed as "file:line: reason".
bool parseFontFile(const std::string& path, FontSource& out);
// Parses every *.fnt under assetsDir/fonts, indexed by font id 0..fontCount-1.
bool readFontSources(const std::string& assetsDir, int fontCount, std::vector<FontSource>& fonts);

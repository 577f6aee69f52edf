// The font package (fn0.bar): the character library, and each font's descriptor and glyph picture.
#pragma once
#include "text/FontIds.h"
#include "Assetc.h"
#include "CharacterLibrary.h"
#include "FontSource.h"

// The package holds three fonts: 0 the text font, 1 the title font, 2 the digits.
constexpr int kFontCount = FNT_SLOTS;

// A glyph record of the descriptor: plain (a rectangle of the picture) or special (two components).
struct FontRecord {
    int glyph = 0;
    int width = 0;
    int height = 0;
    int base = 0; // rows above the baseline
    int x = 0, y = 0;   // plain: top-left corner in the picture
    bool special = false;
    int component[2] = {0, 0}; // special: glyph indices of the base and the accent
    int dx[2] = {0, 0};
    int dy[2] = {0, 0};
};

struct CompiledFont {
    int number = 0;
    int height = 0;
    int baseline = 0;
    int space = 0;
    int spacing = 0;
    std::vector<std::vector<uint32_t>> palettes;
    int pictureWidth = 0;
    int pictureHeight = 0;
    std::vector<uint8_t> picture; // palette indices, row by row
    std::vector<FontRecord> plain;   // in glyph-index order
    std::vector<FontRecord> special; // in glyph-index order
};

// Lays the glyphs of the source out for the library: every glyph packed into one picture whose
// glyph corners stay below 256, and every composition as a special record.
bool compileFont(const FontSource& source, const CharacterLibrary& library, CompiledFont& out);
// "FAC", the header, the plain records and the special records.
Bytes encodeFontDescriptor(const CompiledFont& font);

// Reads the library and compiles every font source under assetsDir/fonts.
bool compileFontSources(const std::string& assetsDir, CharacterLibrary& library, std::vector<CompiledFont>& fonts);

bool buildFontPack(const std::string& assetsDir, std::vector<Bytes>& elements);

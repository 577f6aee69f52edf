// Font ids, the inks of the text font, and the reserved codes of font-coded strings.
#pragma once

// Fonts of the font package, by id.
enum {
    FNT_TEXT = 0,   // body text and menu items
    FNT_TITLE = 1,  // titles
    FNT_DIGITS = 2, // the ten digits; present, never loaded
    FNT_SLOTS = 3,
    FNT_NONE = -1   // no current font: before the first load and after the fonts are freed
};

// Palettes of the text font, chosen with fntSetPalette.
enum {
    INK_WHITE = 0,
    INK_RED = 1,
    INK_CYAN = 2,   // (0, 255, 222)
    INK_YELLOW = 3
};

// Codes of a font-coded string besides the glyph indices.
enum {
    FNT_CODE_LINE_BREAK = 254,
    FNT_CODE_SKIP = 255,         // also the special-word marker in a pack's text
    FNT_MAX_LIBRARY_SIZE = 254   // the two codes above are never glyphs
};

// Glyph indices the number drawing relies on (the character library's order).
enum {
    GLYPH_SPACE = 0,
    GLYPH_NO_BREAK_SPACE = 1,
    GLYPH_MINUS = 2,
    GLYPH_DIGIT_0 = 3            // digits 0 to 9 are glyphs 3 to 12
};

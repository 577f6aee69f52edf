// Glyph sheets and sample lines of the compiled fonts, drawn as the game draws them, for a person to look at.
#pragma once
#include "FontPack.h"
#include <QImage>

// Draws glyph (plain or special) with its left edge at x and its baseline at y in the given ink.
void drawFontGlyph(QImage& image, const CompiledFont& font, int palette, int glyph, int x, int y);
// Draws the UTF-8 text on one line from x with the line's top at y; returns the pen's end.
int drawFontText(QImage& image, const CompiledFont& font, const CharacterLibrary& library, int palette,
                 const std::string& text, int x, int y);

// Writes previewDir/font-F.png (every glyph in every ink, enlarged) for each font and
// font-samples.png (sample lines doubled as on the window).
bool previewFonts(const std::string& assetsDir, const std::string& previewDir);

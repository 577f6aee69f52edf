// One loaded font as its slot holds it: the per-glyph tables, the component entries, the header values and the picture.
#pragma once
#include "graphics/ImageExt.h"
#include "shell/Types.h"
#include <memory>

struct FontTables {
    // The marker of a plain glyph; a special character's marker is its first component entry.
    static constexpr int16 kPlainGlyph = -1;

    // Per glyph, sized to the character library: width, height, base (rows above the baseline),
    // source x and y in the picture, and the marker.
    std::unique_ptr<int8[]> height, width, base;
    std::unique_ptr<byte[]> posX, posY;
    std::unique_ptr<int16[]> marker;
    // Component entries of the special characters, two per special character; null without any.
    std::unique_ptr<byte[]> components;
    std::unique_ptr<int8[]> xOffsets, yOffsets;
    std::unique_ptr<ImageExt> image;
    // The descriptor's header: height, baseline distance, space width, spacing byte, plain and special
    // record counts, flags.
    int fontHeight = 0, topDec = 0, spaceWidth = 0, spacing = 0, plain = 0, specials = 0, flags = 0;
};

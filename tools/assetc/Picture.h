// The picture writer: indexed pixel art into the raw-palette picture element.
#pragma once
#include "Assetc.h"

// The transparent key colour of every picture (magenta).
constexpr uint32_t kKeyColour = 0xFF00FF;

// palettes: one or more palettes of the same size (1..256 entries of 0xRRGGBB; at most 15 palettes);
// indices: width x height palette indices, row by row. Entries are stored blue, green, red and a
// fourth byte of 0 for the key and 255 for every other colour.
Bytes encodeRawPicture(const std::vector<std::vector<uint32_t>>& palettes, int width, int height,
                       const std::vector<uint8_t>& indices);

// The readable sprite source (.spr): palettes, pieces of pixel art, frames and animations, and its parser.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Pixel art as palette indices, row by row.
struct SpritePiece {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// A piece placed in a frame, relative to the frame's top-left corner.
struct SpriteEntry {
    int piece = 0;
    int x = 0;
    int y = 0;
    bool flip = false;
};

struct SpriteFrame {
    bool defined = false;
    int line = 0;
    int anchorX = 0;
    int anchorY = 0;
    bool sized = false; // without a size the frame is the bounding box of its entries from (0, 0)
    int width = 0;
    int height = 0;
    std::vector<SpriteEntry> entries; // entry 0 lies on top
};

struct SpriteStep {
    int frame = 0;
    int ticks = 1; // 0 holds the step for ever
    int dx = 0;
    int dy = 0;
    bool flip = false;
    int line = 0;
};

struct SpriteSource {
    std::string file;
    int number = -1; // element number of the description in the sprite package
    int numberLine = 0;
    std::string paletteChars;                   // the character of each palette entry
    std::vector<std::vector<uint32_t>> palettes; // 0xRRGGBB; the key is magenta
    int keyIndex = -1;                          // the first 'key' entry, -1 for an opaque picture
    std::vector<SpritePiece> pieces;
    std::vector<SpriteFrame> frames; // indexed by frame number
    std::vector<std::vector<SpriteStep>> anims;
};

// A game sprite names its element number ('sprite N'); a picture drawn outside the packs, such as the
// desktop icon, is a source of palettes and pieces without one.
enum class SpriteNumber { Required, None };

// Parses the text of one source; errors are printed as "file:line: reason".
bool parseSpriteText(const std::string& file, const std::string& text, SpriteSource& out,
                     SpriteNumber number = SpriteNumber::Required);
bool parseSpriteFile(const std::string& path, SpriteSource& out, SpriteNumber number = SpriteNumber::Required);

// The piece turned degrees counter-clockwise about its centre, nearest pixel, same size;
// pixels whose source falls outside stay fill.
SpritePiece rotatePiece(const SpritePiece& piece, int degrees, uint8_t fill);

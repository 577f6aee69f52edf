// The sprite package: each source compiled into one picture atlas and a description element.
#pragma once
#include "Assetc.h"
#include "SpriteSource.h"

// A rectangle of the atlas holding one distinct piece.
struct SpriteModule {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct CompiledEntry {
    int module = 0;
    int x = 0;
    int y = 0;
    int flags = 0; // 1: mirrored left-right
};

struct CompiledFrame {
    int anchorX = 0;
    int anchorY = 0;
    int width = 0;
    int height = 0;
    std::vector<CompiledEntry> entries;
};

struct CompiledSprite {
    int number = 0;
    std::vector<std::vector<uint32_t>> palettes;
    int atlasWidth = 0;
    int atlasHeight = 0;
    std::vector<uint8_t> atlas; // palette indices, row by row
    std::vector<SpriteModule> modules;
    std::vector<CompiledFrame> frames;
    std::vector<std::vector<SpriteStep>> anims;
};

// Number of sprites in the package; sprite k has the description element 2k and the picture 2k + 1.
constexpr int kSpriteCount = 10;

// Packs the pieces the frames use into one atlas (identical pieces once) and lays out the frames.
bool compileSprite(const SpriteSource& source, CompiledSprite& out);
// The flag word: the smallest encoding of every field that its values fit, plus the
// optional blocks this compiler always writes.
uint16_t descriptionFlags(const CompiledSprite& sprite);
Bytes encodeDescription(const CompiledSprite& sprite);
Bytes encodeSpritePicture(const CompiledSprite& sprite);

// Reads and compiles every source under assetsDir/sprites, indexed by sprite k.
bool compileSpriteSources(const std::string& assetsDir, std::vector<CompiledSprite>& sprites);

bool buildSpritePack(const std::string& assetsDir, std::vector<Bytes>& elements);

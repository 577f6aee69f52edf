// Contact sheets of the compiled sprites: every frame at its anchor, for a person to look at.
#pragma once
#include "SpritePack.h"
#include <QImage>

// Every frame of the sprite in a grid cell, drawn around its anchor point (a small cross),
// framed by its stored size and labelled with its frame number, on a dark grey checker.
QImage renderContactSheet(const CompiledSprite& sprite);

// Writes previewDir/sprite-N.png for every sprite N of the package.
bool previewSprites(const std::string& assetsDir, const std::string& previewDir);

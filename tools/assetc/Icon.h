// The desktop icon: pixel art drawn at the small sizes, enlarged by whole factors to the sizes desktops look for.
#pragma once
#include <QString>
#include <string>

// Writes iconDir/hicolor/NxN/apps/NAME.png for every size N desktops use: the largest drawn piece whose
// size divides N, each of its pixels a square of N / piece pixels, so every size stays pixel-sharp.
bool writeIcons(const std::string& assetsDir, const QString& iconDir, const QString& name);

// Writes icon.png into previewDir: every size as installed, on dark and light ground, and the drawn pieces
// enlarged, for a person to judge.
bool previewIcons(const std::string& assetsDir, const std::string& previewDir);

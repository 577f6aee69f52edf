// The game data sources (assets/game/*.tbl): parsing, headings along the curves, and the packed element.
#pragma once
#include "Assetc.h"
#include "game/GameData.h"
#include <string>
#include <vector>

// Every table of the element as written in the sources, in element order; a path table holds its
// control points with every '~' heading already worked out.
struct GameDataSource {
    std::vector<std::vector<int64_t>> tables[GT_COUNT];
};

bool readGameDataSource(const std::string& assetsDir, GameDataSource& out);
// The element: table count, then each table's rows, columns, widths and bit-packed values.
Bytes encodeGameData(const GameDataSource& source);

// The logical screen the paths are designed and previewed on, and its layout at the sizes of
// the game's art: the ship cell, the bottom panel and the badge above it, the menu font's line
// (the text font's height, read from its source).
struct DesignScreen {
    int width = 240;
    int height = 400;
    int cell = 16;
    int fontMenuHeight = 0;
    int playerRowY = 400 - 16 - 16 - 66 - 35;
};

// The heading of a motion (pixels, y down): direction 1..24, (d - 1) x 15 degrees
// counter-clockwise from straight up.
int headingOf(double dx, double dy);

bool previewGameData(const std::string& assetsDir, const std::string& previewDir);

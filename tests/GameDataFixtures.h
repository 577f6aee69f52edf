// Game data elements for tests: a bit writer in the element's layout and a small valid element.
#pragma once
#include "AppFixture.h"
#include "assetc/Assetc.h"
#include "game/GameRecord.h"
#include "game/GameData.h"
#include <cstdint>
#include <vector>

namespace gamedata {

// Writes values most significant bit first, as the game's element stores them.
class BitWriter {
public:
    void put(uint64_t value, int width)
    {
        for (int i = width - 1; i >= 0; --i) {
            if (bit == 0)
                bytes.push_back(0);
            if ((value >> i) & 1)
                bytes.back() |= static_cast<uint8_t>(0x80 >> bit);
            bit = (bit + 1) % 8;
        }
    }
    void align() { bit = 0; }
    void putWord16(int v)
    {
        align();
        bytes.push_back(static_cast<uint8_t>(v >> 8));
        bytes.push_back(static_cast<uint8_t>(v));
    }
    Bytes bytes;

private:
    int bit = 0;
};

struct Table {
    std::vector<int> widths;
    std::vector<std::vector<int64_t>> rows;
};

inline void putTable(BitWriter& out, const Table& t)
{
    out.putWord16(static_cast<int>(t.rows.size()));
    out.putWord16(static_cast<int>(t.widths.size()));
    for (int w : t.widths)
        out.bytes.push_back(static_cast<uint8_t>(w));
    for (const auto& row : t.rows)
        for (size_t c = 0; c < row.size(); ++c)
            out.put(static_cast<uint64_t>(row[c]) & ((uint64_t(1) << t.widths[c]) - 1), t.widths[c]);
    out.align();
}

inline Bytes encode(const std::vector<Table>& tables)
{
    BitWriter out;
    out.putWord16(static_cast<int>(tables.size()));
    for (const Table& t : tables)
        putTable(out, t);
    return out.bytes;
}

// A complete element of small, valid tables: every path runs straight down in three points.
inline std::vector<Table> minimalTables()
{
    std::vector<Table> tables(GT_COUNT);
    for (int t = 0; t < GT_COUNT; ++t) {
        const GameTableShape shape = gameTableShape(t);
        tables[t].widths.assign(shape.widths, shape.widths + shape.columns);
        tables[t].rows.assign(shape.rows ? shape.rows : 3, std::vector<int64_t>(shape.columns, 0));
    }
    tables[GT_SPRITE_MISC].rows[1][4] = 8;
    for (int k = 0; k < OBJECT_KINDS; ++k)
        tables[GT_OBJECT_BASE].rows[k] = {25 * k, 10, 20, 100, 50};
    for (int s = 0; s < FORMATION_ROWS; ++s)
        tables[GT_OBJECT_HOME].rows[s] = {s % 2, 10 + 2 * s, 30 + s, 5 + 2 * s, 40 + s};
    for (int d = 1; d < TRIG_ROWS; ++d)
        tables[GT_TRIG].rows[d][TRIG_COS] = 10000;
    for (int k = 0; k < STAGE_SETUPS; ++k)
        for (int r = 0; r < SETUP_ROWS; ++r)
            tables[GT_STAGE_SETUP + k].rows[r] = {k >= 3 ? 24 : 0, 0, 4, 100, -16, 0, 2, 4 * r, 4 * r + 1,
                                                  4 * r + 2, 4 * r + 3, 44, 44};
    for (auto& row : tables[GT_CHSTAGE_ADJUST].rows)
        row = {100, 100, 0};
    for (int p = 0; p < PATH_TABLES; ++p)
        tables[GT_PATH + p].rows = {{0, 0, 13}, {0, 50, 13}, {0, 100, 13}};
    return tables;
}

// A game object on the 240 x 400 screen with the art's layout (ship cell 16, player's row 267),
// ready to decode elements; its tables are released after each test.
class GameDataFixture : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        app->spriteHeight = 16;
        app->FONT_MENU_HEIGHT = 12;
        app->data_game[DG_PLAYER_ROW_Y] = 267;
    }
    void TearDown() override
    {
        app->gameTablesFree();
        AppFixture::TearDown();
    }
    bool decode(const Bytes& element)
    {
        return app->gameTablesDecode(element.data(), static_cast<uint32_t>(element.size()));
    }
};

} // namespace gamedata

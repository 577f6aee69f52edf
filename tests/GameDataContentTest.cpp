// The shipped game data element, compiled from assets/ by the real asset compiler: fixed tables and flights.
#include "AppFixture.h"
#include "game/GameData.h"
#include "game/GameRecord.h"
#include "game/TableReader.h"
#include "resources/InputStream.h"
#include "resources/ResourceManager.h"
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace {

// One table as a list of rows. Two of these compare with ==, so a check against an expected table
// covers the row count and each cell at once.
typedef std::vector<std::vector<int>> Rows;

// The element as the build makes it: vyrnox-assetc run on the shipped sources into a fresh folder.
class ShippedElement {
public:
    // The function-local static runs the asset compiler on the first call and keeps the bytes for
    // the rest of the process, so the later tests reuse them. If building failed, the vector is
    // empty; the callers assert on the table count or on non-emptiness before using it.
    static const std::vector<byte>& bytes()
    {
        static ShippedElement element;
        return element.m_bytes;
    }

private:
    // Runs in three stages: compile into a temporary folder, read element 0 back through the
    // resource manager, copy the bytes out. The copy is needed because the folder is deleted when
    // dir leaves scope.
    ShippedElement()
    {
        QTemporaryDir dir;
        QProcess assetc;
        assetc.start(VYRNOX_ASSETC, {"--assets", VYRNOX_ASSETS, "--out", dir.path(), "--only", "ns0.bar"});
        // waitForFinished also gives false when the program could not be started, so a wrong path,
        // a run over 60 seconds and a non-zero exit code all end here with m_bytes left empty. The
        // return comes before resBase is touched, so nothing has to be restored.
        if (!assetc.waitForFinished(60000) || assetc.exitCode() != 0) {
            std::fprintf(stderr, "vyrnox-assetc failed: %s\n", assetc.readAllStandardError().constData());
            return;
        }
        // resBase is static and shared with the other tests in this process. It points at the
        // temporary folder just for this read and has to be put back before that folder
        // disappears.
        const QString savedBase = InputStream::resBase;
        InputStream::resBase = dir.path();
        ResourceManager rm;
        rm.resManagerInit("ns", 1, aryPACKAGE_RES);
        int length = 0;
        // The array returned by the read is owned here and freed at the end of the constructor; a
        // null result leaves m_bytes empty.
        std::unique_ptr<byte[]> data(rm.resManagerRead(0, &length));
        rm.resManagerClose();
        InputStream::resBase = savedBase;
        if (data)
            m_bytes.assign(data.get(), data.get() + length);
    }
    std::vector<byte> m_bytes;
};

// Every table of the element as stored, with its column widths.
struct RawTable {
    Rows rows;
    // Byte widths as the reader reports them for this table's columns, one entry per column,
    // compared later with the shape the game declares.
    std::vector<int> widths;
};

// Reads the tables in stored order, so a position in the result can be used as a GT_ index. An
// unreadable count or header gives an empty list rather than a partial one, which is why callers
// assert on the size before indexing.
std::vector<RawTable> rawTables(const std::vector<byte>& element)
{
    std::vector<RawTable> tables;
    TableReader reader(element.data(), static_cast<uint32_t>(element.size()));
    int count = 0;
    if (!reader.readTableCount(count))
        return tables;
    for (int t = 0; t < count; ++t) {
        int rows = 0, columns = 0;
        if (!reader.readTableHeader(rows, columns))
            return {};
        RawTable table;
        // The widths are asked for between this table's header and the next one, because the
        // reader describes the table whose header it read last.
        for (int c = 0; c < columns; ++c)
            table.widths.push_back(reader.columnWidth(c));
        std::vector<int> values(static_cast<size_t>(rows * columns));
        reader.readTableValues(values.data());
        // Cuts the flat, row-by-row values into rows. With 5 columns, row 2 takes values 10 to 14.
        for (int r = 0; r < rows; ++r)
            table.rows.emplace_back(values.begin() + r * columns, values.begin() + (r + 1) * columns);
        tables.push_back(table);
    }
    return tables;
}

// One row per object kind, five columns. The two -1 cells, in kinds 2 and 12, are skipped by the
// comparison; the depths of those same kinds are checked against the flown paths in
// AttackDepthsPutTheLowestPointsJustBelowTheShip.
const Rows kObjectBase = {{0, 0, 0, 226, 132},       {25, 150, 400, 226, 132}, {50, 50, 100, 100, -1},
                          {75, 80, 160, 10, 10},     {100, 0, 0, 0, 0},        {125, 500, 1000, 0, 0},
                          {150, 160, 160, 0, 0},     {175, 160, 160, 0, 0},    {200, 160, 160, 0, 0},
                          {225, 160, 160, 0, 0},     {250, 160, 160, 0, 0},    {275, 160, 160, 0, 0},
                          {300, 160, 160, 25, -1}}; // -1: computed from paths 10 and 12

// One row per slot: the side (0 left, 1 right), then two positions as x, y pairs. Slots 0 to 3 are
// the bosses' row, 4 to 19 the next two rows, 20 to 39 the two lowest, and 40 to 43 sit above the
// bosses at the same x. The flight tests rely on this numbering when they pick slots by range or
// compute a boss's neighbours.
const Rows kObjectHome = {
    {0, 82, 37, 72, 41},   {0, 98, 37, 95, 41},   {1, 114, 37, 117, 41}, {1, 130, 37, 140, 41}, {0, 50, 53, 25, 64},
    {0, 66, 53, 49, 64},   {0, 82, 53, 72, 64},   {0, 98, 53, 95, 64},   {1, 114, 53, 117, 64}, {1, 130, 53, 140, 64},
    {1, 146, 53, 163, 64}, {1, 162, 53, 187, 64}, {0, 50, 65, 25, 83},   {0, 66, 65, 49, 83},   {0, 82, 65, 72, 83},
    {0, 98, 65, 95, 83},   {1, 114, 65, 117, 83}, {1, 130, 65, 140, 83}, {1, 146, 65, 163, 83}, {1, 162, 65, 187, 83},
    {0, 34, 77, 1, 102},   {0, 50, 77, 25, 102},  {0, 66, 77, 49, 102},  {0, 82, 77, 72, 102},  {0, 98, 77, 95, 102},
    {1, 114, 77, 117, 102}, {1, 130, 77, 140, 102}, {1, 146, 77, 163, 102}, {1, 162, 77, 187, 102},
    {1, 178, 77, 210, 102}, {0, 34, 89, 1, 121},  {0, 50, 89, 25, 121},  {0, 66, 89, 49, 121},  {0, 82, 89, 72, 121},
    {0, 98, 89, 95, 121},  {1, 114, 89, 117, 121}, {1, 130, 89, 140, 121}, {1, 146, 89, 163, 121},
    {1, 162, 89, 187, 121}, {1, 178, 89, 210, 121}, {0, 82, 21, 72, 21},  {0, 98, 21, 95, 21},  {1, 114, 21, 117, 21},
    {1, 130, 21, 140, 21}};

// Row d holds sine, cosine and tangent, times 10000, of (d - 1) * 15 degrees; row 0 is blank so
// that directions can count from 1. Row 3 is 30 degrees: 5000, 8660, 5774. The tangent is filled
// up to 75 degrees (row 6) and is 0 from 90 degrees on.
const Rows kTrig = {{0, 0, 0, 0},           {0, 10000, 0, 0},       {2588, 9659, 2679, 0},  {5000, 8660, 5774, 0},
                    {7071, 7071, 10000, 0}, {8660, 5000, 17321, 0}, {9659, 2588, 37321, 0}, {10000, 0, 0, 0},
                    {9659, -2588, 0, 0},    {8660, -5000, 0, 0},    {7071, -7071, 0, 0},    {5000, -8660, 0, 0},
                    {2588, -9659, 0, 0},    {0, -10000, 0, 0},      {-2588, -9659, 0, 0},   {-5000, -8660, 0, 0},
                    {-7071, -7071, 0, 0},   {-8660, -5000, 0, 0},   {-9659, -2588, 0, 0},   {-10000, 0, 0, 0},
                    {-9659, 2588, 0, 0},    {-8660, 5000, 0, 0},    {-7071, 7071, 0, 0},    {-5000, 8660, 0, 0},
                    {-2588, 9659, 0, 0}};

// Compared as a whole, so a changed cell or an added or dropped row in the asset source fails the
// test until this copy is changed with it. Each fourth row from index 2 on has zeros in its first
// twelve columns.
const Rows kStageInfo = {
    {2, 1, 1, 1, 0, 0, 0, 0, 0, 0, 50, 55, 6, 0, 0, 2, 0}, {2, 2, 1, 1, 1, 0, 0, 0, 0, 0, 50, 55, 7, 0, 0, 2, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 10},  {2, 2, 2, 2, 1, 1, 0, 0, 1, 1, 50, 55, 7, 0, 0, 2, 0},
    {2, 2, 1, 1, 1, 1, 0, 0, 1, 1, 50, 35, 7, 0, 0, 3, 0}, {2, 2, 2, 1, 1, 1, 0, 0, 1, 1, 40, 35, 7, 0, 0, 3, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 10},  {2, 2, 2, 2, 1, 1, 0, 0, 1, 1, 40, 35, 7, 1, 0, 3, 0},
    {3, 2, 2, 2, 2, 1, 1, 1, 1, 1, 40, 35, 7, 1, 0, 3, 0}, {2, 1, 1, 1, 0, 0, 0, 0, 0, 0, 50, 55, 6, 0, 0, 2, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 15},  {3, 3, 2, 2, 2, 2, 1, 1, 2, 2, 40, 35, 7, 1, 0, 3, 0},
    {3, 3, 3, 2, 2, 2, 1, 1, 2, 2, 40, 35, 8, 1, 0, 3, 0}, {2, 1, 1, 1, 3, 2, 1, 1, 2, 2, 40, 24, 8, 1, 0, 4, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 15},  {2, 2, 1, 1, 3, 2, 2, 2, 2, 2, 40, 24, 8, 1, 0, 4, 0},
    {3, 2, 2, 2, 3, 2, 2, 2, 2, 2, 28, 24, 8, 1, 0, 4, 0}, {2, 1, 1, 1, 0, 0, 0, 0, 0, 0, 28, 24, 6, 1, 1, 2, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 20},  {3, 3, 2, 2, 3, 2, 2, 2, 2, 2, 28, 24, 9, 1, 1, 4, 0},
    {3, 3, 3, 2, 4, 2, 2, 2, 2, 2, 28, 24, 9, 1, 1, 4, 0}, {4, 3, 3, 2, 4, 2, 2, 2, 2, 2, 28, 24, 9, 1, 1, 4, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 20},  {3, 3, 2, 2, 3, 2, 2, 2, 2, 2, 28, 24, 9, 1, 1, 4, 0},
    {3, 3, 3, 2, 4, 2, 2, 2, 2, 2, 28, 24, 9, 1, 1, 4, 0}, {4, 3, 3, 2, 4, 2, 2, 2, 2, 2, 28, 24, 9, 1, 1, 4, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 30},  {3, 3, 2, 2, 3, 2, 2, 2, 2, 2, 28, 24, 9, 1, 1, 4, 0},
    {3, 3, 3, 2, 4, 2, 2, 2, 2, 2, 28, 24, 9, 1, 1, 4, 0}, {4, 3, 3, 2, 4, 2, 2, 2, 2, 2, 28, 24, 9, 1, 1, 4, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 30}};

// Ten rows for each of the first three set-ups. In each set-up, columns 7 to 10 name the slots 0
// to 39 once each and the last two columns the numbers 44 to 63 once each. Rows of the third
// set-up with start y 0 and start x 0 or 1 hold a side flag in place of a position, which the
// entry flight test skips.
const Rows kSetups[3] = {
    {{0, 0, 4, 120, -16, 0, 2, 24, 25, 34, 35, 44, 46},
     {1, 0, 4, 88, -16, 0, 3, 7, 8, 15, 16, 45, 47},
     {2, 0, 8, -16, 242, 0, 0, 0, 1, 2, 3, 48, 50},
     {3, 0, 8, 226, 242, 0, 3, 6, 14, 9, 17, 49, 51},
     {2, 0, 8, -16, 242, 0, 3, 10, 11, 18, 19, 52, 54},
     {3, 0, 8, 226, 242, 0, 3, 4, 5, 12, 13, 53, 55},
     {0, 0, 4, 120, -16, 0, 2, 26, 27, 36, 37, 56, 58},
     {1, 0, 4, 88, -16, 0, 2, 22, 23, 32, 33, 57, 59},
     {0, 0, 4, 120, -16, 0, 2, 28, 29, 38, 39, 60, 62},
     {1, 0, 4, 88, -16, 0, 2, 20, 21, 30, 31, 61, 63}},
    {{0, 0, 4, 120, -16, 0, 2, 24, 25, 34, 35, 44, 46},
     {1, 0, 4, 88, -16, 0, 3, 7, 8, 15, 16, 45, 47},
     {2, 0, 8, -16, 242, 1, 0, 0, 1, 2, 3, 48, 50},
     {2, 0, 8, -16, 242, 1, 3, 6, 14, 9, 17, 52, 54},
     {3, 0, 8, 226, 242, 1, 3, 10, 18, 4, 12, 49, 51},
     {3, 0, 8, 226, 242, 1, 3, 11, 19, 5, 13, 53, 55},
     {0, 0, 4, 120, -16, 1, 2, 26, 36, 22, 32, 56, 58},
     {0, 0, 4, 120, -16, 1, 2, 27, 37, 23, 33, 60, 62},
     {1, 0, 4, 88, -16, 1, 2, 20, 30, 28, 38, 57, 59},
     {1, 0, 4, 88, -16, 1, 2, 21, 31, 29, 39, 61, 63}},
    {{0, 0, 4, 120, -16, 0, 2, 24, 25, 34, 35, 44, 46},
     {1, 0, 4, 88, -16, 0, 3, 7, 8, 15, 16, 45, 47},
     {2, 0, 8, -16, 242, 0, 3, 6, 14, 9, 17, 52, 54},
     {2, 0, 8, 1, 0, 0, 0, 0, 1, 2, 3, 48, 50},
     {3, 0, 8, 226, 242, 0, 3, 10, 18, 4, 12, 49, 51},
     {3, 0, 8, 0, 0, 0, 3, 11, 19, 5, 13, 53, 55},
     {0, 0, 4, 128, -16, 0, 2, 27, 37, 23, 33, 60, 62},
     {0, 0, 4, 1, 0, 0, 2, 26, 36, 22, 32, 56, 58},
     {1, 0, 4, 80, -16, 0, 2, 20, 30, 28, 38, 57, 59},
     {1, 0, 4, 0, 0, 0, 2, 21, 31, 29, 39, 61, 63}}};

// One row for each block of four challenging paths. The first two columns feed the step spacing:
// column 0 for the first pair of paths in the block, column 1 for the second pair.
const Rows kChstageAdjust = {{100, 100, 0}, {120, 120, 0}, {100, 100, 0}, {110, 110, 0},
                             {120, 100, 0}, {110, 100, 0}, {120, 90, 0},  {120, 90, 1}};

} // namespace

TEST(GameDataContentTest, FixedTablesAndShapesAreTheGamesOwn)
{
    const std::vector<RawTable> tables = rawTables(ShippedElement::bytes());
    // The checks below index the list by GT_ constants, so a short or empty list has to stop the
    // test here.
    ASSERT_EQ(tables.size(), static_cast<size_t>(GT_COUNT));
    for (int t = 0; t < GT_COUNT; ++t) {
        const GameTableShape shape = gameTableShape(t);
        EXPECT_EQ(tables[t].widths, std::vector<int>(shape.widths, shape.widths + shape.columns)) << "table " << t;
        const size_t rows = tables[t].rows.size();
        // A shape with 0 rows marks a table of free length, which must still hold at least 3 rows;
        // any other shape fixes the row count exactly.
        EXPECT_TRUE(shape.rows ? rows == static_cast<size_t>(shape.rows) : rows >= 3u) << "table " << t << ": " << rows;
    }
    EXPECT_EQ(tables[GT_SPRITE_MISC].rows[1][4], 8);
    const Rows& base = tables[GT_OBJECT_BASE].rows;
    // Compared cell by cell instead of whole because negative expectations mean "do not compare".
    for (int k = 0; k < OBJECT_KINDS; ++k)
        for (int c = 0; c < 5; ++c)
            if (kObjectBase[k][c] >= 0) {
                EXPECT_EQ(base[k][c], kObjectBase[k][c]) << "kind " << k << " column " << c;
            }
    EXPECT_EQ(tables[GT_OBJECT_HOME].rows, kObjectHome);
    EXPECT_EQ(tables[GT_TRIG].rows, kTrig);
    EXPECT_EQ(tables[GT_STAGE_INFO].rows, kStageInfo);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(tables[GT_STAGE_SETUP + k].rows, kSetups[k]) << "set-up " << k;
    EXPECT_EQ(tables[GT_CHSTAGE_ADJUST].rows, kChstageAdjust);
}

// Two kinds of rule: each set-up, ordinary or challenging, must place every formation slot once,
// and each challenging one must also keep to its own block of four paths and differ in layout from
// those before it.
TEST(GameDataContentTest, ChallengingSetUpsUseTheirOwnPathsAndEverySlotOnce)
{
    const std::vector<RawTable> tables = rawTables(ShippedElement::bytes());
    ASSERT_EQ(tables.size(), static_cast<size_t>(GT_COUNT));
    std::vector<Rows> layouts;
    for (int k = 0; k < STAGE_SETUPS; ++k) {
        const Rows& setup = tables[GT_STAGE_SETUP + k].rows;
        // One counter per slot. Numbers from FORMATION_SLOTS up are not counted, which also keeps
        // the index in range. A slot used twice shows as 2 and a forgotten one as 0, and both
        // differ from the expected row of ones.
        std::vector<int> uses(FORMATION_SLOTS, 0);
        for (const auto& row : setup)
            for (int c = SS_SLOTS; c < SS_EXTRA_SLOTS; ++c)
                if (row[c] < FORMATION_SLOTS)
                    ++uses[row[c]];
        EXPECT_EQ(uses, std::vector<int>(FORMATION_SLOTS, 1)) << "set-up " << k;
        if (k < FIRST_CHALLENGE_SETUP)
            continue;
        // Challenging set-up r owns paths FIRST_CHALLENGE_PATH + 4r to + 4r + 3, so r = 2 gives
        // offsets 8 to 11.
        const int r = k - FIRST_CHALLENGE_SETUP;
        Rows layout;
        for (const auto& row : setup) {
            EXPECT_GE(row[SS_PATH], FIRST_CHALLENGE_PATH + 4 * r) << "set-up " << k;
            EXPECT_LE(row[SS_PATH], FIRST_CHALLENGE_PATH + 4 * r + 3) << "set-up " << k;
            EXPECT_EQ(row[SS_FIRE_DELAY], 0);
            EXPECT_EQ(row[SS_EXTRA_SLOTS], 44);
            EXPECT_EQ(row[SS_EXTRA_SLOTS + 1], 44);
            const int kind = row[SS_KIND];
            EXPECT_TRUE(kind == 0 || kind == 2 || kind == 3 || (kind >= 6 && kind <= 11)) << "kind " << kind;
            // Taking 4r off the path number makes layouts comparable between stages: the second
            // path of any block gives the same value. Kinds and slots are left out, so two stages
            // that differ just in those still count as a repeat.
            layout.push_back({row[SS_PATH] - 4 * r, row[SS_START_X], row[SS_START_Y], row[SS_SINGLE_FILE]});
        }
        for (const Rows& other : layouts)
            EXPECT_NE(layout, other) << "set-up " << k << " repeats an earlier stage's layout";
        layouts.push_back(layout);
    }
}

namespace {

// The shipped element decoded at 240 x 400 with the art's layout: ship cell 16, bottom panel 66
// and badge 16, so the player's row is 267.
class ShippedFlights : public AppFixture {
protected:
    // The sprite height, font height and player row are set before decoding because the decoder
    // works out positions and depths from them. A test that wants another font height has to
    // decode again; changing the field afterwards would leave the tables as they were.
    void decodeWith(int fontMenuHeight)
    {
        app->spriteHeight = kCell;
        app->FONT_MENU_HEIGHT = fontMenuHeight;
        app->data_game[DG_PLAYER_ROW_Y] = kPlayerRow;
        const std::vector<byte>& element = ShippedElement::bytes();
        ASSERT_FALSE(element.empty());
        ASSERT_TRUE(app->gameTablesDecode(element.data(), static_cast<uint32_t>(element.size())));
    }
    void TearDown() override
    {
        // The tables belong to app, so they are released before the base fixture does its own
        // tear-down.
        app->gameTablesFree();
        AppFixture::TearDown();
    }

    // The top left corner of an object's cell in pixels, with y growing downwards; the off-screen
    // tests below depend on this.
    struct Pos {
        int x, y;
    };

    // The cell positions of an object flying path p from a start; the last one is the end.
    std::vector<Pos> fly(Pos from, int p) const
    {
        // Starts with the given position and adds each step's dx and dy to the position before it,
        // so a path of n steps gives n + 1 points. From (0, 0), steps (2, 3) and (1, -1) give (0,
        // 0), (2, 3), (3, 2). The start is thus part of what the range checks see.
        std::vector<Pos> track{from};
        const short* s = app->data_anim[p];
        for (int i = 0; i < app->data_anim_len[p]; ++i, s += ANIM_STEP_VALUES)
            track.push_back({track.back().x + s[ANIM_DX], track.back().y + s[ANIM_DY]});
        return track;
    }

    // No cell goes more than one cell beyond either side of the screen.
    ::testing::AssertionResult staysInWidth(const std::vector<Pos>& track, const std::string& what) const
    {
        // Since x is the cell's left edge, the limits are -32 and 256: at either one the cell lies
        // off the screen with a gap of exactly one cell. Height is not looked at here.
        for (const Pos& p : track)
            if (p.x < -2 * kCell || p.x > kWidth + kCell)
                return ::testing::AssertionFailure() << what << " reaches x " << p.x;
        return ::testing::AssertionSuccess();
    }

    // Column 0 of a decoded home row is the side, so the pair for breath b starts at column 2b +
    // 1: breath 0 uses columns 1 and 2, breath 1 columns 3 and 4.
    Pos home(int slot, int breath) const { return {app->object_home[slot][2 * breath + 1], app->object_home[slot][2 * breath + 2]}; }
    // Paths come in pairs for the two sides, so the tests add this 0 or 1 to an even path number
    // to get the one a slot flies.
    int side(int slot) const { return app->object_home[slot][0]; }

    // A flight out of the formation: every slot given, closed and fully opened, from the end of
    // the leaving path and (as in the final assault's restart) from the slot itself.
    void forEachStart(const std::vector<int>& slotList, bool leavingPath,
                      const std::function<void(int slot, Pos from, const std::string& what)>& check) const
    {
        // Takes just the two extremes of the breathing movement. The check is called once per slot
        // and breath from the slot itself and, with leavingPath, a second time from the end of
        // path 6 or 7. The text passed along names the case in a failure message.
        for (int slot : slotList)
            for (int breath : {0, BREATH_STEPS - 1}) {
                const Pos at = home(slot, breath);
                const std::string what = "slot " + std::to_string(slot) + " breath " + std::to_string(breath);
                check(slot, at, what + " from the slot");
                if (leavingPath) {
                    const std::vector<Pos> leave = fly(at, 6 + side(slot));
                    EXPECT_TRUE(staysInWidth(leave, what + " path 6"));
                    check(slot, leave.back(), what + " after path 6");
                }
            }
    }

    // Both ends are included: slotRange(4, 19) gives 16 slots.
    static std::vector<int> slotRange(int first, int last)
    {
        std::vector<int> s;
        for (int i = first; i <= last; ++i)
            s.push_back(i);
        return s;
    }

    static constexpr int kWidth = 240;
    static constexpr int kHeight = 400;
    static constexpr int kCell = 16;
    // The same sum as in PathLengthsOnPortraitAndLandscapeScreens with 400 as the height; a change
    // to the bottom layout has to be made in both places.
    static constexpr int kPlayerRow = 400 - 16 - 16 - 66 - 35;
};

// The font's line height moves the formation; the flights must work for the likely ones.
const int kFontHeights[] = {10, 16};

} // namespace

// Flies paths 10 and 12 from (0, 0), so the lowest y found is the drop relative to the start.
// Added to the decoded depth of kind 2 or 12 it must give 267 + 16 + 8 = 291, one and a half cells
// below the player's row.
TEST_F(ShippedFlights, AttackDepthsPutTheLowestPointsJustBelowTheShip)
{
    decodeWith(12);
    for (int p : {10, 12}) {
        const std::vector<Pos> track = fly({0, 0}, p);
        int lowest = 0;
        for (const Pos& q : track)
            lowest = std::max(lowest, q.y);
        EXPECT_EQ(app->object_base[p == 10 ? 2 : 12][OB_DEPTH] + lowest, kPlayerRow + kCell + kCell / 2) << p;
    }
}

// Flies each attack from the places it can begin, at both font heights, and asks that it stay
// within the side limits and finish with its top edge at or under the screen's bottom.
TEST_F(ShippedFlights, AttacksThatArePutBackOnTopEndBelowTheScreen)
{
    for (int font : kFontHeights) {
        SCOPED_TRACE("font height " + std::to_string(font));
        decodeWith(font);
        const int depth2 = app->object_base[2][OB_DEPTH];
        const int depth12 = app->object_base[12][OB_DEPTH];
        const int distance2 = app->object_base[2][OB_SIDE_DISTANCE];
        const int distance3 = app->object_base[3][OB_SIDE_DISTANCE];
        const int distance12 = app->object_base[12][OB_SIDE_DISTANCE];
        // Judges the last point for height and the whole track for width; a path that dips below
        // the screen and comes back up fails.
        auto endsBelow = [&](const std::vector<Pos>& track, const std::string& what) {
            EXPECT_TRUE(staysInWidth(track, what));
            EXPECT_GE(track.back().y, kHeight) << what << " ends at y " << track.back().y;
        };
        // Kind 3 (slots 4..19): a short aimed hop, then one of three attack paths.
        forEachStart(slotRange(4, 19), true, [&](int slot, Pos from, const std::string& what) {
            // The sideways hop is mirrored by side: added for the left half, subtracted for the
            // right. The random part is tried at 0 and 8. The start height is the slot's own y
            // plus the depth, unlike the next group, whose depth is the y itself.
            const int s = side(slot);
            for (int random : {0, 8})
                for (int p : {16, 18, 20}) {
                    const int d = distance3 + random;
                    const Pos start{from.x + (s ? -d : d), from.y + app->object_base[3][OB_DEPTH]};
                    endsBelow(fly(start, p + s), what + " path " + std::to_string(p + s));
                }
        });
        // Kind 2 (slots 20..39) and transformed enemies of either kind: in the final assault the
        // attack continues with path 22 from the attack's end.
        forEachStart(slotRange(4, 39), true, [&](int slot, Pos from, const std::string& what) {
            const int s = side(slot);
            // Pairs of path number and start. Slots 4 to 19 get one entry, the transformed attack
            // on path 12; slots 20 to 39 also get path 10 with both random offsets. Here the depth
            // is an absolute y, so the height of the slot does not matter.
            std::vector<std::pair<int, Pos>> attacks;
            if (slot >= 20)
                for (int random : {0, 8})
                    attacks.push_back({10, {from.x + (s ? -(distance2 + random) : distance2 + random), depth2}});
            const Pos transformed{from.x + (s ? -distance12 : distance12), depth12};
            attacks.push_back({12, transformed});
            endsBelow(fly(transformed, 14 + s), what + " path 14 (the copies)");
            for (const auto& a : attacks) {
                // Paths 10 to 13 need not end below the screen, since they climb again. They are
                // checked for width, and the height rule applies to path 22 or 23 flown on from
                // their last point.
                const std::vector<Pos> attack = fly(a.second, a.first + s);
                EXPECT_TRUE(staysInWidth(attack, what + " path " + std::to_string(a.first + s)));
                endsBelow(fly(attack.back(), 22 + s), what + " path 22 after " + std::to_string(a.first + s));
            }
        });
        // Bosses, their escorts and captured ships fly the boss's paths 6 and 8 (+ its side).
        for (int boss = 0; boss < 4; ++boss) {
            const int s = side(boss);
            // The boss, the slot straight below it, that slot's outer and inner neighbours, and
            // the slot above the boss. Boss 0 (side 0) gives 0, 6, 5, 7, 40; boss 2 (side 1) gives
            // 2, 8, 9, 7, 42. Members fly with the boss's side even where their own slot is on the
            // other half, as slot 7 is for boss 2.
            std::vector<int> group{boss, boss + 6, boss + 5 + 2 * s, boss + 7 - 2 * s, boss + 40};
            for (int member : group)
                for (int breath : {0, BREATH_STEPS - 1}) {
                    const Pos at = home(member, breath);
                    const std::string what = "boss " + std::to_string(boss) + " member " + std::to_string(member);
                    const std::vector<Pos> leave = fly(at, 6 + s);
                    EXPECT_TRUE(staysInWidth(leave, what + " path 6"));
                    endsBelow(fly(leave.back(), 8 + s), what + " path 8 after 6");
                    endsBelow(fly(at, 8 + s), what + " path 8 from the slot");
                }
        }
    }
}

TEST_F(ShippedFlights, AttacksThatFlyHomeEndHeadingUp)
{
    decodeWith(12);
    for (int p : {10, 11, 12, 13}) {
        // Steps are stored flat, ANIM_STEP_VALUES numbers each, so the last step's heading lies in
        // the final group.
        const int last = app->data_anim[p][(app->data_anim_len[p] - 1) * ANIM_STEP_VALUES + ANIM_DIR];
        // Directions 20..24 and 1..6 all have an upward component.
        EXPECT_TRUE(last >= 20 || last <= 6) << "path " << p << " ends heading " << last;
        const std::vector<Pos> track = fly({0, 0}, p);
        int lowest = 0;
        for (const Pos& q : track)
            lowest = std::max(lowest, q.y);
        // Ending with an upward heading is not enough: the last point must also be more than 32
        // pixels above the lowest one.
        EXPECT_LT(track.back().y, lowest - 2 * kCell) << "path " << p << " does not climb back after its low point";
    }
}

// Covers the ordinary set-ups. Rows with a real start are flown along their entry path, and the
// extra enemies then go on from its end.
TEST_F(ShippedFlights, EntryFlightsStayInTheScreensWidth)
{
    for (int font : kFontHeights) {
        decodeWith(font);
        for (int k = 0; k < FIRST_CHALLENGE_SETUP; ++k)
            for (int row = 0; row < SETUP_ROWS; ++row) {
                const int* r = app->stage_setup[k][row];
                if (r[SS_START_Y] == 0 && r[SS_START_X] <= 1)
                    continue; // a follower's side flag: it flies beside its leader
                const std::string what = "set-up " + std::to_string(k) + " row " + std::to_string(row);
                const std::vector<Pos> entry = fly({r[SS_START_X], r[SS_START_Y]}, r[SS_PATH]);
                EXPECT_TRUE(staysInWidth(entry, what));
                for (int extra : {0, 1}) {
                    // An extra enemy leaves by path 4 if its number is even and by path 5 if odd,
                    // so a row ending in 45, 47 tries path 5 twice.
                    const std::vector<Pos> leave = fly(entry.back(), 4 + (r[SS_EXTRA_SLOTS + extra] % 2));
                    EXPECT_TRUE(staysInWidth(leave, what + " path 4 or 5"));
                }
            }
    }
}

TEST_F(ShippedFlights, ChallengingFlightsStayInTheScreensWidthAboveTheShipAndLeaveIt)
{
    // Their enemies ram like any other, so no challenging flight comes lower than the row above
    // the player's ship, the lowest place a set-up may start from.
    decodeWith(12);
    for (int k = FIRST_CHALLENGE_SETUP; k < STAGE_SETUPS; ++k)
        for (int row = 0; row < SETUP_ROWS; ++row) {
            const int* r = app->stage_setup[k][row];
            const std::string what = "set-up " + std::to_string(k) + " row " + std::to_string(row);
            const std::vector<Pos> track = fly({r[SS_START_X], r[SS_START_Y]}, r[SS_PATH]);
            EXPECT_TRUE(staysInWidth(track, what));
            for (const Pos& q : track)
                if (q.y > kPlayerRow - kCell && q.y < kHeight) {
                    ADD_FAILURE() << what << " flies down to y " << q.y;
                    break;
                }
            const Pos end = track.back();
            // The last cell must be wholly outside: for the left and top edges that takes a whole
            // cell (-16), for the right and bottom the screen size itself. Any one of the four is
            // enough.
            EXPECT_TRUE(end.x <= -kCell || end.x >= kWidth || end.y <= -kCell || end.y >= kHeight)
                << what << " ends on the screen at " << end.x << ", " << end.y;
        }
}

// Compares each step's stored direction with the direction worked out from the movement around it,
// in units of 15 degrees.
TEST_F(ShippedFlights, HeadingsFollowTheMotion)
{
    decodeWith(12);
    for (int p = 0; p < PATHS; ++p) {
        const short* s = app->data_anim[p];
        const int n = app->data_anim_len[p];
        // The motion through the point each step reaches, over about a cell of flight (one step
        // either side on the challenging paths' long steps), against the heading shown there.
        const int window = p < FIRST_CHALLENGE_PATH ? 4 : 1;
        int worst = 0, total = 0;
        for (int i = 0; i < n; ++i) {
            const int dir = s[i * ANIM_STEP_VALUES + ANIM_DIR];
            if (dir < 1 || dir > 24) {
                ADD_FAILURE() << "path " << p << " step " << i << ": direction " << dir;
                break;
            }
            int dx = 0, dy = 0;
            // With window 4 this adds steps i - 3 to i + 4, with window 1 steps i and i + 1, so
            // the sum is centred on the point reached after step i. Near the ends of a path the
            // range is cut short.
            for (int j = std::max(0, i - window + 1); j <= std::min(n - 1, i + window); ++j) {
                dx += s[j * ANIM_STEP_VALUES + ANIM_DX];
                dy += s[j * ANIM_STEP_VALUES + ANIM_DY];
            }
            // Both signs are turned because y grows downwards: up is 0 degrees and the angle grows
            // counter-clockwise. Movement straight to the left gives 90 degrees, which becomes 90
            // / 15 + 1 = direction 7.
            double degrees = std::atan2(-dx, -dy) * 180.0 / M_PI;
            if (degrees < 0)
                degrees += 360.0;
            // The remainder folds a rounding up to 24 back to 0, so 355 degrees gives direction 1
            // and not 25.
            const int moving = static_cast<int>(std::lround(degrees / 15.0)) % 24 + 1;
            int off = std::abs(moving - dir);
            // Directions form a ring: 24 and 1 differ by 23 as numbers but by one step as
            // headings.
            off = std::min(off, 24 - off);
            worst = std::max(worst, off);
            total += off;
        }
        EXPECT_LE(worst, 2) << "path " << p << ": a heading 30 degrees or more off its motion";
        // The average error may be at most three quarters of a step, written with whole numbers:
        // over 40 steps the total may reach 30.
        EXPECT_LE(total * 4, n * 3) << "path " << p << ": headings off by " << total << " steps over " << n;
    }
}

TEST_F(ShippedFlights, StepsAreAtMostAboutTwiceTheSpacing)
{
    decodeWith(12);
    for (int p = 0; p < PATHS; ++p) {
        int spacing = 1;
        // The row is the block of four paths, the column the pair within it. Offset 6 from the
        // first challenging path gives row 1, column 1. Ordinary paths keep a spacing of 1.
        if (p >= FIRST_CHALLENGE_PATH)
            spacing = challengeSpacing(app->chstage_adjust[(p - FIRST_CHALLENGE_PATH) / 4][(p - FIRST_CHALLENGE_PATH) % 4 / 2]);
        int longest = 0;
        for (int i = 0; i < app->data_anim_len[p]; ++i) {
            const short* s = app->data_anim[p] + i * ANIM_STEP_VALUES;
            // Each axis is measured on its own, so a diagonal step counts by its larger part. For
            // ordinary paths the limits below allow a longest step of 1 to 4 pixels.
            longest = std::max({longest, std::abs(s[ANIM_DX]), std::abs(s[ANIM_DY])});
        }
        EXPECT_LE(longest, 2 * spacing + 2) << "path " << p;
        EXPECT_GE(longest, spacing) << "path " << p;
    }
}

TEST_F(ShippedFlights, PathLengthsOnPortraitAndLandscapeScreens)
{
    // Reported for the record. The list a path is built in grows as needed; at the handset's screen
    // size, portrait and landscape, every shipped path stays under 512 points.
    for (const auto& size : {std::pair<int, int>{240, 400}, {400, 240}}) {
        // Screen size, cell height and player row are set by hand since decodeWith assumes the
        // portrait row. The row comes out at 267 for height 400 and 107 for height 240.
        app->m_nScreenWidth = size.first;
        app->m_nScreenHeight = size.second;
        app->spriteHeight = kCell;
        app->data_game[DG_PLAYER_ROW_Y] = size.second - 16 - 16 - 66 - 35;
        const std::vector<byte>& element = ShippedElement::bytes();
        ASSERT_TRUE(app->gameTablesDecode(element.data(), static_cast<uint32_t>(element.size())));
        std::string lengths;
        int longest = 0;
        // Takes one path of each side pair. The + 1 counts the starting point, so the figure is
        // points and not steps.
        for (int p = 0; p < PATHS; p += 2) {
            lengths += " " + std::to_string(p) + ":" + std::to_string(app->data_anim_len[p] + 1);
            longest = std::max(longest, app->data_anim_len[p] + 1);
        }
        std::printf("points per path at %d x %d:%s\n", size.first, size.second, lengths.c_str());
        EXPECT_LT(longest, 512) << size.first << " x " << size.second;
    }
}

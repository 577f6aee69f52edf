// The game data element's bit-stream reader, and initGame's decoding and refusal of damaged elements.
#include "AppFixture.h"
#include "GameDataFixtures.h"
#include "assetc/Pack.h"
#include "game/GameData.h"
#include "game/GameRecord.h"
#include "game/TableReader.h"
#include "resources/InputStream.h"
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <climits>
#include <cstring>
#include <random>

namespace {

using namespace gamedata;

// Packs small tables into elements, reads them back bit by bit, and then lets the game decode
// complete and damaged ones. The reader has a fixed order of calls: the table count once, then for
// each table its header and its values, with the header giving the size of the buffer to supply.
// The fixture tests send a whole set of tables through the app's decoder, where a refusal must
// leave no table behind. The `initGame` tests take the same element from a package file and check
// the per-game values set around it. The last two tests cover the fire limit and the stars.
std::vector<int> readOneTable(const Bytes& element, int& rows, int& columns)
{
    TableReader reader(element.data(), static_cast<uint32_t>(element.size()));
    int count = 0;
    if (!reader.readTableCount(count) || !reader.readTableHeader(rows, columns))
        return {};
    std::vector<int> values(static_cast<size_t>(rows * columns));
    reader.readTableValues(values.data());
    return values;
}

} // namespace

// Width 32 is the one width with a sign. The 31-bit and 16-bit values have all their bits set and
// must still come back positive, while 0x80000000 in 32 bits becomes `INT32_MIN`.
TEST(TableReaderTest, ThirtyTwoBitValuesAreSignedNarrowerOnesNever)
{
    const Bytes element = encode({{{32, 31, 16, 1, 32}, {{-16, 0x7FFFFFFF, 0xFFFF, 1, 0x80000000LL}}}});
    int rows = 0, columns = 0;
    EXPECT_EQ(readOneTable(element, rows, columns), (std::vector<int>{-16, 0x7FFFFFFF, 0xFFFF, 1, INT32_MIN}));
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(columns, 5);
}

TEST(TableReaderTest, ValuesOfEveryWidthAtEveryBitOffsetReadBack)
{
    // Column 0 shifts the bit offset of column 1 through 0..7; column 1 tries every width, so
    // values start anywhere in a byte and straddle up to five bytes.
    std::mt19937 rng(5);
    for (int offset = 0; offset < 8; ++offset)
        for (int width = 1; width <= 32; ++width) {
            // A width of 0 would be refused, so offset 0 is made with 8 bits, which leaves column
            // 1 on a byte boundary in the first row. Later rows follow without padding and shift
            // further: with offset 3 and width 10 a row takes 20 bits, so the second one starts in
            // the middle of a byte.
            Table t{{offset == 0 ? 8 : offset, width, 7}, {}};
            for (int r = 0; r < 9; ++r) {
                // Needs 64 bits, because at width 32 the limit is 2^32.
                const int64_t limit = int64_t(1) << width;
                // Row 0 takes the largest value, with all bits set, and the other rows take random
                // ones below the limit.
                const int64_t v = r == 0 ? limit - 1 : static_cast<int64_t>(rng() % static_cast<uint64_t>(limit));
                // The fixed 0x55 fits the 7 bits of column 2 and shows that the reader stopped at
                // the right bit after column 1. Column 0 only shifts the others and is not
                // compared, as a row number such as 8 does not fit one bit.
                t.rows.push_back({r, v, 0x55});
            }
            int rows = 0, columns = 0;
            const std::vector<int> values = readOneTable(encode({t}), rows, columns);
            // Nine rows of three columns. A refused table comes back empty, so this has to stop
            // the test before the indexing below.
            ASSERT_EQ(values.size(), 27u);
            for (int r = 0; r < 9; ++r) {
                // Going through `uint32_t` gives the sign rule: 0xFFFFFFFF at width 32 is expected
                // as -1, and narrower values stay as they are.
                int32_t expected = static_cast<int32_t>(static_cast<uint32_t>(t.rows[r][1]));
                EXPECT_EQ(values[r * 3 + 1], expected) << "offset " << offset << " width " << width << " row " << r;
                EXPECT_EQ(values[r * 3 + 2], 0x55);
            }
        }
}

TEST(TableReaderTest, EachTableStartsOnAWholeByte)
{
    // 3 bits, then a table whose first value would be misread if it were not realigned.
    const Bytes element = encode({{{3}, {{5}}}, {{8, 32}, {{0xA7, -2}}}});
    // Two bytes hold the table count. Each table then has four header bytes, one byte per column
    // width, and its values rounded up to whole bytes: 3 bits take 1 byte, 8 + 32 bits take 5. The
    // sum is 19.
    ASSERT_EQ(element.size(), 2u + (4u + 1u + 1u) + (4u + 2u + 5u));
    TableReader reader(element.data(), static_cast<uint32_t>(element.size()));
    int count = 0, rows = 0, columns = 0;
    ASSERT_TRUE(reader.readTableCount(count));
    EXPECT_EQ(count, 2);
    ASSERT_TRUE(reader.readTableHeader(rows, columns));
    int first = 0;
    reader.readTableValues(&first);
    EXPECT_EQ(first, 5);
    // 2 + 6 bytes: the five unused bits after the 3-bit value are skipped once the table has been
    // read.
    EXPECT_EQ(reader.position(), 8u);
    ASSERT_TRUE(reader.readTableHeader(rows, columns));
    int second[2] = {};
    reader.readTableValues(second);
    EXPECT_EQ(second[0], 0xA7);
    EXPECT_EQ(second[1], -2);
    EXPECT_EQ(reader.position(), static_cast<uint32_t>(element.size()));
}

TEST(TableReaderTest, LookAheadPastTheEndReadsZero)
{
    // The last value ends in the element's last byte; the four look-ahead bytes lie outside it.
    Bytes element = encode({{{4, 12}, {{0xF, 0xABC}}}});
    element.push_back(0xFF); // a byte that must never be read into the value
    int rows = 0, columns = 0;
    // Leaves out the added byte, so the reader is told the true length of 10 bytes while 0xFF lies
    // directly behind it.
    const uint32_t exact = static_cast<uint32_t>(element.size() - 1);
    TableReader reader(element.data(), exact);
    int count = 0;
    ASSERT_TRUE(reader.readTableCount(count));
    ASSERT_TRUE(reader.readTableHeader(rows, columns));
    int values[2] = {};
    reader.readTableValues(values);
    EXPECT_EQ(values[0], 0xF);
    EXPECT_EQ(values[1], 0xABC);
}

// A cut inside the values must already be refused by the header call, since `readTableValues`
// returns nothing that could report it. Here the header ends after 8 of 18 bytes, so lengths 8 to
// 17 test exactly that.
TEST(TableReaderTest, CutOffOrBadHeadersAreRefused)
{
    const Bytes whole = encode({{{5, 32}, {{1, -1}, {2, -2}}}});
    for (size_t length = 0; length < whole.size(); ++length) {
        TableReader reader(whole.data(), static_cast<uint32_t>(length));
        int count = 0, rows = 0, columns = 0;
        EXPECT_FALSE(reader.readTableCount(count) && reader.readTableHeader(rows, columns)) << length << " bytes";
    }
    for (int width : {0, 33, -1}) {
        Bytes bad = whole;
        // Byte 6, after the count and the four header bytes, is the first column's width. The -1
        // is stored as 255.
        bad[2 + 4] = static_cast<uint8_t>(width);
        int rows = 0, columns = 0;
        EXPECT_TRUE(readOneTable(bad, rows, columns).empty()) << "width " << width;
    }
}

namespace {

class TablesFixture : public GameDataFixture {
protected:
    // True when no table pointer is set and the path lengths are 0 as well. It runs over
    // `PATH_SLOTS` rather than `PATHS`, so the slots beyond the decoded paths are covered too.
    bool noTablesKept() const
    {
        bool none = !app->sprite_misc && !app->object_base && !app->object_home && !app->trig_table
            && !app->stage_info && !app->chstage_adjust;
        for (int k = 0; k < STAGE_SETUP_ENTRIES; ++k)
            none = none && !app->stage_setup[k];
        for (int d = 0; d < PATH_SLOTS; ++d)
            none = none && !app->data_anim[d] && app->data_anim_len[d] == 0;
        return none;
    }
};

} // namespace

TEST_F(TablesFixture, AValidElementFillsEveryTable)
{
    ASSERT_TRUE(decode(encode(minimalTables())));
    EXPECT_EQ(app->sprite_misc_len, 95);
    EXPECT_EQ(app->sprite_misc[1][4], 8);
    EXPECT_EQ(app->object_base_len, 13);
    EXPECT_EQ(app->object_home_len, 44);
    EXPECT_EQ(app->trig_table_len, 25);
    EXPECT_EQ(app->stage_info_len, 31);
    EXPECT_EQ(app->chstage_adjust_len, 8);
    for (int k = 0; k < STAGE_SETUP_ENTRIES; ++k) {
        ASSERT_NE(app->stage_setup[k], nullptr) << k;
        EXPECT_EQ(app->stage_setup_len[k][0], 10);
        EXPECT_EQ(app->stage_setup_len[k][1], 13);
    }
    for (int d = 0; d < PATHS; ++d) {
        ASSERT_NE(app->data_anim[d], nullptr) << d;
        EXPECT_GT(app->data_anim_len[d], 2) << d;
    }
    EXPECT_EQ(app->data_anim[PATHS], nullptr);
    // The percentage moves with the table index. For the last of 46 tables, index 45, 45 x 66 =
    // 2970, divided by 46 gives 64, and 14 more makes 78.
    EXPECT_EQ(app->data_game[DG_LOAD_PERCENT], 14 + 45 * 66 / 46);
}

TEST_F(TablesFixture, EveryTruncationOfAnElementIsRefusedAndKeepsNothing)
{
    const Bytes whole = encode(minimalTables());
    // Fills the app first, so the refusal at length 0 must also drop tables from an earlier
    // successful decode.
    ASSERT_TRUE(decode(whole));
    for (size_t length = 0; length < whole.size(); ++length) {
        ASSERT_FALSE(app->gameTablesDecode(whole.data(), static_cast<uint32_t>(length))) << length;
        ASSERT_TRUE(noTablesKept()) << length;
    }
    // A null pointer is refused even when the length claims 100 bytes.
    EXPECT_FALSE(app->gameTablesDecode(nullptr, 100));
}

TEST_F(TablesFixture, ValuesTheGameCannotUseAreRefused)
{
    const struct {
        const char* what;
        // Edits the tables before they are encoded, so the element itself is well formed and the
        // refusal has to come from checking its contents.
        std::function<void(std::vector<Table>&)> damage;
    } cases[] = {
        {"45 tables", [](std::vector<Table>& t) { t.pop_back(); }},
        {"47 tables", [](std::vector<Table>& t) { t.push_back(t.back()); }},
        {"object_base row missing", [](std::vector<Table>& t) { t[GT_OBJECT_BASE].rows.pop_back(); }},
        {"stage_info column missing",
         [](std::vector<Table>& t) {
             // The width and the value in each row go together; otherwise the rows would no longer
             // match their column list.
             t[GT_STAGE_INFO].widths.pop_back();
             for (auto& r : t[GT_STAGE_INFO].rows)
                 r.pop_back();
         }},
        {"formation side 2",
         [](std::vector<Table>& t) {
             // The value 2 needs two bits, so the column is made wide enough for it to arrive
             // unchanged.
             t[GT_OBJECT_HOME].widths[OH_SIDE] = 2;
             t[GT_OBJECT_HOME].rows[7][OH_SIDE] = 2;
         }},
        {"a pickable tangent without cosine",
         [](std::vector<Table>& t) {
             t[GT_TRIG].rows[3][TRIG_TAN] = 5774;
             t[GT_TRIG].rows[3][TRIG_COS] = 0;
         }},
        {"set-up path 56", [](std::vector<Table>& t) { t[GT_STAGE_SETUP + 2].rows[4][SS_PATH] = 56; }},
        {"set-up slot 64",
         [](std::vector<Table>& t) {
             // Six bits end at 63, so 64 needs a seventh.
             t[GT_STAGE_SETUP + 9].widths[SS_SLOTS + 2] = 7;
             t[GT_STAGE_SETUP + 9].rows[0][SS_SLOTS + 2] = 64;
         }},
        {"set-up kind 12", [](std::vector<Table>& t) { t[GT_STAGE_SETUP].rows[0][SS_KIND] = 12; }},
        {"set-up start far away", [](std::vector<Table>& t) { t[GT_STAGE_SETUP].rows[1][SS_START_X] = -70000; }},
        {"spacing of 0 pixels", [](std::vector<Table>& t) { t[GT_CHSTAGE_ADJUST].rows[3][CA_SPACING_B] = 14; }},
        {"path of 2 points", [](std::vector<Table>& t) { t[GT_PATH + 5].rows.pop_back(); }},
        {"path direction 0", [](std::vector<Table>& t) { t[GT_PATH + 4].rows[1][PC_DIR] = 0; }},
        {"path not starting at 0, 0", [](std::vector<Table>& t) { t[GT_PATH + 27].rows[0][PC_X] = 3; }},
        {"path point far away", [](std::vector<Table>& t) { t[GT_PATH + 1].rows[2][PC_Y] = 1 << 30; }},
    };
    for (const auto& c : cases) {
        // A fresh set for each case, so that one damage does not carry over to the next.
        std::vector<Table> tables = minimalTables();
        c.damage(tables);
        EXPECT_FALSE(decode(encode(tables))) << c.what;
        EXPECT_TRUE(noTablesKept()) << c.what;
    }
}

// Decoding twice without freeing in between must replace the first set of tables, not add to it or
// keep parts of it.
TEST_F(TablesFixture, ADecodeReleasesTheEarlierGamesTables)
{
    ASSERT_TRUE(decode(encode(minimalTables())));
    std::vector<Table> other = minimalTables();
    other[GT_SPRITE_MISC].rows[1][4] = 9;
    // Three points spaced 20 apart make a path shorter than the others. It shows up in slot 6,
    // twice its table number, and is compared below with slot 4, which belongs to the unchanged
    // table 2.
    other[GT_PATH + 3].rows = {{0, 0, 13}, {0, 20, 13}, {0, 40, 13}};
    ASSERT_TRUE(decode(encode(other)));
    EXPECT_EQ(app->sprite_misc[1][4], 9);
    EXPECT_LT(app->data_anim_len[6], app->data_anim_len[4]);
}

TEST_F(TablesFixture, ScreensTheTablesCannotBeLaidOutForAreRefused)
{
    const Bytes element = encode(minimalTables());
    // The element is valid throughout, so only the screen size can be the reason for a refusal: a
    // zero on either side, a width of 40000, or negative sizes.
    for (const auto& size : {std::pair<int, int>{0, 400}, {240, 0}, {40000, 400}, {-5, -5}}) {
        app->m_nScreenWidth = size.first;
        app->m_nScreenHeight = size.second;
        EXPECT_FALSE(decode(element)) << size.first << " x " << size.second;
        EXPECT_TRUE(noTablesKept());
    }
}

TEST_F(TablesFixture, InitGameReadsThePackageAndSetsThePerGameValues)
{
    QTemporaryDir dir;
    const Bytes pack = writePack({encode(minimalTables())});
    QFile f(dir.filePath("ns0.bar"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(pack.data()), static_cast<qint64>(pack.size()));
    // Closing flushes the buffered bytes to disk before `initGame` opens the package.
    f.close();
    const QString savedBase = InputStream::resBase;
    InputStream::resBase = dir.path();
    app->gameDifficulty = 1;
    app->gameHighscoreNormal = 31000;
    app->gameSelectLevel = 6;
    app->player2Started = true;
    const bool started = app->initGame();
    // `resBase` is static and shared with other tests. It is put back before the first assertion,
    // because a failed `ASSERT_TRUE` leaves the function at once.
    InputStream::resBase = savedBase;
    ASSERT_TRUE(started);
    EXPECT_TRUE(app->ignorePaint);
    EXPECT_EQ(app->gameHighscorePlayer1, 31000);
    EXPECT_EQ(app->gameHighscorePlayer2, 31000);
    EXPECT_EQ(app->data_game[DG_HIGH_SCORE], 31000);
    // Decoding alone ends at 78; `initGame` takes it to 100.
    EXPECT_EQ(app->data_game[DG_LOAD_PERCENT], 100);
    EXPECT_EQ(app->data_game[DG_LEVEL], 6);
    EXPECT_EQ(app->data_game[DG_PLAYER_HOME_X], (240 - 16) / 2);
    // Multiplied first and divided last: 70400 / 350 gives 201 in whole numbers.
    EXPECT_EQ(app->data_game[DG_FIRE_LIMIT_Y], 16 * 11 * 400 / 350);
    EXPECT_EQ(app->enemyBulletSpeed, 5);
    EXPECT_FALSE(app->player2Started);
    EXPECT_EQ(app->stage_icon_len, 0);
    EXPECT_EQ(app->stage_icon, nullptr);
    EXPECT_EQ(app->data_anim_len[0], app->data_anim_len[1]);
}

TEST_F(TablesFixture, InitGameWithoutTheElementStartsNoGame)
{
    QTemporaryDir dir; // holds no ns0.bar
    // Gives the app an earlier game's tables, so the check at the end shows that a failed start
    // releases them instead of playing on with them.
    ASSERT_TRUE(decode(encode(minimalTables())));
    const QString savedBase = InputStream::resBase;
    InputStream::resBase = dir.path();
    const bool started = app->initGame();
    InputStream::resBase = savedBase;
    EXPECT_FALSE(started);
    EXPECT_TRUE(noTablesKept());
}

// `spriteHeight` x 11 x H / 350 overflows an int for a large ship cell on a screen taller than
// about 5,900 pixels; taken in 64 bits, it stops at the int range.
TEST_F(TablesFixture, TheFireLimitOfALargeSpriteOnATallScreenIsExact)
{
    // 16 x 11 x 400 fits an int; a ship cell of 32767 on a screen of 6000 or more does not, and
    // a limit past the int range stops at its edge.
    struct Case {
        // The products divide towards zero: 32767 x 11 x 6000 = 2162622000, just past the int
        // range, gives 6178920, and -32768 gives -6179108 from -6179108.57. With a height of 2^30
        // even the quotient is too large, so `INT_MAX` is expected.
        int cell, height, limit;
    } cases[] = {{16, 400, 201},
                 {32767, 6000, 6178920},
                 {-32768, 6000, -6179108},
                 {32767, 1 << 30, INT_MAX}};
    for (const Case& c : cases) {
        app->spriteHeight = c.cell;
        app->m_nScreenHeight = c.height;
        // The result is not looked at, since the limit is checked whether or not a game could
        // start on such a screen.
        app->initGame();
        EXPECT_EQ(app->data_game[DG_FIRE_LIMIT_Y], c.limit) << c.cell << " on " << c.height;
        // Releases whatever tables this case loaded before the next screen size is tried.
        app->gameTablesFree();
    }
}

TEST_F(TablesFixture, StarsAreRedrawnInsideTheScreen)
{
    app->initStars();
    int previous[128][3];
    // Keeps the first set of stars, because the second `initStars` call overwrites `data_star` in
    // place.
    std::memcpy(previous, app->data_star, sizeof previous);
    app->initStars();
    int moved = 0;
    for (int i = 0; i < STAR_COUNT; ++i) {
        EXPECT_GE(app->data_star[i][0], 0);
        EXPECT_LE(app->data_star[i][0], 240);
        EXPECT_GE(app->data_star[i][1], 0);
        EXPECT_LE(app->data_star[i][1], 400);
        EXPECT_GE(app->data_star[i][2], 0);
        EXPECT_LE(app->data_star[i][2], 0xffffff);
        // Counts a star once if its x or its y changed; a new colour alone does not count.
        moved += previous[i][0] != app->data_star[i][0] || previous[i][1] != app->data_star[i][1];
    }
    // Asks for more than 100 rather than all of them, as a random star may land on its old place.
    EXPECT_GT(moved, 100);
}

// Scaling of the game tables to the screen, and the flight paths' subdivision, mirrors and depths.
#include "GameDataFixtures.h"
#include <memory>

using namespace gamedata;

namespace {

class PathsFixture : public GameDataFixture {
protected:
    void setScreen(int w, int h)
    {
        app->m_nScreenWidth = w;
        app->m_nScreenHeight = h;
    }
    // On a 226 x 456 screen a design unit is exactly one pixel (512 units of 1/512 on both axes).
    void setUnitScreen() { setScreen(226, 456); }

    struct Sum {
        int dx = 0, dy = 0, largestStep = 0, lowest = 0;
    };
    Sum walk(int path) const
    {
        Sum s;
        int y = 0;
        for (int i = 0; i < app->data_anim_len[path]; ++i) {
            const short* step = app->data_anim[path] + i * ANIM_STEP_VALUES;
            s.dx += step[ANIM_DX];
            s.dy += step[ANIM_DY];
            s.largestStep = std::max({s.largestStep, std::abs(step[ANIM_DX]), std::abs(step[ANIM_DY])});
            y += step[ANIM_DY];
            s.lowest = std::max(s.lowest, y);
        }
        return s;
    }
};

// Runs one more subdivision pass over points with the game's midpoint step; the points it adds.
int pointsAnotherPassAdds(GameLoop* app, const int* points, int n)
{
    std::unique_ptr<int[]> cells(new int[(2 * n) * PT_INTS]);
    std::unique_ptr<int*[]> rows(new int*[2 * n]);
    for (int i = 0; i < 2 * n; ++i)
        rows[i] = cells.get() + i * PT_INTS;
    int count = 0;
    for (int i = 0; i + 1 < n; ++i) {
        const int* a = points + (i > 0 ? i - 1 : 0) * PT_INTS;
        const int* b = points + i * PT_INTS;
        const int* c = points + (i + 1) * PT_INTS;
        const int* d = points + (i + 2 < n ? i + 2 : n - 1) * PT_INTS;
        app->buildSpline(rows.get(), count, a[PT_X], a[PT_Y], b[PT_X], b[PT_Y], c[PT_X], c[PT_Y], d[PT_X], d[PT_Y],
                         b[PT_DIR], c[PT_DIR]);
    }
    return count;
}

} // namespace

TEST_F(PathsFixture, BuildSplineAppendsTheWeightedMidpointOnlyASpacingOrMoreAway)
{
    app->data_game[DG_PATH_SPACING] = 1;
    int cells[2][PT_INTS] = {};
    int* path[2] = {cells[0], cells[1]};
    int count = 0;
    // x: (9 x (5120 + 10240) - (0 + 20480)) / 16 = 7360, 2240 from x1; y: (9 x 204 - 100) / 16 = 108.
    EXPECT_EQ(app->buildSpline(path, count, 0, 0, 5120, 100, 10240, 104, 20480, 100, 19, 23), 2240);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(cells[0][PT_X], 7360);
    EXPECT_EQ(cells[0][PT_Y], 108);
    EXPECT_EQ(cells[0][PT_DIR], 21);
    // 511 units (just under a pixel) from x1: nothing is added, the distance is still returned.
    EXPECT_EQ(app->buildSpline(path, count, 0, 0, 0, 0, 1022, 0, 1022, 0, 19, 19), 511);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(app->buildSpline(path, count, 0, 0, 0, 0, 1024, 0, 1024, 0, 19, 19), 512);
    EXPECT_EQ(count, 2);
}

TEST(PathSplineTest, MidpointDirections)
{
    const struct {
        int dir1, dir2, expected;
    } cases[] = {
        {5, 9, 7},    {9, 5, 7},   {1, 13, 7},  {13, 1, 7}, // a half turn always goes through 7
        {22, 14, 18}, {24, 1, 24}, {1, 24, 24}, {23, 1, 24}, {1, 22, 23}, {20, 4, 24}, {4, 20, 24},
        {14, 1, 19},  {2, 23, 24},
        // The halving by 25 misses the wrap past straight up: the asset compiler refuses
        // neighbouring headings that would need it.
        {24, 2, 0},   {23, 3, 0},  {24, 4, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splineDirection(c.dir1, c.dir2), c.expected) << c.dir1 << ", " << c.dir2;
}

TEST_F(PathsFixture, SubdivisionRunsUntilNoMidpointIsASpacingAway)
{
    setUnitScreen();
    app->data_game[DG_PATH_SPACING] = 1;
    const int control[] = {0, 0, 19, 60 * 512, 20 * 512, 19, 90 * 512, 90 * 512, 13, 40 * 512, 140 * 512, 10};
    int n = 0;
    std::unique_ptr<int[]> built(subdividePath(control, 4, 512, MAX_PATH_POINTS, n,
                                               [this](int** p, int& c, int x0, int y0, int x1, int y1, int x2, int y2,
                                                      int x3, int y3, int d1, int d2) {
                                                   return app->buildSpline(p, c, x0, y0, x1, y1, x2, y2, x3, y3, d1, d2);
                                               }));
    ASSERT_TRUE(built);
    EXPECT_EQ(pointsAnotherPassAdds(app, built.get(), n), 0);
    int longest = 0;
    for (int i = 1; i < n; ++i) {
        const int* p = built.get() + (i - 1) * PT_INTS;
        const int* q = built.get() + i * PT_INTS;
        longest = std::max({longest, std::abs(q[PT_X] - p[PT_X]), std::abs(q[PT_Y] - p[PT_Y])});
    }
    // Stopped at the first pass whose midpoints all lie within a pixel: steps of up to 2 pixels
    // remain, and some of them are more than one.
    EXPECT_LE(longest, 2 * 512 + 64);
    EXPECT_GT(longest, 512);
    EXPECT_EQ(built[0], 0);
    EXPECT_EQ(built[(n - 1) * PT_INTS + PT_Y], 140 * 512);
}

TEST_F(PathsFixture, TheWorkListGrowsWithTheScreenAndIsBounded)
{
    std::vector<Table> tables = minimalTables();
    tables[GT_PATH].rows = {{0, 0, 13}, {0, 2000, 13}, {0, 4000, 13}};
    setScreen(240, 4000);
    ASSERT_TRUE(decode(encode(tables)));
    EXPECT_GT(app->data_anim_len[0], 512); // more than the 512 points of the original list
    EXPECT_EQ(walk(0).dy, 4000 * pathScaleY(4000) / 512);
    setScreen(240, 32000);
    EXPECT_FALSE(decode(encode(tables))); // would need more than MAX_PATH_POINTS points
}

TEST_F(PathsFixture, MidpointSumsHold64BitsOnAWideScreen)
{
    // At 1600 pixels a design unit is 3624 / 512 pixel; 5625 x 300 units x 3624 passes 2^31.
    std::vector<Table> tables = minimalTables();
    tables[GT_PATH].rows = {{0, 0, 19}, {150, 0, 19}, {300, 0, 19}};
    setScreen(1600, 400);
    ASSERT_TRUE(decode(encode(tables)));
    const Sum s = walk(0);
    EXPECT_EQ(s.dx, 300 * pathScaleX(1600) / 512);
    EXPECT_EQ(s.dy, 0);
    EXPECT_LE(s.largestStep, 2);
    for (int i = 0; i < app->data_anim_len[0]; ++i)
        ASSERT_GE(app->data_anim[0][i * ANIM_STEP_VALUES + ANIM_DX], 0) << "step " << i;
}

TEST_F(PathsFixture, ChallengingPathsUseTheirStagesSpacing)
{
    std::vector<Table> tables = minimalTables();
    tables[GT_CHSTAGE_ADJUST].rows[2] = {100, 200, 0}; // paths 32, 33: 7 pixels; 34, 35: 14
    for (int p : {16, 17})
        tables[GT_PATH + p].rows = {{0, 0, 13}, {0, 200, 13}, {0, 400, 13}};
    setUnitScreen();
    ASSERT_TRUE(decode(encode(tables)));
    const Sum near = walk(32), wide = walk(34);
    EXPECT_EQ(near.dy, 400);
    EXPECT_EQ(wide.dy, 400);
    // A segment stays whole once its midpoint lies within a spacing; at the ends, where the end
    // point stands in for the missing neighbour, the midpoint sits a little off centre.
    EXPECT_GE(near.largestStep, 7);
    EXPECT_LE(near.largestStep, 2 * 7 + 2);
    EXPECT_GE(wide.largestStep, 14);
    EXPECT_LE(wide.largestStep, 2 * 14 + 2);
    EXPECT_GT(app->data_anim_len[32], app->data_anim_len[34]);
    EXPECT_EQ(app->data_anim_len[33], app->data_anim_len[32]);
}

TEST_F(PathsFixture, TheMirrorNegatesDxAndMirrorsHeadings)
{
    std::vector<Table> tables = minimalTables();
    tables[GT_PATH + 3].rows = {{0, 0, 1}, {0, -30, 1}, {-30, -60, 4}, {-60, -60, 7}, {-80, -40, 10}, {-80, 0, 13}};
    setUnitScreen();
    ASSERT_TRUE(decode(encode(tables)));
    ASSERT_EQ(app->data_anim_len[7], app->data_anim_len[6]);
    const short* a = app->data_anim[6];
    const short* m = app->data_anim[7];
    for (int i = 0; i < app->data_anim_len[6]; ++i) {
        const short* s = a + i * ANIM_STEP_VALUES;
        const short* t = m + i * ANIM_STEP_VALUES;
        EXPECT_EQ(t[ANIM_DX], -s[ANIM_DX]);
        EXPECT_EQ(t[ANIM_DY], s[ANIM_DY]);
        EXPECT_EQ(t[ANIM_DIR], (25 - s[ANIM_DIR]) % 24 + 1);
    }
    EXPECT_EQ(mirrorDirection(1), 1);
    EXPECT_EQ(mirrorDirection(13), 13);
    EXPECT_EQ(mirrorDirection(7), 19);
    EXPECT_EQ(mirrorDirection(19), 7);
    EXPECT_EQ(mirrorDirection(2), 24);
    // The last step reaches the point heading down, which stays down in the mirror.
    EXPECT_EQ(m[(app->data_anim_len[7] - 1) * ANIM_STEP_VALUES + ANIM_DIR], 13);
}

TEST_F(PathsFixture, Kinds2And12TakeTheirAttackDepthsFromPaths10And12)
{
    std::vector<Table> tables = minimalTables();
    tables[GT_PATH + 5].rows = {{0, 0, 13}, {0, 60, 13}, {0, 90, 13}, {-20, 80, 5}};
    tables[GT_PATH + 6].rows = {{0, 0, 13}, {0, 20, 13}, {0, 45, 13}};
    setUnitScreen();
    ASSERT_TRUE(decode(encode(tables)));
    const int tail = 267 + 16 + 8;
    EXPECT_EQ(app->object_base[2][OB_DEPTH], tail - walk(10).lowest);
    EXPECT_GE(walk(10).lowest, 90);
    EXPECT_LE(walk(10).lowest, 92); // the curve bulges a little past its lowest control point
    EXPECT_EQ(app->object_base[12][OB_DEPTH], tail - 45);
    EXPECT_EQ(app->object_base[3][OB_DEPTH], 50); // every other kind keeps its stored depth
}

TEST_F(PathsFixture, AtDesignWidthTheFormationAndAttackDistancesAreAsStored)
{
    ASSERT_TRUE(decode(encode(minimalTables())));
    // base = min(12 - 400 + 350, smallest y1 30) = -38.
    for (int s = 0; s < FORMATION_ROWS; ++s) {
        EXPECT_EQ(app->object_home[s][0], s % 2);
        EXPECT_EQ(app->object_home[s][1], 10 + 2 * s);
        EXPECT_EQ(app->object_home[s][2], 30 + s + 38);
        EXPECT_EQ(app->object_home[s][59], 5 + 2 * s);
        EXPECT_EQ(app->object_home[s][60], 40 + s + 38);
    }
    for (int k = 0; k < OBJECT_KINDS; ++k)
        EXPECT_EQ(app->object_base[k][OB_SIDE_DISTANCE], 100);
}

TEST_F(PathsFixture, WiderScreensShiftTheFormationAndAttackDistances)
{
    setScreen(300, 400);
    ASSERT_TRUE(decode(encode(minimalTables())));
    for (int s = 0; s < FORMATION_ROWS; ++s) {
        EXPECT_EQ(app->object_home[s][1], 10 + 2 * s + 30);
        EXPECT_EQ(app->object_home[s][59], 5 + 2 * s + 30);
        EXPECT_EQ(app->object_home[s][2], 30 + s + 38); // heights do not depend on the width
    }
    EXPECT_EQ(app->object_base[0][OB_SIDE_DISTANCE], 130);
}

TEST_F(PathsFixture, TheThirtyBreathingSteps)
{
    std::vector<Table> tables = minimalTables();
    tables[GT_OBJECT_HOME].rows[5] = {0, 10, 50, 40, 110}; // x moves 30, y 60 (2 a step)
    app->FONT_MENU_HEIGHT = 80; // base = the smallest y1, 30
    ASSERT_TRUE(decode(encode(tables)));
    const short* row = app->object_home[5];
    for (int s = 0; s < 29; ++s) {
        EXPECT_EQ(row[2 * s + 1], 10 + s) << "step " << s;
        EXPECT_EQ(row[2 * s + 2], 50 - 30 + 2 * s) << "step " << s;
    }
    EXPECT_EQ(row[2 * 28 + 1], 38); // 28/30 of the way
    EXPECT_EQ(row[2 * 29 + 1], 40); // then the end point
    EXPECT_EQ(row[2 * 29 + 2], 110 - 30);

    tables[GT_OBJECT_HOME].rows[5] = {0, 10, 50, 17, 50}; // 7 does not divide into 30 steps
    ASSERT_TRUE(decode(encode(tables)));
    EXPECT_EQ(app->object_home[5][2 * 15 + 1], (10 * 1000 + 15 * (7000 / 30)) / 1000);
    EXPECT_EQ(app->object_home[5][2 * 28 + 1], 16);
    EXPECT_EQ(app->object_home[5][2 * 29 + 1], 17);
}

TEST_F(PathsFixture, SetUpStartsScaleAndASideFlagOf1Stays)
{
    std::vector<Table> tables = minimalTables();
    tables[GT_STAGE_SETUP + 2].rows[3][SS_START_X] = 1;
    tables[GT_STAGE_SETUP + 2].rows[3][SS_START_Y] = 0;
    tables[GT_STAGE_SETUP + 2].rows[5][SS_START_X] = 0;
    tables[GT_STAGE_SETUP + 2].rows[6][SS_START_X] = -16;
    tables[GT_STAGE_SETUP + 2].rows[6][SS_START_Y] = 242;
    tables[GT_STAGE_SETUP + 5].rows[0][SS_START_Y] = 200;
    setScreen(480, 400);
    ASSERT_TRUE(decode(encode(tables)));
    int** setup = app->stage_setup[2];
    EXPECT_EQ(setup[3][SS_START_X], 1);
    EXPECT_EQ(setup[3][SS_START_Y], 0);
    EXPECT_EQ(setup[5][SS_START_X], 0);
    EXPECT_EQ(setup[0][SS_START_X], 100 * (480 * 1000 / 226) / 1000);
    EXPECT_EQ(setup[6][SS_START_X], -16 * 2123 / 1000); // -33, toward zero
    EXPECT_EQ(setup[6][SS_START_Y], 242 * 840 / 1000);
    EXPECT_EQ(setup[0][SS_START_Y], -16 * 840 / 1000);
    // Challenging set-ups scale y by the whole height.
    EXPECT_EQ(app->stage_setup[5][0][SS_START_Y], 200 * 1142 / 1000);
    EXPECT_EQ(app->stage_setup[5][1][SS_START_Y], -16 * 1142 / 1000);
}

TEST_F(PathsFixture, SetUpsReachingBelowThePlayersRowAreLifted)
{
    std::vector<Table> tables = minimalTables();
    tables[GT_STAGE_SETUP + 1].rows[4][SS_START_Y] = 320; // 268: 17 below row 267 - 16
    tables[GT_STAGE_SETUP + 1].rows[5][SS_START_Y] = 300; // 252
    tables[GT_STAGE_SETUP + 0].rows[2][SS_START_Y] = 299; // 251 exactly: no lift
    ASSERT_TRUE(decode(encode(tables)));
    EXPECT_EQ(app->stage_setup[1][4][SS_START_Y], 251);
    EXPECT_EQ(app->stage_setup[1][5][SS_START_Y], 252 - 17);
    EXPECT_EQ(app->stage_setup[1][0][SS_START_Y], -13 - 17);
    EXPECT_EQ(app->stage_setup[0][2][SS_START_Y], 251);
    EXPECT_EQ(app->stage_setup[0][0][SS_START_Y], -13);
}

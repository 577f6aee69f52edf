// Entry flights and the formation of a started game: launches, followers, straight moves, extras, sway and breathing.
#include "GameFixture.h"
#include <cmath>
#include <set>

namespace {
// Drives a running game frame by frame and reads its raw records to check how enemies enter,
// settle into their slots and move between two points. Some tests start a stage and step until a
// wanted state shows up, with tick limits so that a stuck game fails instead of hanging. Others
// write object rows by hand and then step the game or call the straight-move update directly. Rows
// are int arrays inside the game, so a pointer taken once shows later changes and writing through
// it changes the game.
class FormationTest : public GameFixture {
protected:
    // Steps until the entry of the stage begins.
    void untilEntry()
    {
        // A fatal assertion only leaves this helper, not the test that called it, so callers wrap
        // the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_GT(stepUntil([&] { return dg(DG_STATE) == GS_ENTRY || dg(DG_STATE) == GS_CHALLENGE_ENTRY; }, 400), 0);
    }
    // Points into the working set-up itself, not a copy. Rows belong together in twos: pair 0 is
    // rows 0 and 1, pair 1 is rows 2 and 3.
    int* setupRow(int row) { return app->stage_setup[STAGE_SETUP_WORK][row]; }
    // Slots of a row pair's working set-up, columns 7..12.
    std::vector<int> pairSlots(int pair)
    {
        std::vector<int> members;
        // Each row gives four regular slots and then two extra ones, so a pair yields twelve
        // entries, unused ones included.
        for (int r = 2 * pair; r < 2 * pair + 2; ++r)
            for (int j = SS_SLOTS; j <= SS_EXTRA_SLOTS + 1; ++j)
                members.push_back(setupRow(r)[j]);
        return members;
    }
    int launched(const std::vector<int>& members)
    {
        // Anything but inactive counts, so the count must be taken before a launched enemy can
        // leave the field again.
        int n = 0;
        for (int s : members)
            n += obj(s)[OBJ_STATE] != ST_INACTIVE;
        return n;
    }
    // A row in a started game set up for a straight move to (tx, ty).
    int* straightMover(int slot, int x, int y, int tx, int ty, int state)
    {
        int* o = obj(slot);
        o[OBJ_KIND] = KIND_COMMON2;
        o[OBJ_STATE] = state;
        o[OBJ_X] = x;
        o[OBJ_Y] = y;
        o[OBJ_TARGET_X] = tx;
        o[OBJ_TARGET_Y] = ty;
        // A speed of 3 moves about four pixels a frame, one more than the value.
        o[OBJ_SPEED] = 3;
        // With -1 the first update works out the heading and the number of steps, then takes the
        // first step.
        o[OBJ_MOVE_STEPS] = -1;
        o[OBJ_AFTER_STATE] = ST_ARRIVED;
        o[OBJ_AFTER_FRAME] = FRAME_UPRIGHT;
        // Heading 1 is straight up; the heading is an offset from the first frame of the kind.
        o[OBJ_FRAME] = app->firstFrameOfKind(KIND_COMMON2) + 1;
        o[OBJ_MORPH] = -1;
        return o;
    }
};
} // namespace

TEST_F(FormationTest, EveryEnemyOfStageOneReachesItsSlotAndTheSwayTurnsIntoBreathingAtZero)
{
    ASSERT_NO_FATAL_FAILURE(startGame(1, 0, false));
    dg(DG_LIVES) = 99; // an enemy on its way home may ram the ship; the game must not end meanwhile
    int switchTick = -1, tick = 0, widestSway = 0;
    bool readyToSwitch = false;
    while (dg(DG_STATE) != GS_PLAY && tick < 4000) {
        const int modeBefore = dg(DG_FORM_MODE);
        step();
        ++tick;
        widestSway = std::max(widestSway, std::abs(dg(DG_SWAY)));
        if (modeBefore == FORM_SWAY && dg(DG_FORM_MODE) == FORM_BREATH) {
            EXPECT_TRUE(readyToSwitch) << "switched at tick " << tick << " with the sway at " << dg(DG_SWAY);
            switchTick = tick;
        }
        if (dg(DG_FORM_MODE) == FORM_SWAY) {
            EXPECT_FALSE(readyToSwitch) << "the sway passed 0 after the entry but kept swaying, tick " << tick;
        }
        readyToSwitch = dg(DG_FORM_MODE) == FORM_SWAY && dg(DG_NEXT_STATE) == GS_PLAY && dg(DG_SWAY) == 0;
    }
    ASSERT_EQ(dg(DG_STATE), GS_PLAY) << "the formation did not complete in " << tick << " ticks";
    EXPECT_EQ(widestSway, 30);
    // Breathing only starts once the last pair is in, which is when play begins.
    if (switchTick < 0) {
        ASSERT_GT(stepUntil([&] { return dg(DG_FORM_MODE) == FORM_BREATH; }, 200), 0);
        EXPECT_EQ(dg(DG_SWAY), 0);
    }
    step();
    EXPECT_EQ(dg(DG_REMAINING), FORMATION_SLOTS);
    for (int slot = 0; slot < FORMATION_SLOTS; ++slot) {
        EXPECT_EQ(obj(slot)[OBJ_STATE], ST_FORMATION) << slot;
        EXPECT_EQ(obj(slot)[OBJ_X], app->formationX(slot)) << slot;
        EXPECT_EQ(obj(slot)[OBJ_Y], app->formationY(slot)) << slot;
    }
    // Breathing runs 0..29 and back, the formation's x fixed.
    int widest = 0;
    for (int i = 0; i < 80; ++i) {
        step();
        widest = std::max(widest, dg(DG_BREATH));
        EXPECT_EQ(dg(DG_SWAY), 0);
        EXPECT_GE(dg(DG_BREATH), 0);
    }
    EXPECT_EQ(widest, 29);
}

TEST_F(FormationTest, APairsLaunchEndsAtItsFirstUnusedExtra)
{
    // Stage 1 has no extras: each pair ends at column 11. Stage 4's first pair has one per row.
    for (const auto& stageAndCount : {std::pair<int, int>{1, 8}, {4, 10}}) {
        // Each round starts a new game, so the second stage does not inherit rows or timers from
        // the first.
        ASSERT_NO_FATAL_FAILURE(startGame(stageAndCount.first, 0, false));
        ASSERT_NO_FATAL_FAILURE(untilEntry());
        const std::vector<int> members = pairSlots(0);
        // The entry row moves on by two when a pair is done, so 2 means that rows 0 and 1 have
        // been launched.
        ASSERT_GT(stepUntil([&] { return dg(DG_ENTRY_ROW) == 2; }, 200), 0);
        EXPECT_EQ(dg(DG_STATE), GS_PAUSE);
        // Read in the tick that set it, before the pause has counted down.
        EXPECT_EQ(dg(DG_STATE_TIMER), 145);
        EXPECT_EQ(dg(DG_NEXT_STATE), GS_ENTRY);
        // Stage 1 gives 2 x 4 = 8 enemies, stage 4 gives 2 x (4 + 1) = 10.
        EXPECT_EQ(launched(members), stageAndCount.second) << "stage " << stageAndCount.first;
        for (int s : members) {
            // A negative kind marks a slot the stage does not use; launching must pass it by.
            if (obj(s)[OBJ_KIND] < 0) {
                EXPECT_EQ(obj(s)[OBJ_STATE], ST_INACTIVE) << s;
            }
        }
    }
}

TEST_F(FormationTest, AnUnusedSecondOfASideBySidePairIsSkipped)
{
    ASSERT_NO_FATAL_FAILURE(startGame(4, 0, false));
    ASSERT_NO_FATAL_FAILURE(untilEntry());
    ASSERT_EQ(setupRow(0)[SS_SINGLE_FILE], 0);
    const int skipped = setupRow(1)[SS_SLOTS + 1];
    obj(skipped)[OBJ_KIND] = KIND_NONE;
    const std::vector<int> members = pairSlots(0);
    ASSERT_GT(stepUntil([&] { return dg(DG_ENTRY_ROW) == 2; }, 200), 0);
    EXPECT_EQ(obj(skipped)[OBJ_STATE], ST_INACTIVE);
    EXPECT_EQ(launched(members), 9);
}

TEST_F(FormationTest, FollowersOnStageSixStartACellHigherAndFlyBesideTheirLeader)
{
    ASSERT_NO_FATAL_FAILURE(startGame(6, 0, false));
    ASSERT_NO_FATAL_FAILURE(untilEntry());
    int** stored = app->stage_setup[2];
    const int leader = setupRow(2)[SS_SLOTS];
    // Leader and follower share a column; the leader is in the even row and its follower in the
    // odd row below it.
    const int follower = setupRow(3)[SS_SLOTS];
    ASSERT_EQ(obj(leader)[OBJ_Y], stored[2][SS_START_Y]);
    ASSERT_GT(stored[2][SS_START_Y], 0);
    // The first pair (rows 0 and 1) flies without followers.
    ASSERT_GT(stepUntil([&] { return obj(leader)[OBJ_STATE] == ST_ENTRY_PATH; }, 400), 0);
    for (int j = SS_SLOTS; j < SS_EXTRA_SLOTS; ++j)
        EXPECT_EQ(obj(setupRow(1)[j])[OBJ_FOLLOW], 0);
    EXPECT_EQ(obj(follower)[OBJ_FOLLOW], 1);
    // In a follower's row the start x column holds the side to fly on, not a coordinate.
    EXPECT_EQ(obj(follower)[OBJ_FOLLOW_SIDE], stored[3][SS_START_X]);
    // Launched this tick and moved one frame along its path from a cell higher than its set-up start.
    int y = stored[2][SS_START_Y] - sh();
    // A frame takes as many path steps as the speed says; at speed 3 the dy values of steps 0, 1
    // and 2 are added.
    for (int i = 0; i < obj(leader)[OBJ_SPEED]; ++i)
        y += app->data_anim[obj(leader)[OBJ_PATH]][i * ANIM_STEP_VALUES + ANIM_DY];
    EXPECT_EQ(obj(leader)[OBJ_Y], y);
    for (int i = 0; i < 30 && obj(follower)[OBJ_STATE] == ST_ENTRY_PATH; ++i) {
        // The straight-line distance is checked, so the follower may circle its leader in a turn
        // but may neither close up nor drift off.
        const double d = std::hypot(obj(follower)[OBJ_X] - obj(leader)[OBJ_X], obj(follower)[OBJ_Y] - obj(leader)[OBJ_Y]);
        EXPECT_GE(d, 12.0);
        EXPECT_LE(d, 18.0);
        step();
    }
}

TEST_F(FormationTest, StraightMoveHeadingsStayWithin75DegreesOfTheVertical)
{
    ASSERT_NO_FATAL_FAILURE(startGame());
    // Negative dy is up. Headings count in 15-degree steps from 1 for straight up, turning left: 4
    // is up-left, 13 straight down and 22 up-right. Flat targets stop short of level, so (-1000,
    // -1) gives 6, which is 75 degrees, and not 7.
    struct Case {
        int dx, dy, heading;
    } cases[] = {
        {0, -50, 1},   {0, 50, 13},   {-50, -50, 4}, {50, -50, 22}, {50, 50, 16},  {-50, 50, 10},
        {-27, -100, 2}, {27, 100, 14}, {-58, -100, 3}, {-173, -100, 5}, {-373, -100, 6},
        {-1000, -1, 6}, {1000, -1, 20}, {1000, 1, 18}, {-1000, 1, 8}, {1, -1000, 1},
    };
    for (const Case& c : cases) {
        // Zero lies outside the accepted range of 1 to 6, so a call that leaves row unwritten
        // fails.
        int row = 0;
        EXPECT_EQ(app->straightMoveHeading(c.dx, c.dy, &row), c.heading) << c.dx << "," << c.dy;
        EXPECT_GE(row, 1);
        EXPECT_LE(row, 6);
    }
}

TEST_F(FormationTest, StraightMoveCoversAboutSpeedPlusOnePixelsAFrameAndArrivesOnTarget)
{
    ASSERT_NO_FATAL_FAILURE(startUnderControl());
    quietField();
    int* o = straightMover(20, 100, 200, 100, 100, ST_STRAIGHT);
    // Starting from 2 shows that an arrival takes exactly one off the group.
    dg(DG_GROUP_LEFT) = 2;
    app->updateStraightMove(20);
    // Straight up at 4 pixels a frame: 25 steps of 4.
    EXPECT_EQ(o[OBJ_FRAME], app->firstFrameOfKind(KIND_COMMON2) + 1);
    EXPECT_EQ(o[OBJ_MOVE_STEPS], 24);
    EXPECT_EQ(o[OBJ_Y], 196);
    EXPECT_EQ(o[OBJ_X], 100);
    // With the first call above, this makes 24 of the 25 steps, so the enemy is one step short and
    // must still be moving.
    for (int i = 0; i < 23; ++i)
        app->updateStraightMove(20);
    EXPECT_EQ(o[OBJ_STATE], ST_STRAIGHT);
    app->updateStraightMove(20);
    EXPECT_EQ(o[OBJ_STATE], ST_ARRIVED);
    EXPECT_EQ(o[OBJ_X], 100);
    EXPECT_EQ(o[OBJ_Y], 100);
    // Arrival swaps the heading frame for the frame stored in the row, just as it takes the stored
    // next state.
    EXPECT_EQ(o[OBJ_FRAME], app->firstFrameOfKind(KIND_COMMON2) + FRAME_UPRIGHT);
    EXPECT_EQ(dg(DG_GROUP_LEFT), 1);
}

TEST_F(FormationTest, ALevelTargetIsReachedAfterAOnePixelNudge)
{
    ASSERT_NO_FATAL_FAILURE(startUnderControl());
    // Headings 8 to 18 point below the horizontal and are nudged up; the others are nudged down.
    // The short way back then runs in the half the enemy already faces.
    quietField();
    // At speed 0 a one-pixel climb takes three frames, so the nudge and heading can be seen.
    for (const auto& facingAndNudge : {std::pair<int, int>{1, 1}, {13, -1}, {8, -1}, {18, -1}, {19, 1}}) {
        int* o = straightMover(21, 40, 150, 140, 150, ST_STRAIGHT);
        o[OBJ_SPEED] = 0;
        o[OBJ_FRAME] = app->firstFrameOfKind(KIND_COMMON2) + facingAndNudge.first;
        app->updateStraightMove(21);
        EXPECT_EQ(o[OBJ_Y], 150 + facingAndNudge.second) << facingAndNudge.first;
        // The nudge leaves the opposite offset to the target. Facing 1 moves from y 150 to 151, so
        // the heading is that of (100, -1), which is 20.
        EXPECT_EQ(o[OBJ_FRAME] - app->firstFrameOfKind(KIND_COMMON2),
                  app->straightMoveHeading(100, -facingAndNudge.second, nullptr))
            << facingAndNudge.first;
        EXPECT_GT(o[OBJ_X], 40);
        int frames = 1;
        while (o[OBJ_STATE] == ST_STRAIGHT && frames < 200) {
            app->updateStraightMove(21);
            ++frames;
        }
        EXPECT_EQ(o[OBJ_STATE], ST_ARRIVED);
        EXPECT_EQ(o[OBJ_X], 140);
        EXPECT_EQ(o[OBJ_Y], 150);
        // The vertical distance sets the number of frames, and the 100 pixels sideways are spread
        // over the same three.
        EXPECT_EQ(frames, 3);
    }
}

TEST_F(FormationTest, AFixedMoveOfStateSixCarriesOnInTheSameFrame)
{
    ASSERT_NO_FATAL_FAILURE(startUnderControl());
    quietField();
    // Both rows climb ten pixels at the same speed, so they arrive in the same round and differ
    // only in the state they started with.
    int* five = straightMover(22, 100, 110, 100, 100, ST_STRAIGHT);
    int* six = straightMover(23, 120, 110, 120, 100, ST_STRAIGHT_AGAIN);
    for (int i = 0; i < 10 && five[OBJ_STATE] == ST_STRAIGHT; ++i) {
        app->updateStraightMove(22);
        app->updateStraightMove(23);
    }
    EXPECT_EQ(five[OBJ_STATE], ST_ARRIVED);
    // Arrived and at once processed as arrived: in its slot.
    EXPECT_EQ(six[OBJ_STATE], ST_FORMATION);
    // The x checked is that of the slot, not the move's target of 120.
    EXPECT_EQ(six[OBJ_X], app->formationX(23));
}

// An arrived object is processed once more in the same frame; arrived into state 6 again, that
// re-run would start from its target with no steps left and never end, so it waits for the next
// frame.
TEST_F(FormationTest, AStateSixMoveThatLeadsIntoStateSixIsNotRunAgainInTheSameFrame)
{
    // Run again, the arrived move would start over from its target with no steps left, arrive
    // again and never stop within the frame.
    ASSERT_NO_FATAL_FAILURE(startUnderControl());
    quietField();
    // One pixel is left, so the first call already arrives.
    int* six = straightMover(23, 120, 101, 120, 100, ST_STRAIGHT_AGAIN);
    six[OBJ_AFTER_STATE] = ST_STRAIGHT_AGAIN;
    // The state looks the same before and after arrival, so the beam frame is what shows that the
    // arrival was carried out.
    six[OBJ_AFTER_FRAME] = FRAME_BEAM;
    app->updateStraightMove(23);
    EXPECT_EQ(six[OBJ_STATE], ST_STRAIGHT_AGAIN);
    EXPECT_EQ(six[OBJ_X], 120);
    EXPECT_EQ(six[OBJ_Y], 100);
    EXPECT_EQ(six[OBJ_FRAME], app->firstFrameOfKind(KIND_COMMON2) + FRAME_BEAM);
}

TEST_F(FormationTest, ExtrasLeaveTheScreenAndNeverJoin)
{
    ASSERT_NO_FATAL_FAILURE(startGame(4, 0, false));
    dg(DG_LIVES) = 99; // entry fire may cost ships; the game must not end meanwhile
    std::set<int> states;
    // Guards against an empty pass: without a launched extra the checks in the loop would hold for
    // inactive rows alone.
    bool anyExtra = false;
    for (int tick = 0; tick < 4000 && dg(DG_STATE) != GS_PLAY; ++tick) {
        step();
        for (int slot = EXTRA_SLOT_FIRST; slot < OBJECT_SLOTS; ++slot) {
            const int state = obj(slot)[OBJ_STATE];
            states.insert(state);
            anyExtra = anyExtra || state != ST_INACTIVE;
            EXPECT_TRUE(state != ST_FORMATION && state != ST_ARRIVED && state != ST_HOMING) << slot;
        }
    }
    ASSERT_EQ(dg(DG_STATE), GS_PLAY);
    ASSERT_TRUE(anyExtra);
    // Both ways out must have been seen: the leaving path first, then the straight move off the
    // screen.
    EXPECT_TRUE(states.count(ST_EXTRA_LEAVING));
    EXPECT_TRUE(states.count(ST_STRAIGHT));
    step(60);
    for (int slot = EXTRA_SLOT_FIRST; slot < OBJECT_SLOTS; ++slot)
        EXPECT_EQ(obj(slot)[OBJ_STATE], ST_INACTIVE) << slot;
}

TEST_F(FormationTest, AnExtraLevelWithTheShipStillLeavesBelowTheScreen)
{
    ASSERT_NO_FATAL_FAILURE(startUnderControl());
    quietField();
    // Away from the ship, so that nothing rams it.
    for (int x : {10, dg(DG_PLAYER_X) + 3 * sh(), W() - 30}) {
        int* o = obj(50);
        o[OBJ_KIND] = KIND_COMMON3;
        o[OBJ_STATE] = ST_EXTRA_LEAVING;
        o[OBJ_PATH] = -1; // at the end of its leaving path
        o[OBJ_X] = x;
        // On the ship's own height the aim is level, and a level line would never reach the bottom
        // edge.
        o[OBJ_Y] = dg(DG_PLAYER_Y);
        o[OBJ_SPEED] = 7;
        o[OBJ_MORPH] = -1;
        step();
        ASSERT_EQ(o[OBJ_STATE], ST_STRAIGHT);
        // The target lies on the bottom edge whatever the aim, and its x is kept within one screen
        // width of either side.
        EXPECT_EQ(o[OBJ_TARGET_Y], H());
        EXPECT_GE(o[OBJ_TARGET_X], -W());
        EXPECT_LE(o[OBJ_TARGET_X], 2 * W());
        EXPECT_GT(stepUntil([&] { return o[OBJ_STATE] == ST_INACTIVE; }, 200), 0) << x;
        EXPECT_EQ(o[OBJ_Y], H());
    }
}

TEST_F(FormationTest, FlapFlipsEveryTwelveFrames)
{
    ASSERT_NO_FATAL_FAILURE(startGame());
    std::vector<int> flips;
    int last = dg(DG_FORM_ANIM);
    for (int tick = 1; tick <= 40; ++tick) {
        step();
        if (dg(DG_FORM_ANIM) != last)
            flips.push_back(tick);
        last = dg(DG_FORM_ANIM);
    }
    // Flips twelve ticks apart fall at least three times into 40 ticks. Only gaps between flips
    // are measured, because the counter may start anywhere in its cycle.
    ASSERT_GE(flips.size(), 3u);
    EXPECT_EQ(flips[1] - flips[0], 12);
    EXPECT_EQ(flips[2] - flips[1], 12);
}

TEST_F(FormationTest, FormationFreezesAtItsRestPositionWhileThePlayersSwitch)
{
    ASSERT_NO_FATAL_FAILURE(startUnderControl());
    quietField();
    for (int slot = 0; slot < FORMATION_SLOTS; ++slot) {
        obj(slot)[OBJ_KIND] = slot < 4 ? KIND_BOSS : KIND_COMMON2;
        obj(slot)[OBJ_STATE] = ST_FORMATION;
    }
    dg(DG_FORM_MODE) = FORM_BREATH;
    dg(DG_SWAY) = 0;
    dg(DG_BREATH) = 5;
    dg(DG_SWAY_DIR) = 1; // breathing in
    // The formation leaves: it breathes on until it is closed, then stays at rest.
    dg(DG_PLAYER_STATE) = PS_LEAVE;
    dg(DG_PLAYER_TIMER) = 162;
    app->ignoreStartX = true;
    app->ignoreMovementX = app->ignoreMovementY = false;
    app->enemiesExitYoffset = 0;
    app->enemiesAlive = FORMATION_SLOTS; // as last frame's object loop counted them
    EXPECT_EQ(stepUntil([&] { return app->ignoreMovementY; }, 20), 5);
    EXPECT_TRUE(app->ignoreMovementX);
    step(10);
    EXPECT_NE(dg(DG_BREATH), 0) << "the breathing itself goes on";
    ASSERT_LT(app->enemiesExitYoffset, 0);
    for (int slot = 0; slot < FORMATION_SLOTS; ++slot) {
        EXPECT_EQ(obj(slot)[OBJ_X], app->restX(slot)) << slot;
        EXPECT_EQ(obj(slot)[OBJ_Y], app->restY(slot) + app->enemiesExitYoffset) << slot;
    }
    // Back in place, the freeze ends as the breathing passes its rest; the return ends soon after.
    dg(DG_PLAYER_STATE) = PS_RETURN;
    dg(DG_PLAYER_TIMER) = 162;
    app->enemiesExitYoffset = 0;
    app->ignoreMovementX = app->ignoreMovementY = app->ignoreStartX = true;
    dg(DG_BREATH) = 3;
    dg(DG_SWAY_DIR) = 1;
    EXPECT_EQ(stepUntil([&] { return !app->ignoreMovementY; }, 20), 3);
    EXPECT_FALSE(app->ignoreMovementX);
    EXPECT_LE(dg(DG_PLAYER_TIMER), 4);
    for (int slot = 0; slot < FORMATION_SLOTS; ++slot)
        EXPECT_EQ(obj(slot)[OBJ_Y], app->formationY(slot)) << slot;
}

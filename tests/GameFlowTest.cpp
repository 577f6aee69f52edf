// The stage flow of a started game: the first stage's states and timers, badges, stage rows and sequences.
#include "audio/SoundIds.h"
#include "GameFixture.h"
#include <utility>
#include <vector>

namespace {
using Runs = std::vector<std::pair<int, int>>; // (state, frames it was the state after the tick)

// Plays started games tick by tick and compares the state fields in data_game with exact values:
// the order and length of states, badges, stage rows, challenging stages, results, keys and the
// clearing of a stage. Each test begins with startGame, which leaves the state at GS_NEXT_STAGE,
// so at least one tick must run before the level and banner can be checked. Tests then step until
// a condition holds, or write state and timer fields by hand to begin at a later point.
// statesUntilEntry condenses the state after each tick into runs, so a flow can be compared as one
// list.
class GameFlowTest : public GameFixture {
protected:
    // The game states after each tick, as runs, until the entry begins.
    Runs statesUntilEntry(Runs runs = {})
    {
        // The state is tested before each step, so the loop ends right after the tick that enters
        // GS_ENTRY and that run has length 1. The 400 tick bound turns a flow that never gets
        // there into a mismatch instead of a hang.
        for (int i = 0; i < 400 && dg(DG_STATE) != GS_ENTRY; ++i) {
            step();
            const int state = dg(DG_STATE);
            // A run handed in by the caller is extended too: a seed of {GS_PAUSE, 1} followed by
            // 73 more pause ticks ends as 74.
            if (!runs.empty() && runs.back().first == state)
                ++runs.back().second;
            else
                runs.push_back({state, 1});
        }
        return runs;
    }
};
} // namespace

TEST_F(GameFlowTest, FirstStageWithSoundWaitsForTheStartMusic)
{
    // A failed ASSERT inside the helper only returns from the helper; the wrapper is what ends the
    // test as well.
    ASSERT_NO_FATAL_FAILURE(startGame(1, 0, true));
    EXPECT_EQ(app->iSoundId_, SND_GAME_START);
    step();
    EXPECT_EQ(dg(DG_LEVEL), 1);
    EXPECT_EQ(dg(DG_BANNER), BANNER_FIRST_STAGE);
    EXPECT_EQ(dg(DG_BANNER_TIMER), 116);
    // A timer set to T keeps its state for T + 1 ticks: 73 + 1 after the set-up tick, then the
    // start pause, 36 + 1, stage start (one tick for the ship to appear, one to take control),
    // one badge, 36 + 1, and the step into the entry.
    const Runs expected = {{GS_PAUSE, 74}, {GS_START_PAUSE, 1}, {GS_PAUSE, 37}, {GS_STAGE_START, 2},
                           {GS_BADGES, 1}, {GS_PAUSE, 37},      {GS_TO_ENTRY, 1}, {GS_ENTRY, 1}};
    // The set-up tick has already run, so its state goes in as the first run; without it the first
    // pause would come out one tick short.
    EXPECT_EQ(statesUntilEntry({{dg(DG_STATE), 1}}), expected);
    EXPECT_EQ(dg(DG_PLAYER_STATE), PS_CONTROL);
    EXPECT_EQ(dg(DG_STAGE_KIND), STAGE_KIND_NORMAL);
    EXPECT_EQ(dg(DG_ENTRY_STATE), GS_ENTRY);
    EXPECT_EQ(dg(DG_ENTRY_INTERVAL), 3);
}

TEST_F(GameFlowTest, FirstStageWithoutSoundHasTheShortPause)
{
    ASSERT_NO_FATAL_FAILURE(startGame(1, 0, false));
    EXPECT_NE(app->iSoundId_, SND_GAME_START);
    step();
    // This is 75 less than the 116 with sound, matching the 74 pause ticks and the one
    // GS_START_PAUSE tick that this start skips.
    EXPECT_EQ(dg(DG_BANNER_TIMER), 41);
    const Runs expected = {{GS_PAUSE, 37}, {GS_STAGE_START, 2}, {GS_BADGES, 1},
                           {GS_PAUSE, 37}, {GS_TO_ENTRY, 1},    {GS_ENTRY, 1}};
    EXPECT_EQ(statesUntilEntry({{dg(DG_STATE), 1}}), expected);
}

TEST_F(GameFlowTest, ShipAppearsInStageStartAndIsResetTheSameTick)
{
    ASSERT_NO_FATAL_FAILURE(startGame(1, 0, false));
    EXPECT_EQ(dg(DG_PLAYER_STATE), PS_NOT_ON_SCREEN);
    EXPECT_EQ(dg(DG_PLAYER_FRAME), -1);
    // The condition is looked at only between ticks. Any state between appearing and control that
    // outlasted a tick would stop the stepping here and fail the next check.
    ASSERT_GT(stepUntil([&] { return dg(DG_PLAYER_STATE) != PS_NOT_ON_SCREEN; }, 100), 0);
    EXPECT_EQ(dg(DG_PLAYER_STATE), PS_CONTROL);
    EXPECT_EQ(dg(DG_PLAYER_FRAME), shipFrame());
    EXPECT_EQ(dg(DG_PLAYER_SPEED), 6);
    EXPECT_EQ(dg(DG_STATE), GS_STAGE_START);
    EXPECT_FALSE(app->ignorePaint);
}

// Larger badges come first: 50 gives one frame 36 and 250 gives five, but 300 also gives five, not
// six, so the row stops growing there.
TEST_F(GameFlowTest, BadgesOfAStage)
{
    struct Case {
        int level;
        std::vector<short> frames;
    } cases[] = {
        {0, {}},
        {1, {31}},
        {50, {36}},
        {99, {36, 35, 33, 32, 31, 31, 31, 31}},
        {250, {36, 36, 36, 36, 36}},
        {300, {36, 36, 36, 36, 36}},
    };
    ASSERT_NO_FATAL_FAILURE(startGame());
    for (const Case& c : cases) {
        dg(DG_LEVEL) = c.level;
        // Starting from -1 shows that the 0 expected below is written by the call itself.
        dg(DG_ICON_SHOWN) = -1;
        app->calculateStageIcons();
        EXPECT_EQ(dg(DG_ICON_SHOWN), 0);
        // Only the first stage_icon_len entries are compared, which makes level 0 an empty list.
        EXPECT_EQ(std::vector<short>(app->stage_icon, app->stage_icon + app->stage_icon_len), c.frames) << c.level;
    }
}

TEST_F(GameFlowTest, EachBadgeIsRevealedWithItsSoundExceptOnStageOne)
{
    // One badge every three ticks; stage 1 starts its badges at once, as does a challenging stage
    // (stage 99), which comes from a pause whose timer has just run out.
    struct Case {
        // The ticks are the wait before the first badge, 1 for that badge, and 3 for each further
        // one: stage 2 gives 2 + 1 + 3 = 6, stage 99 gives 0 + 1 + 21 = 22.
        int stage, badges, sounds, ticks;
    } cases[] = {{1, 1, 0, 1}, {2, 2, 2, 2 + 1 + 3}, {99, 8, 8, 1 + 3 * 7}};
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(startGame(c.stage, 0, true));
        ASSERT_GT(stepUntil([&] { return dg(DG_STATE) == GS_BADGES; }, 400), 0);
        int sounds = 0, ticks = 0;
        while (dg(DG_STATE) == GS_BADGES && ticks < 100) {
            // Cleared before every tick so that a badge sound is counted only in the tick that
            // sets it.
            app->iSoundId_ = -1;
            step();
            ++ticks;
            sounds += app->iSoundId_ == SND_BADGE;
        }
        EXPECT_EQ(app->stage_icon_len, c.badges) << "stage " << c.stage;
        EXPECT_EQ(dg(DG_ICON_SHOWN), c.badges) << "stage " << c.stage;
        EXPECT_EQ(sounds, c.sounds) << "stage " << c.stage;
        EXPECT_EQ(ticks, c.ticks) << "stage " << c.stage;
        EXPECT_EQ(dg(DG_NEXT_STATE), GS_TO_ENTRY);
        EXPECT_EQ(dg(DG_BANNER_TIMER), 36);
    }
}

TEST_F(GameFlowTest, StageRowsRepeatTheLastFourBeyondStage31)
{
    // Up to stage 31 the row is the stage less one. After that rows 27 to 30 repeat: stage 100 is
    // 68 past stage 32, a multiple of 4, so it lands on row 27 again.
    const std::pair<int, int> stageToRow[] = {{1, 0}, {31, 30}, {32, 27}, {35, 30}, {36, 27}, {100, 27}};
    for (const auto& c : stageToRow) {
        ASSERT_NO_FATAL_FAILURE(startGame(c.first));
        step();
        EXPECT_EQ(dg(DG_LEVEL), c.first);
        EXPECT_EQ(dg(DG_STAGE_ROW), c.second) << "stage " << c.first;
    }
}

TEST_F(GameFlowTest, NewStageRaisesTheHighestStageReached)
{
    ASSERT_NO_FATAL_FAILURE(startGame(5));
    // Lowered so that a raise is visible. The value counts from zero like gameSelectLevel, hence 4
    // for stage 5.
    app->gameMaxLevel = 2;
    step();
    EXPECT_EQ(app->gameMaxLevel, 4);
}

TEST_F(GameFlowTest, ChallengingOnlyDifficultyCyclesThroughTheChallengingStages)
{
    ASSERT_NO_FATAL_FAILURE(startGame(9, 3, true));
    EXPECT_NE(app->iSoundId_, SND_GAME_START); // no start music
    app->gameMaxLevel = 0;
    std::vector<int> levels;
    for (int i = 0; i < 10; ++i) {
        // Forcing the state back sets up another stage on every tick without playing one. The
        // requested first stage 9 has no influence: the levels start at 3 and return to 3 after
        // 31.
        dg(DG_STATE) = GS_NEXT_STAGE;
        step();
        levels.push_back(dg(DG_LEVEL));
        EXPECT_EQ(dg(DG_STAGE_ROW), dg(DG_LEVEL) - 1);
    }
    EXPECT_EQ(levels, (std::vector<int>{3, 7, 11, 15, 19, 23, 27, 31, 3, 7}));
    EXPECT_EQ(app->gameMaxLevel, 0);
}

TEST_F(GameFlowTest, ChallengingStageStartsWithItsOwnSetUp)
{
    ASSERT_NO_FATAL_FAILURE(startGame(7, 0, true));
    ASSERT_GT(stepUntil([&] { return dg(DG_STAGE_KIND) == STAGE_KIND_CHALLENGE; }, 400), 0);
    EXPECT_EQ(app->iSoundId_, SND_CHALLENGE_START);
    EXPECT_EQ(dg(DG_STATE), GS_PAUSE);
    EXPECT_EQ(dg(DG_NEXT_STATE), GS_BADGES);
    EXPECT_EQ(dg(DG_STATE_TIMER), 54);
    EXPECT_EQ(dg(DG_END_DELAY), 10);
    // Stage 7 flies challenging set-up 4, whose launch interval is 2 plus its adjustment.
    EXPECT_EQ(dg(DG_ENTRY_INTERVAL), app->chstage_adjust[1][CA_INTERVAL] + 2);
    // The set-up's columns from SS_SLOTS up to SS_EXTRA_SLOTS hold object slot numbers, which lead
    // to the objects checked below.
    const int* row = app->stage_setup[STAGE_SETUP_WORK][0];
    EXPECT_EQ(row[SS_PATH], app->stage_setup[4][0][SS_PATH]);
    for (int j = SS_SLOTS; j < SS_EXTRA_SLOTS; ++j)
        EXPECT_EQ(obj(row[j])[OBJ_SPEED], 1);
}

TEST_F(GameFlowTest, StageTwoSwapsThePathsAndStartsOfItsFirstTwoRows)
{
    for (int stage : {2, 6}) {
        ASSERT_NO_FATAL_FAILURE(startGame(stage));
        ASSERT_GT(stepUntil([&] { return dg(DG_STATE) == GS_BADGES; }, 400), 0);
        int** setup = app->stage_setup[2];
        for (int i = 0; i < 2; ++i) {
            // i ^ 1 exchanges rows 0 and 1 for stage 2; stage 6 uses the same set-up table
            // unswapped. The kind is compared with row i in both cases, as it stays with its own
            // row.
            const int from = stage == 2 ? i ^ 1 : i;
            for (int j = SS_SLOTS; j < SS_EXTRA_SLOTS; ++j) {
                const int* o = obj(setup[i][j]);
                EXPECT_EQ(o[OBJ_PATH], setup[from][SS_PATH]) << "stage " << stage << " row " << i;
                EXPECT_EQ(o[OBJ_X], setup[from][SS_START_X]) << "stage " << stage << " row " << i;
                EXPECT_EQ(o[OBJ_Y], setup[from][SS_START_Y]) << "stage " << stage << " row " << i;
                EXPECT_EQ(o[OBJ_KIND], setup[i][SS_KIND]);
            }
        }
    }
}

TEST_F(GameFlowTest, GameOverPauseLeadsToTheResultsAndTheTitle)
{
    ASSERT_NO_FATAL_FAILURE(startGame());
    step();
    dg(DG_STATE) = GS_GAME_OVER_PAUSE;
    dg(DG_STATE_TIMER) = 54;
    // A non-zero slot, so that the 0 after the pause proves it was reset.
    dg(DG_PARTNER_SLOT) = 41;
    const int pause = stepUntil([&] { return dg(DG_STATE) == GS_RESULTS; }, 100);
    // A timer of 54 lasts 55 ticks, by the same T + 1 rule as the other pauses.
    EXPECT_EQ(pause, 55);
    EXPECT_EQ(dg(DG_PARTNER_SLOT), 0);
    EXPECT_EQ(dg(DG_BANNER), BANNER_RESULTS);
    const int results = stepUntil([&] { return app->m_iPhaseToSet == PHASE_SPLASH; }, 200);
    EXPECT_EQ(results, 146);
    EXPECT_EQ(app->iSoundId_, SND_GAME_OVER);
    // The title artwork released by the start is back, and the main menu waits behind the title.
    for (int k : {8, 10, 12})
        EXPECT_NE(app->m_SpritesList[k], nullptr) << k;
    EXPECT_EQ(app->iMenuIndex_, MENU_MAIN);
}

TEST_F(GameFlowTest, PauseAndSoundKeysLetTheTickFinish)
{
    ASSERT_NO_FATAL_FAILURE(startGame(1, 0, true));
    ASSERT_GT(stepUntil([&] { return dg(DG_PLAYER_STATE) == PS_CONTROL; }, 400), 0);
    const int frame = dg(DG_FRAME);
    // Something must be playing, or the -1 expected after the tick would prove nothing.
    app->playAudio(SND_DIVE, GameLoop::kPlayOnce);
    // All the keys go into one mask so that a single tick has to handle them together.
    app->m_iKeysPressed = 0x1000 | 0x800 | app->inpGetActionValue(0x4020, 0x4020);
    app->stylusReleasedGuard = true;
    step();
    EXPECT_EQ(app->iSoundId_, -1) << "the pause stops the game's sounds";
    EXPECT_TRUE(app->isIngameMenu);
    EXPECT_EQ(app->iMenuIndex_, MENU_INGAME);
    EXPECT_EQ(app->m_iPhaseToSet, PHASE_MENU);
    EXPECT_EQ(app->soundOption, 0) << "the sound key toggles the sound off";
    EXPECT_EQ(dg(DG_FRAME), frame + 1);
    EXPECT_EQ(dg(DG_SHOTS_FIRED), 1) << "the fire press of the same tick still fires";
}

TEST_F(GameFlowTest, FrameCounterKeepsTo31Bits)
{
    ASSERT_NO_FATAL_FAILURE(startGame());
    // One more tick would overflow a signed 32-bit int; the counter must return to 0 and not turn
    // negative.
    dg(DG_FRAME) = 0x7FFFFFFF;
    step();
    EXPECT_EQ(dg(DG_FRAME), 0);
}

TEST_F(GameFlowTest, StageIsClearedOnceTheLastEnemyIsGoneAndNobodyAttacks)
{
    struct Case {
        int stage, divers, hold, nextState;
        bool cleared;
    } cases[] = {
        {1, 0, 0, GS_NEXT_STAGE, true},
        {3, 0, 0, GS_CHALLENGE_RESULT, true},
        {1, 1, 0, 0, false}, // an attacker still out
        {1, 0, 1, 0, false}, // a freed ship still docking
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(startGame(c.stage));
        // The stage's own set-up has to run first, since it would otherwise replace the values
        // written below.
        step();
        for (int slot = 0; slot < OBJECT_SLOTS; ++slot)
            obj(slot)[OBJ_STATE] = slot < FORMATION_SLOTS ? ST_GONE : ST_INACTIVE;
        dg(DG_STATE) = GS_PLAY;
        dg(DG_PLAYER_STATE) = PS_WAITING; // no attacker starts meanwhile
        dg(DG_EXPLODE_TICK) = -1000;
        dg(DG_DIVERS) = c.divers;
        dg(DG_ATTACK_HOLD) = c.hold;
        step();
        // The count is expected to be worked out during the tick from the object states, as the
        // test never writes it.
        EXPECT_EQ(dg(DG_REMAINING), 0);
        EXPECT_EQ(dg(DG_STATE) == GS_PAUSE, c.cleared) << "stage " << c.stage;
        if (c.cleared) {
            EXPECT_EQ(dg(DG_NEXT_STATE), c.nextState);
            EXPECT_EQ(dg(DG_STATE_TIMER), 36);
        }
        // This follows the hold alone, not the clearing: with one attacker still out the stage is
        // not cleared, yet the value is 1.
        EXPECT_EQ(dg(DG_FINAL_ASSAULT), c.hold ? 0 : 1);
    }
}

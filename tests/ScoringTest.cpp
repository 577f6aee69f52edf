// Scoring from crafted game records: points, bonuses, pop-ups, ramming, extra ships, the challenging result.
#include "audio/SoundIds.h"
#include "PlayFixture.h"

namespace {

// The tests set up a stage with craftFormation, write the few record fields that matter, run a
// single game step and read the records back.
class ScoringTest : public PlayFixture {
protected:
    // Destroys the object in `slot` as a shot would, in the state `stateWhenHit`, and scores it.
    int scoreOf(int slot, int kind, int stateWhenHit, int escorts = 0)
    {
        // The record already says destroyed, so the points depend on OBJ_AFTER_STATE, which keeps
        // the state the object was in when hit.
        int* r = obj(slot);
        r[OBJ_KIND] = kind;
        r[OBJ_ESCORTS] = escorts;
        r[OBJ_AFTER_STATE] = stateWhenHit;
        r[OBJ_STATE] = ST_DESTROYED;
        // Returning the difference lets a test score several objects in a row without clearing the
        // score.
        const int before = dg(DG_SCORE);
        app->updateDestroyedObject(slot);
        EXPECT_EQ(r[OBJ_STATE], ST_EXPLODING);
        EXPECT_EQ(dg(DG_SCORE_BEFORE), before);
        return dg(DG_SCORE) - before;
    }
    int popupsShown() const
    {
        // A row is showing while its timer is above zero; 0 and -1 both mean it is free.
        int n = 0;
        for (int i = 0; i < EFFECT_ROWS; ++i)
            n += app->object_effect[i][FX_TIMER] > 0;
        return n;
    }
};

} // namespace

TEST_F(ScoringTest, PointsInTheFormationAndAttacking)
{
    // A boss pays 150 in the formation or holding, and 400, 1200 or 2000 outside it with 0, 1 or 2
    // escorts. The other kinds pay double outside the formation.
    const struct {
        int slot, kind, stateWhenHit, escorts, points, popup; // popup 0: none
    } cases[] = {
        {1, KIND_BOSS_HIT, ST_FORMATION, 0, 150, 0},
        {1, KIND_BOSS_HIT, ST_HOLD, 0, 150, 0}, // back in its slot, holding
        {1, KIND_BOSS_HIT, ST_ATTACKING, 0, 400, 37},
        {1, KIND_BOSS_HIT, ST_ATTACKING, 1, 1200, 38},
        {1, KIND_BOSS_HIT, ST_HOMING, 2, 2000, 39},
        {25, KIND_COMMON2, ST_FORMATION, 0, 50, 0},
        {25, KIND_COMMON2, ST_ATTACKING, 0, 100, 0},
        {10, KIND_COMMON3, ST_FORMATION, 0, 80, 0},
        {10, KIND_COMMON3, ST_STRAIGHT, 0, 160, 0},
        {41, KIND_CAPTURED, ST_FORMATION, 0, 500, 0},
        {41, KIND_CAPTURED, ST_ATTACKING, 0, 1000, 40},
    };
    for (const auto& c : cases) {
        craftFormation(2);
        // With the rows all free the pop-up goes into row 0, which is where its frame is checked.
        for (int i = 0; i < EFFECT_ROWS; ++i)
            app->object_effect[i][FX_TIMER] = -1;
        EXPECT_EQ(scoreOf(c.slot, c.kind, c.stateWhenHit, c.escorts), c.points)
            << "kind " << c.kind << " hit in state " << c.stateWhenHit << " with " << c.escorts << " escorts";
        EXPECT_EQ(popupsShown(), c.popup ? 1 : 0);
        if (c.popup) {
            EXPECT_EQ(app->object_effect[0][FX_FRAME], c.popup);
        }
    }
}

TEST_F(ScoringTest, ACapturedShipShotDownLeavesThePlayerWithoutAHeldShip)
{
    craftFormation(2);
    // Starting from a value other than 0 shows that the scoring itself clears the field.
    dg(DG_PARTNER_SLOT) = -1;
    scoreOf(41, KIND_CAPTURED, ST_ATTACKING);
    EXPECT_EQ(dg(DG_PARTNER_SLOT), 0);
}

TEST_F(ScoringTest, KillingABossStopsAllFireFor76Frames)
{
    craftFormation(2);
    dg(DG_ATTACK_HOLD) = 1; // nobody leaves the formation
    obj(0)[OBJ_KIND] = KIND_BOSS_HIT;
    obj(0)[OBJ_AFTER_STATE] = ST_FORMATION;
    obj(0)[OBJ_STATE] = ST_DESTROYED;
    // An enemy holding in its slot that fires whenever it may.
    int* gunner = obj(25);
    gunner[OBJ_STATE] = ST_HOLD;
    gunner[OBJ_AFTER_STATE] = ST_FORMATION;
    // Longer than the 200 frames of the loop, so the gunner does not leave its slot while the test
    // waits.
    gunner[OBJ_HOLD] = 10000;
    gunner[OBJ_CAN_FIRE] = 1;
    gunner[OBJ_FIRE_DELAY] = 1;
    int firstShot = -1;
    for (int frame = 1; frame <= 200 && firstShot < 0; ++frame) {
        // The shot count is cleared before each update, so only the pause after the boss's death
        // can keep the gunner silent.
        gunner[OBJ_SHOTS] = 0;
        app->UpdateLevelAndObjects();
        if (frame == 1) {
            EXPECT_EQ(dg(DG_BOSS_KILL_PAUSE), 76);
        }
        if (bulletsInFlight() > 0)
            firstShot = frame;
    }
    // The lower bound shows that the pause holds and the upper one that firing starts again. If no
    // shot came, firstShot is still -1 and this check fails.
    EXPECT_GT(firstShot, 76);
    EXPECT_LT(firstShot, 120);
}

TEST_F(ScoringTest, ARammedBossOnItsFirstHitSurvivesAsKind1AndTheShipIsDestroyed)
{
    // Only KIND_BOSS survives: it becomes KIND_BOSS_HIT and goes on attacking. The others are
    // marked destroyed, with the attacking state kept for the scoring.
    const struct {
        int kind, slot;
        bool survives;
    } cases[] = {{KIND_BOSS, 1, true}, {KIND_BOSS_HIT, 1, false}, {KIND_COMMON2, 25, false}};
    for (const auto& c : cases) {
        craftFormation(2);
        int* e = obj(c.slot);
        e[OBJ_KIND] = c.kind;
        e[OBJ_STATE] = ST_ATTACKING;
        e[OBJ_X] = dg(DG_PLAYER_X) + 3;
        e[OBJ_Y] = dg(DG_PLAYER_Y) + 2;
        // checkRamming works on the object that app->enemy points to, so this must be set before
        // the call.
        app->enemy = e;
        app->checkRamming();
        EXPECT_EQ(dg(DG_PLAYER_STATE), PS_HIT) << "kind " << c.kind;
        EXPECT_EQ(e[OBJ_STATE], c.survives ? ST_ATTACKING : ST_DESTROYED) << "kind " << c.kind;
        if (c.survives) {
            EXPECT_EQ(e[OBJ_KIND], KIND_BOSS_HIT);
        } else {
            EXPECT_EQ(e[OBJ_AFTER_STATE], ST_ATTACKING);
        }
        EXPECT_EQ(dg(DG_HITS), 0); // ramming is no hit of the player's
    }
}

TEST_F(ScoringTest, RammingNeedsTheBodiesToOverlap)
{
    // Each limit is tested with the step just beyond it. If sh() were 20, dx would ram from -16 to
    // 14 and dy from -12 to 14, so the range is not the same on both sides.
    const struct {
        int dx, dy;
        bool rams;
    } cases[] = {{0, 0, true}, {sh() - 6, 0, true}, {sh() - 5, 0, false}, {-(sh() - 4), 0, true},
                 {-(sh() - 3), 0, false}, {0, 6 - sh() + 2, true}, {0, 6 - sh() + 1, false}, {0, sh() - 6, true},
                 {0, sh() - 5, false}};
    for (const auto& c : cases) {
        // Also puts the player's state back after a ramming case; otherwise the misses that follow
        // would still read PS_HIT.
        craftFormation(2);
        int* e = obj(25);
        e[OBJ_STATE] = ST_ATTACKING;
        e[OBJ_X] = dg(DG_PLAYER_X) + c.dx;
        e[OBJ_Y] = dg(DG_PLAYER_Y) + c.dy;
        app->enemy = e;
        app->checkRamming();
        EXPECT_EQ(dg(DG_PLAYER_STATE) == PS_HIT, c.rams) << "dx " << c.dx << " dy " << c.dy;
    }
}

TEST_F(ScoringTest, TheTrioBonusGrowsWithTheStageBand)
{
    const struct {
        int level, bonus, popup;
    } cases[] = {{5, 1000, 40}, {9, 2000, 42}, {13, 3000, 43}};
    for (const auto& c : cases) {
        // The setup keeps only slots 20 and 21, so the chosen attacker must be one of them; the
        // check below stops the test if none was chosen.
        const int parent = chooseOnTurn(0, [&] {
            craftFormation(c.level);
            keepOnly({20, 21});
            dg(DG_REMAINING) = 10;
        });
        ASSERT_GE(parent, 20);
        // Thirteen updates bring the attacker to ST_LEAVING, the state in which the copies are
        // added by hand.
        for (int i = 0; i < 13; ++i)
            app->updateAttackObject(parent);
        ASSERT_EQ(obj(parent)[OBJ_STATE], ST_LEAVING);
        // Read after the updates, so that the copies get the kind the attacker has by then.
        const int kind = obj(parent)[OBJ_KIND];
        // The two copies, as the attack makes them.
        for (int copy : {44, 45}) {
            obj(copy)[OBJ_KIND] = kind;
            // The parent slot ties both copies to the attacker, so the three count as one trio.
            obj(copy)[OBJ_PARENT] = parent;
            obj(copy)[OBJ_STATE] = ST_ATTACKING;
        }
        for (int i = 0; i < EFFECT_ROWS; ++i)
            app->object_effect[i][FX_TIMER] = -1;
        // The first two kills pay 160 each with no pop-up, and the last adds the bonus: 1160 in
        // stage 5. The parent is shot second, so the bonus does not wait for its death.
        EXPECT_EQ(scoreOf(44, kind, ST_ATTACKING), 160);
        EXPECT_EQ(scoreOf(parent, kind, ST_ATTACKING), 160);
        EXPECT_EQ(popupsShown(), 0);
        EXPECT_EQ(scoreOf(45, kind, ST_ATTACKING), 160 + c.bonus) << "stage " << c.level;
        EXPECT_EQ(popupsShown(), 1);
        EXPECT_EQ(app->object_effect[0][FX_FRAME], c.popup);
    }
}

TEST_F(ScoringTest, ChallengingResultPaysOneHundredAHitAndTenThousandForAll)
{
    // A full 40 hits pay a flat 10000 in place of 4000, while 39 pay 3900.
    const struct {
        int hits, bonus, sound;
    } cases[] = {{40, 10000, SND_CHALLENGE_PERFECT}, {39, 3900, SND_CHALLENGE_RESULT}, {0, 0, SND_CHALLENGE_RESULT}};
    for (const auto& c : cases) {
        craftFormation(3);
        dg(DG_STATE) = GS_CHALLENGE_RESULT;
        dg(DG_RESULT_STEP) = -1;
        dg(DG_BONUS_HITS) = c.hits;
        // A score other than zero shows that the bonus is added and does not replace it.
        dg(DG_SCORE) = 1230;
        int frames = 0;
        // The limit of 400 makes a result screen that never ends fail the frame check instead of
        // hanging the test.
        for (; frames < 400 && dg(DG_STATE) == GS_CHALLENGE_RESULT; ++frames) {
            // The game's own per-frame banner count, which the result lines follow.
            if (dg(DG_BANNER_TIMER) >= 0)
                --dg(DG_BANNER_TIMER);
            app->updateChallengeResult();
            if (frames == 0) {
                EXPECT_EQ(app->iSoundId_, c.sound);
            }
        }
        EXPECT_EQ(frames, 146) << c.hits << " hits";
        EXPECT_EQ(dg(DG_STATE), GS_NEXT_STAGE);
        EXPECT_EQ(dg(DG_SCORE), 1230 + c.bonus) << c.hits << " hits";
        EXPECT_GE(dg(DG_RESULT_STEP), 3);
    }
}

TEST_F(ScoringTest, AWholeChallengingGroupShotDownPaysTheStagesGroupBonus)
{
    craftFormation(3);
    // Seven kills are one short of a full group, so the call must leave the count as it is.
    dg(DG_GROUP_KILLS) = 7;
    app->checkChallengeGroupBonus();
    EXPECT_EQ(dg(DG_GROUP_KILLS), 7);
    const int score = dg(DG_SCORE);
    dg(DG_GROUP_KILLS) = 8;
    // The pop-up appears at the place of the last object shot, here slot 12.
    dg(DG_GROUP_LAST_SLOT) = 12;
    for (int i = 0; i < EFFECT_ROWS; ++i)
        app->object_effect[i][FX_TIMER] = -1;
    app->checkChallengeGroupBonus();
    EXPECT_EQ(dg(DG_GROUP_KILLS), 0);
    // The row index is the stage less one, and the bonus is kept in hundreds: 10 for stage 3 pays
    // 1000 points.
    EXPECT_EQ(dg(DG_SCORE) - score, 100 * app->stage_info[2][SI_GROUP_BONUS]);
    EXPECT_EQ(app->stage_info[2][SI_GROUP_BONUS], 10);
    EXPECT_EQ(app->object_effect[0][FX_FRAME], 40);
    EXPECT_EQ(app->object_effect[0][FX_X], obj(12)[OBJ_X]);
}

TEST_F(ScoringTest, ExtraShipsAt20000AndEvery70000)
{
    // Reaching a mark exactly counts, as 69990 to 70000 shows, but starting on it does not, as
    // with 20000 to 20100. A jump from 0 to 150000 passes the marks at 20000, 70000 and 140000 and
    // still gives one ship.
    const struct {
        int before, after, ships;
    } cases[] = {{19990, 20150, 1}, {19000, 19999, 0}, {20000, 20100, 0}, {139900, 140050, 1},
                 {69990, 70000, 1}, {140050, 150000, 0}, {0, 150000, 1}};
    for (const auto& c : cases) {
        craftFormation(2);
        dg(DG_LIVES) = 2;
        dg(DG_SCORE_BEFORE) = c.before;
        dg(DG_SCORE) = c.after;
        app->checkExtraShip();
        app->checkExtraShip(); // the overlay checks every frame; one jump awards once
        EXPECT_EQ(dg(DG_LIVES), 2 + c.ships) << c.before << " to " << c.after;
        if (c.ships) {
            // An award moves the earlier score up to the present one, which is why the second call
            // finds no mark crossed.
            EXPECT_EQ(dg(DG_SCORE_BEFORE), c.after);
        }
    }
}

TEST_F(ScoringTest, AKillJustBeforeTheMarkAndTheOverlaysCheckAwardTheShip)
{
    craftFormation(2);
    dg(DG_LIVES) = 1;
    // Ten points short of the mark. scoreOf leaves this value in DG_SCORE_BEFORE, so the separate
    // check afterwards still sees the crossing.
    dg(DG_SCORE) = 19990;
    scoreOf(10, KIND_COMMON3, ST_ATTACKING);
    app->checkExtraShip();
    EXPECT_EQ(dg(DG_LIVES), 2);
    EXPECT_EQ(app->iSoundId_, SND_EXTRA_SHIP);
}

TEST_F(ScoringTest, APopUpTakesAFreeRowElseReplacesTheOldest)
{
    craftFormation(2);
    // The timers fall from 33 in row 0 to 27 in row 6, then start again at 36 in row 7. The oldest
    // row is therefore neither the first nor the last, and picking by position would fail.
    for (int i = 0; i < EFFECT_ROWS; ++i)
        app->object_effect[i][FX_TIMER] = static_cast<short>(36 - (i + 3) % EFFECT_ROWS);
    // Every row is showing; row 6 has the least time left.
    app->addScorePopup(40, 11, 22);
    EXPECT_EQ(app->object_effect[6][FX_TIMER], 36);
    EXPECT_EQ(app->object_effect[6][FX_FRAME], 40);
    EXPECT_EQ(app->object_effect[6][FX_X], 11);
    EXPECT_EQ(app->object_effect[6][FX_Y], 22);
    for (int i = 0; i < EFFECT_ROWS; ++i)
        if (i != 6) {
            // The other rows must keep their timers: a new pop-up replaces one row only.
            EXPECT_EQ(app->object_effect[i][FX_TIMER], 36 - (i + 3) % EFFECT_ROWS);
        }
    // A finished row (timer 0 or -1) is taken before any showing one.
    app->object_effect[8][FX_TIMER] = 0;
    app->addScorePopup(42, 1, 2);
    EXPECT_EQ(app->object_effect[8][FX_FRAME], 42);
    EXPECT_EQ(app->object_effect[8][FX_TIMER], 36);
}

TEST_F(ScoringTest, AnExplodingEnemyIsGoneAfterFiveFramesAShipAfterTwenty)
{
    // Slots 20 and 50 hold the same kind but end in different states, so the slot decides between
    // ST_GONE and ST_INACTIVE.
    const struct {
        int slot, kind, frame, frames, endState;
    } cases[] = {{20, KIND_COMMON2, 26, 5, ST_GONE}, {50, KIND_COMMON2, 26, 5, ST_INACTIVE},
                 {41, KIND_SHIP, 22, 20, ST_INACTIVE}};
    for (const auto& c : cases) {
        craftFormation(2);
        int* r = obj(c.slot);
        r[OBJ_KIND] = c.kind;
        r[OBJ_STATE] = ST_EXPLODING;
        r[OBJ_FRAME] = c.frame;
        r[OBJ_PATH_POS] = c.kind == KIND_SHIP ? 4 : 0;
        r[OBJ_X] = 100;
        r[OBJ_Y] = 100;
        int frames = 0;
        // The frame limit ends the loop even if the object never leaves ST_EXPLODING.
        while (r[OBJ_STATE] == ST_EXPLODING && frames < 100) {
            app->updateDestroyedObject(c.slot);
            ++frames;
        }
        EXPECT_EQ(frames, c.frames) << "slot " << c.slot;
        EXPECT_EQ(r[OBJ_STATE], c.endState);
        EXPECT_EQ(r[OBJ_FRAME], -1);
        // The larger explosion frames are drawn half a ship up and left.
        EXPECT_EQ(r[OBJ_X], c.kind == KIND_SHIP ? 100 : 100 - sh() / 2);
    }
}

TEST_F(ScoringTest, TheHighScoreOfTheDifficultyIsReplacedAtTheEndOfAGame)
{
    // Difficulty 3 has no stored score among these three: the high score in the game record still
    // rises to 7000, while all three stay at 5000.
    for (const int difficulty : {0, 1, 2, 3}) {
        craftFormation(2);
        app->gameDifficulty = difficulty;
        app->gameHighscoreEasy = app->gameHighscoreNormal = app->gameHighscoreOriginal = 5000;
        dg(DG_HIGH_SCORE) = 5000;
        // A score below the record must change nothing, so this is checked before the higher one.
        dg(DG_SCORE) = 4990;
        app->checkHighScore();
        EXPECT_EQ(dg(DG_HIGH_SCORE), 5000);
        dg(DG_SCORE) = 7000;
        app->checkHighScore();
        EXPECT_EQ(dg(DG_HIGH_SCORE), 7000);
        EXPECT_EQ(app->gameHighscoreEasy, difficulty == 0 ? 7000 : 5000);
        EXPECT_EQ(app->gameHighscoreNormal, difficulty == 1 ? 7000 : 5000);
        EXPECT_EQ(app->gameHighscoreOriginal, difficulty == 2 ? 7000 : 5000);
    }
}

// The player's ship in a started game: movement, its states, the shots and hit search, the double ship.
#include "audio/SoundIds.h"
#include "GameFixture.h"

namespace {
// Each test starts from a game with the ship under control, then writes the state it needs
// straight into the game records through dg() and obj(). Some tests advance whole frames with
// step(), so the state machine, input and object loop all take part. Others call
// updatePlayerShots() alone, so that only shot movement and the hit search run. In those, marks
// that the object loop would clear stay set until the test clears them.
class PlayerTest : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(startUnderControl());
        quietField();
    }
    // An enemy in the formation at (x, y).
    int* enemyAt(int slot, int kind, int x, int y)
    {
        // Only these five fields are written, the rest of the record stays as it was. The touch
        // mark is cleared because the hit search sets it and does not clear it itself. The record
        // is returned so that a caller can override a field, such as the state of a captured ship.
        int* o = obj(slot);
        o[OBJ_KIND] = kind;
        o[OBJ_STATE] = ST_FORMATION;
        o[OBJ_X] = x;
        o[OBJ_Y] = y;
        o[OBJ_HIT] = 0;
        return o;
    }
    // Shot 1 flying straight up, at (x, y) once it has moved this frame.
    void shotArrivingAt(int x, int y)
    {
        // A shot in direction 0 climbs 20 pixels per update and is moved before the hit search.
        // For an arrival at y = 100 it is therefore stored at 120.
        dg(DG_SHOT1_X) = x;
        dg(DG_SHOT1_Y) = y + 20;
        dg(DG_SHOT1_DIR) = 0;
    }
    bool destroyed(int slot) { return obj(slot)[OBJ_STATE] == ST_DESTROYED; }
    // A captured ship hanging under boss 1, freed by the boss's destruction.
    int* freeShip()
    {
        // Slot 41 is the captured ship that goes with boss slot 1. One diver is counted beforehand
        // so that a test can see the release take the count back to 0.
        int* ship = obj(41);
        ship[OBJ_KIND] = KIND_CAPTURED;
        ship[OBJ_STATE] = ST_CAPTURED;
        ship[OBJ_X] = 60;
        ship[OBJ_Y] = 80;
        ship[OBJ_FRAME] = app->firstFrameOfKind(KIND_CAPTURED);
        dg(DG_DIVERS) = 1;
        app->releaseCapturedShip(1);
        return ship;
    }
};
} // namespace

// A single ship is sh() - 1 wide. With a cell of 16 that is 15, which makes the right limit W() -
// 16, and for a double ship, 30 wide, W() - 31. The left limit is 1 in either case.
TEST_F(PlayerTest, MovementStopsAtTheScreenEdges)
{
    enum Where { LeftEdge, RightEdge, Home };
    struct Case {
        bool left, right, doubleShip;
        Where where;
    } cases[] = {
        {true, false, false, LeftEdge},
        {false, true, false, RightEdge},
        {false, true, true, RightEdge}, // a double ship stops one ship earlier
        {true, true, false, Home},      // both at once: where it was
    };
    for (const Case& c : cases) {
        dg(DG_PLAYER_X) = dg(DG_PLAYER_HOME_X);
        // Width alone makes the ship double here; no partner record is set up.
        dg(DG_PLAYER_WIDTH) = (sh() - 1) * (c.doubleShip ? 2 : 1);
        // Left comes from the touch flag and right from the other scroll flag, so the case with
        // both set also shows that the two input sources cancel each other.
        app->leftTouchScroll = c.left;
        app->rightScroll = c.right;
        // At 6 pixels a frame this asks for 600 pixels of travel, so the final position is set by
        // the edge and not by the number of frames.
        step(100);
        const int expected = c.where == LeftEdge    ? 1
                             : c.where == RightEdge ? W() - dg(DG_PLAYER_WIDTH) - 1
                                                    : dg(DG_PLAYER_HOME_X);
        EXPECT_EQ(dg(DG_PLAYER_X), expected) << c.left << c.right << c.doubleShip;
    }
}

TEST_F(PlayerTest, KeyMovementMovesTheSliderTargetAndTouchMovementDoesNot)
{
    app->m_iKeys = app->inpGetActionValue(0x8010, 0x8004);
    const int x = dg(DG_PLAYER_X);
    step();
    EXPECT_EQ(dg(DG_PLAYER_X), x - 6);
    // The slider target ends 6 pixels to the right of the ship's new position, written out here as
    // the move and then the offset.
    EXPECT_EQ(app->gameScrollX, x - 6 + 6);
    app->m_iKeys = 0;
    app->rightTouchScroll = true;
    // Zeroed so that any write by the touch path would show; the ship itself moves 6 pixels back
    // to x.
    app->gameScrollX = 0;
    step();
    EXPECT_EQ(dg(DG_PLAYER_X), x);
    EXPECT_EQ(app->gameScrollX, 0);
}

TEST_F(PlayerTest, RespawnSpinsThenComesDownIntoTheRow)
{
    dg(DG_PLAYER_STATE) = PS_RISING;
    dg(DG_RESPAWN_DELAY) = 42;
    dg(DG_PLAYER_SPIN) = 0;
    dg(DG_PLAYER_Y) = dg(DG_PLAYER_ROW_Y) - 30;
    int spin = 0;
    for (int i = 0; i < 42; ++i) {
        step();
        // The spin advances two positions a frame and wraps within 1 to 24: from 0 it runs 2, 4,
        // ... 24, then 2 again, one turn in 12 frames. The 42 frames of delay end at 12, and the
        // ship still comes down upright.
        spin = (spin + 1) % 24 + 1;
        ASSERT_EQ(dg(DG_PLAYER_SPIN), spin) << i;
        EXPECT_EQ(dg(DG_PLAYER_FRAME), shipFrame() + spin);
        EXPECT_EQ(dg(DG_PLAYER_Y), dg(DG_PLAYER_ROW_Y) - 30);
    }
    // The descent is 3 pixels a frame from 30 above the row. Nine frames leave it 3 short and
    // still rising; the tenth reaches the row and changes the state in the same frame.
    for (int i = 1; i <= 9; ++i) {
        step();
        EXPECT_EQ(dg(DG_PLAYER_Y), dg(DG_PLAYER_ROW_Y) - 30 + 3 * i);
        EXPECT_EQ(dg(DG_PLAYER_FRAME), shipFrame());
        EXPECT_EQ(dg(DG_PLAYER_STATE), PS_RISING);
    }
    step();
    EXPECT_EQ(dg(DG_PLAYER_Y), dg(DG_PLAYER_ROW_Y));
    EXPECT_EQ(dg(DG_PLAYER_STATE), PS_RESET);
    step();
    EXPECT_EQ(dg(DG_PLAYER_STATE), PS_CONTROL);
    EXPECT_EQ(dg(DG_PLAYER_SPIN), 0);
}

TEST_F(PlayerTest, ExplosionShowsFourFramesForFiveTicksEachThenTheShipIsLost)
{
    const int x = dg(DG_PLAYER_X), y = dg(DG_PLAYER_Y);
    dg(DG_PLAYER_STATE) = PS_HIT;
    step();
    EXPECT_EQ(app->iSoundId_, SND_PLAYER_DESTROYED);
    EXPECT_EQ(dg(DG_PLAYER_STATE), PS_EXPLODING);
    EXPECT_EQ(dg(DG_PLAYER_X), x - sh() / 2);
    EXPECT_EQ(dg(DG_PLAYER_Y), y - sh() / 2);
    EXPECT_EQ(dg(DG_STAR_DIR), 0);
    std::vector<int> frames = {dg(DG_PLAYER_FRAME)};
    while (dg(DG_PLAYER_STATE) == PS_EXPLODING && frames.size() < 50) {
        step();
        frames.push_back(dg(DG_PLAYER_FRAME));
    }
    std::vector<int> expected;
    for (int f = 22; f <= 25; ++f)
        expected.insert(expected.end(), 5, f);
    expected.push_back(-1);
    EXPECT_EQ(frames, expected);
    EXPECT_EQ(dg(DG_PLAYER_STATE), PS_WAITING);
    // No attacker out: the loss follows at once, then 54 + 1 ticks until the next ship.
    step();
    EXPECT_EQ(dg(DG_PLAYER_STATE), PS_SHIP_LOST);
    EXPECT_EQ(dg(DG_BANNER), BANNER_READY);
    EXPECT_EQ(stepUntil([&] { return dg(DG_PLAYER_STATE) != PS_SHIP_LOST; }, 100), 55);
    EXPECT_EQ(dg(DG_PLAYER_STATE), PS_CONTROL);
    EXPECT_EQ(dg(DG_LIVES), 1);
    EXPECT_EQ(app->data_game_Player1[DG_LIVES], 1);
    EXPECT_EQ(dg(DG_PLAYER_X), dg(DG_PLAYER_HOME_X));
}

TEST_F(PlayerTest, WaitingEndsWhenTheAttackersAreBackOrAfter146Ticks)
{
    dg(DG_PLAYER_STATE) = PS_WAITING;
    dg(DG_EXPLODE_TICK) = 0;
    dg(DG_DIVERS) = 1;
    // One diver stays out, so only the time limit can end the wait: the tick runs from 0 through
    // 146 and the next frame leaves.
    EXPECT_EQ(stepUntil([&] { return dg(DG_PLAYER_STATE) != PS_WAITING; }, 300), 147);
    dg(DG_PLAYER_STATE) = PS_WAITING;
    // The first wait used the tick up. Without this reset the second wait could end by time and
    // prove nothing about the divers.
    dg(DG_EXPLODE_TICK) = 0;
    step(3);
    dg(DG_DIVERS) = 0;
    step();
    EXPECT_EQ(dg(DG_PLAYER_STATE), PS_SHIP_LOST);
}

TEST_F(PlayerTest, LastShipLostEndsTheGame)
{
    // The count holds the ships in reserve, so 0 means the last one is in play and its loss takes
    // the count to -1. The timer at 0 lets the loss complete in a single frame.
    dg(DG_LIVES) = 0;
    dg(DG_PLAYER_STATE) = PS_SHIP_LOST;
    dg(DG_PLAYER_TIMER) = 0;
    step();
    EXPECT_EQ(dg(DG_LIVES), -1);
    EXPECT_EQ(dg(DG_STATE), GS_GAME_OVER_PAUSE);
    EXPECT_EQ(dg(DG_PLAYER_STATE), PS_DOCKING);
    EXPECT_EQ(dg(DG_LEVEL), 0);
    EXPECT_EQ(app->data_game_Player1[DG_LIVES], -1);
}

TEST_F(PlayerTest, HitOfADoubleShipCostsOnlyThePartner)
{
    int* partner = obj(41);
    partner[OBJ_KIND] = KIND_SHIP;
    partner[OBJ_STATE] = ST_FORMATION;
    // A partner flies one ship width to the right, 15 pixels for a cell of 16, and the pair is 30
    // wide.
    partner[OBJ_X] = dg(DG_PLAYER_X) + sh() - 1;
    partner[OBJ_Y] = dg(DG_PLAYER_ROW_Y);
    dg(DG_PARTNER_SLOT) = 41;
    dg(DG_PLAYER_WIDTH) = 2 * (sh() - 1);
    const int x = dg(DG_PLAYER_X);
    dg(DG_PLAYER_STATE) = PS_HIT;
    step();
    EXPECT_EQ(dg(DG_PLAYER_STATE), PS_CONTROL);
    EXPECT_EQ(dg(DG_PLAYER_X), x + sh() - 1); // the player flies on in the partner's place
    EXPECT_EQ(dg(DG_PARTNER_SLOT), 0);
    EXPECT_EQ(dg(DG_PLAYER_WIDTH), sh() - 1);
    EXPECT_EQ(app->iSoundId_, SND_PLAYER_DESTROYED);
    EXPECT_EQ(partner[OBJ_STATE], ST_EXPLODING);
    // The partner's record plays the explosion, but at the place the player has just left, half a
    // cell up and to the left as for a single ship.
    EXPECT_EQ(partner[OBJ_X], x - sh() / 2);
    EXPECT_EQ(dg(DG_LIVES), 2);
}

TEST_F(PlayerTest, ShotDestroysEverythingWithinHalfACellAboveTheLowestTouched)
{
    // With a cell of 16 the gaps are 0, 7, 8 and 13. The shot touches both enemies each time, and
    // the lower one always falls. The upper one falls with it at 0 and 7 but survives at 8 and 13,
    // keeping only its touch mark.
    for (int gap : {0, sh() / 2 - 1, sh() / 2, sh() - 3}) {
        quietField();
        enemyAt(20, KIND_COMMON2, 100, 100);
        enemyAt(21, KIND_COMMON2, 100, 100 + gap);
        shotArrivingAt(100 + 4, 100);
        app->updatePlayerShots();
        EXPECT_TRUE(destroyed(21)) << gap;
        EXPECT_EQ(destroyed(20), gap < sh() / 2) << gap;
        EXPECT_EQ(obj(20)[OBJ_HIT], 1) << "touched either way, gap " << gap;
        // However many enemies it destroys, the shot is used up: direction -1 marks it as free.
        EXPECT_EQ(dg(DG_SHOT1_DIR), -1);
        EXPECT_EQ(dg(DG_SHOT1_X), -1);
        EXPECT_EQ(dg(DG_SHOT1_Y), -1);
    }
}

// The second shot of a frame sees the first shot's touch marks; an enemy the first destroyed is
// passed over and keeps the state it was hit in, so it is neither destroyed nor scored again.
TEST_F(PlayerTest, SecondShotDoesNotDestroyAgainAnEnemyTheFirstDestroyedThisFrame)
{
    // Shot 1 destroys the upper enemy; its touch mark stays until the object loop, but shot 2,
    // hitting the enemy just below, does not take the destroyed one in again: each kill counts
    // once and keeps the state it was hit in.
    int* upper = enemyAt(20, KIND_COMMON2, 100, 100);
    // The enemies are 7 pixels apart, inside the half cell of 8. Shot 2 therefore finds the marked
    // upper one within reach of the lowest touched, and taking it again would make the hit count
    // 3.
    enemyAt(21, KIND_COMMON2, 100, 107);
    shotArrivingAt(104, 88);
    dg(DG_SHOT2_X) = 104;
    dg(DG_SHOT2_Y) = 108 + 20;
    dg(DG_SHOT2_DIR) = 0;
    app->updatePlayerShots();
    EXPECT_TRUE(destroyed(20));
    EXPECT_TRUE(destroyed(21));
    EXPECT_EQ(dg(DG_HITS), 2);
    EXPECT_EQ(upper[OBJ_AFTER_STATE], ST_FORMATION);
}

TEST_F(PlayerTest, ShotTouchesBySpanAndTheDoubleShipsSecondColumn)
{
    struct Case {
        int shotX, width;
        bool hit;
    } cases[] = {
        {100 + 1, 0, true},            // x + 1 = object x + 2
        {100, 0, false},               // one pixel left of the span
        {100 + 16 - 4, 0, true},       // x + 1 = object x + s - 3
        {100 + 16 - 3, 0, false},      // x + 1 = object x + s - 2: outside
        {100 + 2 - 16, 0, false},      // a cell to the left: a single ship misses
        {100 + 2 - 16, 1, true},       // the double ship's second column hits
    };
    // The shot positions above are written for a cell of 16: the point x + 1 must lie from 102 to
    // 113 for an enemy at 100. In the last case the shot's own point is 87, so only a second
    // column to its right can hit.
    ASSERT_EQ(sh(), 16);
    for (const Case& c : cases) {
        quietField();
        dg(DG_PLAYER_WIDTH) = (sh() - 1) * (c.width ? 2 : 1);
        enemyAt(20, KIND_COMMON3, 100, 100);
        shotArrivingAt(c.shotX, 100);
        app->updatePlayerShots();
        EXPECT_EQ(destroyed(20), c.hit) << c.shotX << " width " << c.width;
    }
}

TEST_F(PlayerTest, BossNeedsTwoHits)
{
    int* boss = enemyAt(2, KIND_BOSS, 100, 60);
    shotArrivingAt(104, 60);
    app->updatePlayerShots();
    EXPECT_EQ(boss[OBJ_KIND], KIND_BOSS_HIT);
    EXPECT_EQ(boss[OBJ_STATE], ST_FORMATION);
    EXPECT_EQ(dg(DG_HITS), 1);
    // The object loop does not run between these two calls, so the touch mark of the first hit is
    // cleared by hand.
    boss[OBJ_HIT] = 0;
    shotArrivingAt(104, 60);
    app->updatePlayerShots();
    EXPECT_EQ(boss[OBJ_STATE], ST_DESTROYED);
    EXPECT_EQ(boss[OBJ_AFTER_STATE], ST_FORMATION);
    // Each hit counts, also the one that only changes the boss's kind, so one boss adds two.
    EXPECT_EQ(dg(DG_HITS), 2);
}

TEST_F(PlayerTest, CapturedShipCanBeShotOnlyOnceItsBossIsDown)
{
    for (int bossState : {ST_FORMATION, ST_ATTACKING, ST_EXPLODING, ST_GONE}) {
        quietField();
        // The boss stands far from the shot, so only its state can matter. Slot 1 is the boss that
        // slot 41 belongs to.
        enemyAt(1, KIND_BOSS_HIT, 10, 10)[OBJ_STATE] = bossState;
        int* ship = enemyAt(41, KIND_CAPTURED, 100, 100);
        ship[OBJ_STATE] = ST_CAPTURED;
        shotArrivingAt(104, 100);
        app->updatePlayerShots();
        // The negative states are those in which the boss no longer protects its captive.
        EXPECT_EQ(destroyed(41), bossState < 0) << bossState;
    }
}

TEST_F(PlayerTest, OneShotPerTouchAndAtMostTwoInFlight)
{
    app->shootTouchScroll = true;
    // The guard arms one touch shot and firing uses it up, so a finger that stays down fires
    // nothing more until it is set again.
    app->stylusReleasedGuard = true;
    step();
    EXPECT_EQ(dg(DG_SHOTS_FIRED), 1);
    EXPECT_EQ(dg(DG_SHOT1_X), dg(DG_PLAYER_X) + (sh() - 4) / 2);
    EXPECT_EQ(dg(DG_SHOT1_Y), dg(DG_PLAYER_Y) - sh() / 2); // not moved in its first frame
    EXPECT_EQ(app->iSoundId_, SND_PLAYER_SHOT);
    step(2); // the finger stays down
    EXPECT_EQ(dg(DG_SHOTS_FIRED), 1);
    app->stylusReleasedGuard = true; // a release re-arms
    step();
    EXPECT_EQ(dg(DG_SHOTS_FIRED), 2);
    EXPECT_GE(dg(DG_SHOT2_DIR), 0);
    app->stylusReleasedGuard = true;
    step();
    EXPECT_EQ(dg(DG_SHOTS_FIRED), 2) << "both shots are in flight";
    // The third request is dropped and not kept; otherwise it would fire by itself once a shot
    // slot came free.
    EXPECT_EQ(dg(DG_FIRE_REQUEST), 0);
    // A gesture fire needs no re-arming.
    app->shootTouchScroll = false;
    app->shootScroll = true;
    // A negative direction means shot 1 has ended. Its slot is filled again in the following
    // frame, which the next step runs.
    ASSERT_GT(stepUntil([&] { return dg(DG_SHOT1_DIR) < 0; }, 50), 0);
    step();
    EXPECT_EQ(dg(DG_SHOTS_FIRED), 3);
}

TEST_F(PlayerTest, EachPressOfTheSpaceKeyFires)
{
    // One frame as run() sees the keys: presses latched, the update, the per-frame mask cleared.
    auto keyFrame = [&] {
        app->inpLatchPresses();
        step();
        app->inpUpdateAfterRun();
    };
    app->stylusReleasedGuard = true;
    app->inpDesktopKeyPressed(Qt::Key_Space);
    keyFrame();
    EXPECT_EQ(dg(DG_SHOTS_FIRED), 1);
    keyFrame(); // held
    EXPECT_EQ(dg(DG_SHOTS_FIRED), 1);
    // No finger was lifted in between: the next press of the key arms the guard again.
    app->inpDesktopKeyReleased(Qt::Key_Space);
    app->inpDesktopKeyPressed(Qt::Key_Space);
    keyFrame();
    EXPECT_EQ(dg(DG_SHOTS_FIRED), 2);
    // A quick tap, pressed and let go before the frame that fires, then a press held over a frame;
    // the shots in flight are gone by then.
    const auto shotsGone = [&] { dg(DG_SHOT1_DIR) = dg(DG_SHOT2_DIR) = -1; };
    shotsGone();
    app->inpDesktopKeyReleased(Qt::Key_Space);
    app->inpDesktopKeyPressed(Qt::Key_Space);
    app->inpDesktopKeyReleased(Qt::Key_Space);
    keyFrame();
    EXPECT_EQ(dg(DG_SHOTS_FIRED), 3);
    shotsGone();
    app->inpDesktopKeyPressed(Qt::Key_Space);
    keyFrame();
    EXPECT_EQ(dg(DG_SHOTS_FIRED), 4) << "the press after a quick tap fires";
    app->inpDesktopKeyReleased(Qt::Key_Space);
}

TEST_F(PlayerTest, ShotDirectionFollowsTheSpin)
{
    // Directions run 0 to 7 with 0 up and 6 left, three spin positions to each. Spin counts the
    // other way round, so 3 to 5 give 7, and 24 completes the turn and gives 0 again.
    const int expected[25] = {0, 0, 0, 7, 7, 7, 6, 6, 6, 5, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 1, 1, 1, 0};
    for (int spin = 0; spin <= 24; ++spin)
        EXPECT_EQ(GameLoop::shotDirectionForSpin(spin), expected[spin]) << spin;
    // A shot fired while turned flies that way: spin 7 points left.
    dg(DG_PLAYER_SPIN) = 7;
    // Setting the request directly passes over the keys and the guard. The first update only
    // places the shot; the second moves it by 20 pixels.
    dg(DG_FIRE_REQUEST) = 1;
    app->updatePlayerShots();
    ASSERT_EQ(dg(DG_SHOT1_DIR), 6);
    const int x = dg(DG_SHOT1_X), y = dg(DG_SHOT1_Y);
    app->updatePlayerShots();
    EXPECT_EQ(dg(DG_SHOT1_X), x - 20);
    EXPECT_EQ(dg(DG_SHOT1_Y), y);
}

TEST_F(PlayerTest, FreedShipWaitsForTheAttackersThenDocksBesideThePlayer)
{
    int* ship = freeShip();
    EXPECT_EQ(dg(DG_PARTNER_SLOT), 41);
    EXPECT_EQ(dg(DG_DIVERS), 0);
    EXPECT_EQ(dg(DG_ATTACK_HOLD), 1);
    EXPECT_EQ(ship[OBJ_KIND], KIND_SHIP);
    EXPECT_EQ(ship[OBJ_STATE], ST_RELEASED);
    EXPECT_EQ(app->iSoundId_, SND_SHIP_RELEASED);
    // An attacker is out: the ship spins and waits 146 ticks, then docks anyway.
    int spinning = 0;
    while (dg(DG_PLAYER_STATE) == PS_CONTROL && spinning < 300) {
        // The release took the count to 0, so an attacker is put back before each frame to keep
        // the ship waiting until its time limit.
        dg(DG_DIVERS) = 1;
        step();
        ++spinning;
    }
    EXPECT_EQ(spinning, 147);
    EXPECT_EQ(dg(DG_PLAYER_STATE), PS_DOCKING);
    EXPECT_EQ(dg(DG_DIVERS), 0);
    EXPECT_EQ(ship[OBJ_FRAME], shipFrame());
    ASSERT_GT(stepUntil([&] { return dg(DG_PLAYER_STATE) != PS_DOCKING; }, 300), 0);
    const int c = (sh() - 1) / 2;
    EXPECT_EQ(dg(DG_PLAYER_STATE), PS_CONTROL);
    // With a cell of 16 this is 7 + 1 = 8 pixels left of home. The pair, 30 wide, is then centred
    // where the single ship was, to within half a pixel.
    EXPECT_EQ(dg(DG_PLAYER_X), dg(DG_PLAYER_HOME_X) - c - (sh() - 1) % 2);
    EXPECT_EQ(ship[OBJ_STATE], ST_FORMATION);
    EXPECT_EQ(ship[OBJ_Y], dg(DG_PLAYER_ROW_Y));
    EXPECT_EQ(dg(DG_PLAYER_WIDTH), 2 * (sh() - 1));
    EXPECT_EQ(dg(DG_ATTACK_HOLD), 0);
    EXPECT_EQ(dg(DG_STATE), GS_PAUSE);
    EXPECT_EQ(dg(DG_STATE_TIMER), 54);
    step();
    EXPECT_EQ(ship[OBJ_X], dg(DG_PLAYER_X) + sh() - 1); // the partner keeps beside the player
}

// Docking starts a -6 pause that returns to the current state (DG_NEXT_STATE = DG_STATE); during a
// running pause that would make the pause its own successor and stop the game for good, so the
// running pause's own next state is kept.
TEST_F(PlayerTest, DockingDuringAPauseKeepsTheStateThePauseReturnsTo)
{
    // The pause before play resumes: docking restarts its 55 frames and play still follows.
    dg(DG_NEXT_STATE) = GS_PLAY;
    freeShip();
    ASSERT_GT(stepUntil([&] { return dg(DG_PLAYER_STATE) == PS_DOCKING; }, 300), 0);
    ASSERT_GT(stepUntil([&] { return dg(DG_PLAYER_STATE) != PS_DOCKING; }, 300), 0);
    ASSERT_EQ(dg(DG_PLAYER_STATE), PS_CONTROL);
    EXPECT_EQ(dg(DG_STATE), GS_PAUSE);
    EXPECT_EQ(dg(DG_STATE_TIMER), 54);
    // If docking stored the pause itself as the next state, the game would go from one pause into
    // another and never return to play.
    EXPECT_EQ(dg(DG_NEXT_STATE), GS_PLAY);
    EXPECT_EQ(stepUntil([&] { return dg(DG_STATE) != GS_PAUSE; }, 100), 55);
    EXPECT_EQ(dg(DG_STATE), GS_PLAY);
}

TEST_F(PlayerTest, FreedShipDocksAsSoonAsNoAttackerIsOutAndItIsUpright)
{
    int* ship = freeShip();
    const int docking = stepUntil([&] { return dg(DG_PLAYER_STATE) == PS_DOCKING; }, 300);
    // The delay of 21 + 1 ticks, then the spin must come round to an upright frame.
    EXPECT_GE(docking, 22);
    EXPECT_LT(docking, 22 + 13);
    // The first three ship frames count as upright, the same three spin positions in which a shot
    // flies straight up.
    EXPECT_LT(ship[OBJ_FRAME], shipFrame() + 3);
}

TEST_F(PlayerTest, FreedShipBecomesTheNextShipOfAnExplodingPlayer)
{
    dg(DG_PLAYER_STATE) = PS_HIT;
    step();
    ASSERT_EQ(dg(DG_PLAYER_STATE), PS_EXPLODING);
    int* ship = freeShip();
    bool lost = false;
    const int ticks = stepUntil(
        [&] {
            // The lost state could come and go before control returns, so it is looked for in
            // every frame and not just at the end.
            lost = lost || dg(DG_PLAYER_STATE) == PS_SHIP_LOST;
            return dg(DG_PLAYER_STATE) == PS_CONTROL;
        },
        400);
    ASSERT_GT(ticks, 0);
    EXPECT_FALSE(lost);
    EXPECT_EQ(dg(DG_LIVES), 2);
    // The freed ship becomes the player's ship and not a partner: no life is spent, its own record
    // goes inactive and the width stays that of a single ship.
    EXPECT_EQ(dg(DG_PARTNER_SLOT), 0);
    EXPECT_EQ(ship[OBJ_STATE], ST_INACTIVE);
    EXPECT_EQ(dg(DG_PLAYER_Y), dg(DG_PLAYER_ROW_Y));
    EXPECT_EQ(dg(DG_PLAYER_WIDTH), sh() - 1);
    EXPECT_EQ(dg(DG_ATTACK_HOLD), 0);
}

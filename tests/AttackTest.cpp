// Attacks from crafted game records: the scheduler, the attack steps, the capture beam, enemy fire and bullets.
#include "audio/SoundIds.h"
#include "PlayFixture.h"

namespace {

// Checks how enemies leave the formation, dive, use the beam, return and shoot, one crafted
// situation at a time. A test typically crafts a formation, thins it out, overwrites object
// records and the shared DG_ values, then runs one update step or whole frames and reads the same
// arrays back. Slots tie the records together: 0 to 3 hold bosses, and 40 plus a boss's slot holds
// its captured ship. Where the choice of attacker is random, some tests reseed lRandNext for each
// trial and judge by how often a result comes up.
class AttackTest : public PlayFixture {};

// A boss with its beam fully open and holding.
void holdBeamOver(int* boss, int x)
{
    // State, dive and step must fit together, since the update works from all three. The caller
    // still has to put the boss's slot in DG_BEAM_SLOT, which this helper leaves alone.
    boss[OBJ_STATE] = ST_ATTACKING;
    boss[OBJ_DIVE] = DIVE_CAPTURE;
    boss[OBJ_DIVE_STEP] = STEP_BEAM_HOLD;
    boss[OBJ_FIRE_DELAY] = 100;
    boss[OBJ_PATH] = -1;
    boss[OBJ_X] = x;
}

} // namespace

TEST_F(AttackTest, TheFirstAttackOfALifeSearchesFromSlot4AndTheSecondFromSlot20)
{
    const struct {
        int turn, start;
    } cases[] = {{-2, 4}, {-1, 20}};
    for (const auto& c : cases) {
        int atStart = 0;
        for (int trial = 0; trial < 30; ++trial) {
            // A different seed per trial varies the random choice yet repeats exactly on the next
            // run. The negative turn wraps to a large unsigned number in trial 0, which is well
            // defined.
            lRandNext = static_cast<uint32_t>(trial * 977 + c.turn);
            const int slot = chooseOnTurn(c.turn, [&] { craftFormation(2); });
            // This also rejects -1, the result when nobody attacks, so each trial must produce an
            // attacker.
            ASSERT_GE(slot, c.start) << "turn " << c.turn << " trial " << trial;
            // With a chance of four in five, 30 trials should give about 24 hits on the start
            // slot. The bound of 18 below leaves room for the spread of the seeds.
            atStart += slot == c.start;
        }
        // Forwards from the start slot: it is taken four times in five.
        EXPECT_GE(atStart, 18) << "turn " << c.turn;
    }
}

TEST_F(AttackTest, AttackTurnsRotateThroughFourAfterTheFirstTwo)
{
    craftFormation(2);
    dg(DG_ATTACK_TURN) = ATTACK_TURN_FIRST;
    std::vector<int> turns;
    for (int i = 0; i < 7; ++i) {
        // An attack step needs the timer at 5 and leaves it at 1, so it has to be wound up again
        // before each call. The turn is recorded after the step, which is why the list starts with
        // the second turn.
        dg(DG_ATTACK_TIMER) = 5;
        dg(DG_DIVERS) = 0; // room for one more attacker every time
        app->updateAttackScheduler();
        turns.push_back(dg(DG_ATTACK_TURN));
        EXPECT_EQ(dg(DG_ATTACK_TIMER), 1);
    }
    EXPECT_EQ(turns, (std::vector<int>{-1, 0, 1, 2, 3, 0, 1}));
    // Too early, or with the attack hold on, the step only counts the timer up.
    dg(DG_ATTACK_TIMER) = 4;
    app->updateAttackScheduler();
    // The seven steps above ended on turn 1, so an unchanged turn here is the capture turn.
    EXPECT_EQ(dg(DG_ATTACK_TURN), ATTACK_TURN_CAPTURE);
    EXPECT_EQ(dg(DG_ATTACK_TIMER), 5);
    // The timer already stands at 5 from the call before, so the hold alone is what stops this
    // attack.
    dg(DG_ATTACK_HOLD) = 1;
    app->updateAttackScheduler();
    EXPECT_EQ(dg(DG_ATTACK_TURN), ATTACK_TURN_CAPTURE);
}

TEST_F(AttackTest, CaptureAttacksOnlyOnTurnOneWithASingleShipAndNoBeam)
{
    // The first row meets the conditions for a capture attack, and each later row breaks just one
    // of them. A partner of 0 means a single ship and a beam of -1 means that no beam is out.
    const struct {
        int turn, partner, beam, finalAssault, dive;
    } cases[] = {
        {1, 0, -1, 0, DIVE_CAPTURE},
        {0, 0, -1, 0, DIVE_ESCORTED},
        {1, 41, -1, 0, DIVE_ESCORTED}, // a double ship
        {1, 0, 2, 0, DIVE_ESCORTED},   // another boss's beam is out
        {1, 0, -1, 1, DIVE_ESCORTED},  // the final assault
    };
    auto onlyBoss1 = [&](int partner, int beam, int finalAssault) {
        craftFormation(2);
        // With slot 1 alone left to choose, the random search cannot change the outcome, and a
        // result of -1 shows that the turn never looked at the bosses.
        keepOnly({1});
        dg(DG_PARTNER_SLOT) = partner;
        dg(DG_BEAM_SLOT) = beam;
        dg(DG_FINAL_ASSAULT) = finalAssault;
    };
    for (const auto& c : cases) {
        const int slot = chooseOnTurn(c.turn, [&] { onlyBoss1(c.partner, c.beam, c.finalAssault); });
        ASSERT_EQ(slot, 1) << "turn " << c.turn;
        EXPECT_EQ(obj(1)[OBJ_DIVE], c.dive) << "turn " << c.turn << " partner " << c.partner << " beam " << c.beam;
        EXPECT_EQ(obj(1)[OBJ_STATE], ST_LEAVING);
        EXPECT_EQ(dg(DG_DIVERS), 1);
    }
    // Turns 2 and 3 search the rows below the bosses only.
    for (const int turn : {2, 3})
        EXPECT_EQ(chooseOnTurn(turn, [&] { onlyBoss1(0, -1, 0); }), -1) << "turn " << turn;
}

TEST_F(AttackTest, ABossTakesItsCapturedShipAndAtMostTwoEscorts)
{
    // Boss 0 sits on the left: its escorts are tried in slots 6, 5, then 7.
    const int slot = chooseOnTurn(0, [&] {
        craftFormation(2);
        // Three candidates for two escort places: slots 6 and 5 are taken in the order of trial,
        // so 7 has to stay behind.
        keepOnly({0, 5, 6, 7});
        int* ship = obj(40);
        ship[OBJ_KIND] = KIND_CAPTURED;
        ship[OBJ_STATE] = ST_FORMATION;
        ship[OBJ_FRAME] = app->firstFrameOfKind(KIND_CAPTURED);
    });
    ASSERT_EQ(slot, 0);
    EXPECT_EQ(obj(0)[OBJ_DIVE], DIVE_ESCORTED);
    // On a boss this field counts the enemies that escort it. The captured ship is not included,
    // although it leaves too.
    EXPECT_EQ(obj(0)[OBJ_ESCORTS], 2);
    EXPECT_EQ(obj(40)[OBJ_STATE], ST_LEAVING);
    EXPECT_EQ(obj(40)[OBJ_DIVE], DIVE_ESCORT);
    // The ship flies at its boss's speed, so the two stay together on the way.
    EXPECT_EQ(obj(40)[OBJ_SPEED], obj(0)[OBJ_SPEED]);
    EXPECT_EQ(obj(6)[OBJ_STATE], ST_LEAVING);
    EXPECT_EQ(obj(5)[OBJ_STATE], ST_LEAVING);
    EXPECT_EQ(obj(7)[OBJ_STATE], ST_FORMATION);
    // On an escort the same field holds the boss's side instead of a count: 0 for left here, and 1
    // for right in the test of boss 2 below.
    EXPECT_EQ(obj(5)[OBJ_ESCORTS], 0);
    // The boss, its captured ship and the two escorts each count as a diver: 1 + 1 + 2 = 4.
    EXPECT_EQ(dg(DG_DIVERS), 4);

    // Leaving, an escort takes the boss's side of the leaving path and skips the aim.
    app->updateAttackObject(5);
    EXPECT_EQ(obj(5)[OBJ_STATE], ST_ATTACKING);
    EXPECT_EQ(obj(5)[OBJ_PATH], 6);
    EXPECT_EQ(obj(5)[OBJ_DIVE_STEP], STEP_PATH);
}

TEST_F(AttackTest, AHeldShipsBossAttacksNext)
{
    // Boss 2 has the player's ship; the search of the next turn starts at it.
    auto setUp = [&](int nextDiver) {
        craftFormation(2);
        // A partner slot of -1 says that the player's ship is held by a boss. It differs from 0, a
        // plain single ship, so turn 1 starts no capture attack here.
        dg(DG_PARTNER_SLOT) = -1;
        dg(DG_NEXT_DIVER) = nextDiver;
        int* ship = obj(42);
        ship[OBJ_KIND] = KIND_CAPTURED;
        ship[OBJ_STATE] = ST_FORMATION;
    };
    // DG_NEXT_DIVER stores the slot plus one, which leaves 0 free for no preference. So 3 points
    // at boss 2, and 0 is the control run without a preferred boss.
    for (const int nextDiver : {3, 0}) {
        int bossFirst = 0;
        for (int trial = 0; trial < 30; ++trial) {
            lRandNext = static_cast<uint32_t>(trial * 331);
            const int slot = chooseOnTurn(trial % 2, [&] { setUp(nextDiver); });
            if (slot != 2)
                continue;
            ++bossFirst;
            // The preference is used up by the attack. If it stayed set, the same boss would be
            // favoured on later turns as well.
            EXPECT_EQ(dg(DG_NEXT_DIVER), 0);
            EXPECT_EQ(obj(42)[OBJ_STATE], ST_LEAVING); // its ship goes with it
            EXPECT_EQ(obj(42)[OBJ_ESCORTS], 1);        // boss 2 sits on the right
        }
        if (nextDiver)
            EXPECT_GE(bossFirst, 20);
        else
            EXPECT_LE(bossFirst, 10);
    }
}

TEST_F(AttackTest, AHeldShipIsLookedForFirstButAttacksOnlyWithoutItsBoss)
{
    // The state of boss 0 decides the outcome, because the ship in slot 40 belongs to it.
    auto setUp = [&](int bossState) {
        craftFormation(2);
        dg(DG_PARTNER_SLOT) = -1;
        obj(0)[OBJ_STATE] = bossState;
        int* ship = obj(40);
        ship[OBJ_KIND] = KIND_CAPTURED;
        ship[OBJ_STATE] = ST_FORMATION;
    };
    int shipFirst = 0;
    for (int trial = 0; trial < 30; ++trial) {
        lRandNext = static_cast<uint32_t>(trial * 613);
        // Adds one for each trial that picks the ship. At least 15 of 30 must do so, although the
        // rest of the formation is there to be chosen.
        shipFirst += chooseOnTurn(0, [&] { setUp(ST_GONE); }) == 40;
    }
    EXPECT_GE(shipFirst, 15);
    // Reads the record as the last trial left it, the one seeded with 29 * 613 = 17777. Without
    // its boss the ship dives as a leader, not as an escort.
    EXPECT_EQ(obj(40)[OBJ_DIVE], DIVE_ESCORTED);

    // The formation is crafted afresh and startAttack is called directly, so the random search
    // plays no part in the remaining checks.
    setUp(ST_GONE);
    app->startAttack(40);
    EXPECT_EQ(obj(40)[OBJ_STATE], ST_LEAVING);
    EXPECT_EQ(obj(40)[OBJ_SPEED], 4);
    EXPECT_EQ(dg(DG_DIVERS), 1);
    // While its boss lives the choice is undone: no attack this turn.
    setUp(ST_FORMATION);
    app->startAttack(40);
    EXPECT_EQ(obj(40)[OBJ_STATE], ST_FORMATION);
    // Undoing the choice must leave the diver count alone too, or a place for an attacker would
    // stay taken with nobody flying.
    EXPECT_EQ(dg(DG_DIVERS), 0);
}

TEST_F(AttackTest, TransformationsStartAtStage4WithTheKindCycleAndOncePerStage)
{
    const struct {
        // From stage 4 on, the expected kinds follow 8 + (level / 4 - 1) % 3 with whole-number
        // division. Stage 6 gives 8 + 0 = 8, stage 14 gives 8 + 2 = 10, and stage 16 starts the
        // cycle again with 8 + 3 % 3 = 8.
        int level, kind; // -1: no transformation
    } cases[] = {{2, -1}, {4, 8}, {6, 8}, {8, 9}, {10, 9}, {12, 10}, {14, 10}, {16, 8}, {20, 9}};
    for (const auto& c : cases) {
        auto setUp = [&] {
            craftFormation(c.level);
            keepOnly({20});
            dg(DG_REMAINING) = 10;
        };
        const int slot = chooseOnTurn(0, setUp);
        ASSERT_EQ(slot, 20) << "stage " << c.level;
        if (c.kind < 0) {
            EXPECT_EQ(obj(20)[OBJ_STATE], ST_LEAVING);
            // -1 marks an enemy that is not transforming, so it leaves at once and the blinking
            // checks below do not apply to this row.
            EXPECT_EQ(obj(20)[OBJ_MORPH], -1);
            continue;
        }
        ASSERT_EQ(obj(20)[OBJ_STATE], ST_MORPH_BLINK) << "stage " << c.level;
        EXPECT_EQ(dg(DG_MORPH_STATE), MORPH_RUNNING);
        EXPECT_EQ(app->iSoundId_, SND_TRANSFORM);
        // It blinks in its slot for 13 frames, then leaves as the new kind.
        for (int i = 0; i < 12; ++i)
            app->updateAttackObject(20);
        // Twelve updates must not be enough. The thirteenth, in the next line, ends the blinking
        // and changes the kind.
        EXPECT_EQ(obj(20)[OBJ_STATE], ST_MORPH_BLINK);
        app->updateAttackObject(20);
        EXPECT_EQ(obj(20)[OBJ_STATE], ST_LEAVING);
        EXPECT_EQ(obj(20)[OBJ_KIND], c.kind) << "stage " << c.level;

        // Only one transformation per stage.
        obj(21)[OBJ_STATE] = ST_FORMATION;
        dg(DG_ATTACK_TIMER) = 5;
        dg(DG_ATTACK_TURN) = 0;
        int second = -1;
        // The search may pass over slot 21 on a try, so the attack step is repeated up to 40
        // times. Timer and turn are wound back after each one, which makes each try a full attack
        // step on turn 0.
        for (int t = 0; t < 40 && second < 0; ++t) {
            app->updateAttackScheduler();
            dg(DG_ATTACK_TIMER) = 5;
            dg(DG_ATTACK_TURN) = 0;
            if (obj(21)[OBJ_STATE] != ST_FORMATION)
                second = 21;
        }
        ASSERT_EQ(second, 21);
        // Leaving straight away, without ST_MORPH_BLINK, is the sign that the stage's one
        // transformation has been spent.
        EXPECT_EQ(obj(21)[OBJ_STATE], ST_LEAVING) << "stage " << c.level;
        EXPECT_EQ(obj(21)[OBJ_MORPH], -1);
    }
}

TEST_F(AttackTest, AKind3EnemyTransformsOnlyOnceNoKind2EnemySitsInTheFormation)
{
    for (const bool kind2Left : {false, true}) {
        const int slot = chooseOnTurn(0, [&] {
            craftFormation(5);
            // Slot 4 holds a kind 3 enemy and slot 30 a kind 2 enemy. Both runs must pick slot 4,
            // so the enemy left in slot 30 is the one difference between them.
            keepOnly(kind2Left ? std::initializer_list<int>{4, 30} : std::initializer_list<int>{4});
            dg(DG_REMAINING) = 5;
        });
        ASSERT_EQ(slot, 4);
        EXPECT_EQ(obj(4)[OBJ_STATE], kind2Left ? ST_LEAVING : ST_MORPH_BLINK);
    }
}

TEST_F(AttackTest, ATransformedEnemyMakesTwoCopiesThreeFramesApartThenAttacks)
{
    craftFormation(5);
    keepOnly({20});
    int* e = obj(20);
    e[OBJ_KIND] = KIND_MORPHED;
    e[OBJ_MORPH] = 0;
    e[OBJ_MORPH_TIMER] = -1;
    e[OBJ_STATE] = ST_ATTACKING;
    e[OBJ_DIVE] = DIVE_KIND2;
    // The enemy is placed directly at the step that makes copies, with no copies made yet and the
    // transformation still marked as running. That spares the test the blinking and the flight
    // before it.
    e[OBJ_DIVE_STEP] = STEP_COPIES;
    e[OBJ_SPAWNS] = 0;
    dg(DG_MORPH_STATE) = MORPH_RUNNING;
    std::vector<int> copyFrames;
    for (int frame = 0; frame < 10 && e[OBJ_DIVE_STEP] == STEP_COPIES; ++frame) {
        // A rise in the spawn count during one update marks a frame that made a copy. The limit of
        // 10 frames keeps the loop finite if the step never ends.
        const int before = e[OBJ_SPAWNS];
        app->updateAttackObject(20);
        if (e[OBJ_SPAWNS] > before)
            copyFrames.push_back(frame);
    }
    EXPECT_EQ(copyFrames, (std::vector<int>{0, 3}));
    // The transformation ends with the second copy, when the parent also moves on from the copying
    // step.
    EXPECT_EQ(dg(DG_MORPH_STATE), MORPH_DONE);
    EXPECT_EQ(e[OBJ_DIVE_STEP], STEP_END);
    EXPECT_EQ(e[OBJ_PATH], 12); // slot 20 is on the left
    for (int copy : {44, 45}) {
        EXPECT_EQ(obj(copy)[OBJ_STATE], ST_ATTACKING);
        EXPECT_EQ(obj(copy)[OBJ_KIND], KIND_MORPHED);
        EXPECT_EQ(obj(copy)[OBJ_PARENT], 20);
        EXPECT_EQ(obj(copy)[OBJ_DIVE], DIVE_COPY);
    }
    // A copy flies the copies' path and vanishes at its end.
    app->updateAttackObject(44);
    EXPECT_EQ(obj(44)[OBJ_PATH], 14);
    // The path's length is not fixed here. The limit of 2000 updates only stops a copy that never
    // finishes, and the two checks after the loop then fail.
    for (int i = 0; i < 2000 && obj(44)[OBJ_STATE] == ST_ATTACKING; ++i)
        app->updateAttackObject(44);
    EXPECT_EQ(obj(44)[OBJ_STATE], ST_INACTIVE);
    EXPECT_EQ(obj(44)[OBJ_FRAME], -1);
}

TEST_F(AttackTest, ACopyKeepsTheShotsAndFireDelayItsSlotWasLeftWith)
{
    craftFormation(5);
    keepOnly({20});
    int* e = obj(20);
    e[OBJ_KIND] = KIND_MORPHED;
    e[OBJ_MORPH] = 0;
    e[OBJ_MORPH_TIMER] = 0;
    e[OBJ_STATE] = ST_ATTACKING;
    e[OBJ_DIVE] = DIVE_KIND2;
    e[OBJ_DIVE_STEP] = STEP_COPIES;
    // The parent's delay of 3 differs from the 30 left in slot 44, so a copy that took over its
    // parent's value would show up below.
    e[OBJ_FIRE_DELAY] = 3;
    dg(DG_MORPH_STATE) = MORPH_RUNNING;
    // Slot 44 held an entry extra that fired its shots on the way in.
    int* slot44 = obj(44);
    slot44[OBJ_SHOTS] = dg(DG_SHOTS_PER_DIVE);
    slot44[OBJ_FIRE_DELAY] = 30;
    app->updateAttackObject(20);
    ASSERT_EQ(slot44[OBJ_STATE], ST_ATTACKING);
    EXPECT_EQ(slot44[OBJ_SHOTS], dg(DG_SHOTS_PER_DIVE));
    EXPECT_EQ(slot44[OBJ_FIRE_DELAY], 30);
    // Its shots used up, the copy holds its fire on its path.
    app->updateAttackObject(44);
    ASSERT_EQ(slot44[OBJ_CAN_FIRE], 1);
    // High on the screen and allowed to fire, the copy has only its used-up shots left to hold it
    // back.
    slot44[OBJ_Y] = 40;
    app->enemy = slot44;
    for (int i = 0; i < 40; ++i)
        app->updateEnemyFire();
    EXPECT_EQ(bulletsInFlight(), 0);
}

TEST_F(AttackTest, TheFinalAssaultRestartsAttackersFromAboveWithoutReturning)
{
    // The same finished dive is run twice. Only the assault flag differs, so it alone decides
    // between flying home and starting again.
    for (const int finalAssault : {0, 1}) {
        craftFormation(2);
        keepOnly({5});
        dg(DG_FINAL_ASSAULT) = finalAssault;
        int* e = obj(5);
        e[OBJ_STATE] = ST_ATTACKING;
        e[OBJ_DIVE] = DIVE_KIND3;
        e[OBJ_DIVE_STEP] = STEP_END;
        e[OBJ_Y] = 300;
        app->updateAttackObject(5);
        if (!finalAssault) {
            EXPECT_EQ(e[OBJ_STATE], ST_HOMING);
            EXPECT_EQ(e[OBJ_AFTER_STATE], ST_RETURNED);
            EXPECT_EQ(e[OBJ_Y], 300 - H() - sh()); // home from above the screen
            continue;
        }
        EXPECT_EQ(e[OBJ_STATE], ST_ATTACKING);
        EXPECT_EQ(e[OBJ_DIVE_STEP], STEP_RESTART);
        // A restart takes two updates: the first sets STEP_RESTART, the second moves the enemy
        // above the screen in its own column. From there it flies straight to its home point and
        // then takes the state in OBJ_AFTER_STATE, which sends it into a new dive from the aiming
        // step.
        app->updateAttackObject(5);
        EXPECT_EQ(e[OBJ_STATE], ST_STRAIGHT_AGAIN);
        EXPECT_EQ(e[OBJ_X], app->formationX(5));
        EXPECT_EQ(e[OBJ_Y], 300 - H() - 20);
        EXPECT_EQ(e[OBJ_TARGET_X], app->object_home[5][1]);
        EXPECT_EQ(e[OBJ_TARGET_Y], app->object_home[5][2]);
        EXPECT_EQ(e[OBJ_AFTER_STATE], ST_ATTACKING);
        EXPECT_EQ(e[OBJ_DIVE_STEP], STEP_AIM);
    }
}

TEST_F(AttackTest, DuringTheFinalAssaultAnAttackerNeverGoesBackToItsSlot)
{
    craftFormation(2);
    keepOnly({6});
    // Without bullets the ship can be lost only by contact, which the sidestepping in the loop
    // prevents. Turn 2 keeps capture attacks out as well.
    dg(DG_FIRE_STOP) = 1;
    dg(DG_ATTACK_TURN) = 2;
    int* e = obj(6);
    int restarts = 0;
    bool sawHome = false;
    for (int frame = 0; frame < 1500 && restarts < 2; ++frame) {
        // Keep the ship out of the attacker's way: the assault goes on only while the ship is in play.
        dg(DG_PLAYER_X) = e[OBJ_X] < W() / 2 ? W() - sh() - 2 : 1;
        // The state before the update lets a restart be counted on the frame where it begins, not
        // again on each frame spent flying down.
        const int before = e[OBJ_STATE];
        app->UpdateLevelAndObjects();
        ASSERT_EQ(dg(DG_FINAL_ASSAULT), 1);
        restarts += e[OBJ_STATE] == ST_STRAIGHT_AGAIN && before != ST_STRAIGHT_AGAIN;
        // The formation state counts as home from the first frame on, so the enemy has to leave
        // its slot in the very first update.
        sawHome = sawHome || e[OBJ_STATE] == ST_HOMING || e[OBJ_STATE] == ST_RETURNED || e[OBJ_STATE] == ST_FORMATION;
        if (frame > 10) {
            ASSERT_NE(e[OBJ_STATE], ST_FORMATION) << "frame " << frame;
        }
    }
    EXPECT_EQ(restarts, 2);
    EXPECT_FALSE(sawHome);
}

TEST_F(AttackTest, BackInItsSlotAnEnemyTurnsOneDirectionPerFrameUntilUpright)
{
    const int boss = app->firstFrameOfKind(KIND_BOSS), hit = app->firstFrameOfKind(KIND_BOSS_HIT);
    const int common = app->firstFrameOfKind(KIND_COMMON3);
    // The rows below rely on the hit boss's frames starting 25 after the plain boss's, so a frame
    // of the old kind lies just below the new range.
    ASSERT_EQ(hit, boss + 25);
    struct Case {
        const char* what;
        // The frames column is the number of updates until upright, which is the kind's first
        // frame plus 1. From offset 13, eleven steps reach 24 and the twelfth wraps to 1, giving
        // 12. A hit boss still at boss + 10 climbs straight to hit + 1 = boss + 26, giving 16.
        int slot, kind, frame, frames, endState;
    } cases[] = {
        {"boss from above the screen", 0, KIND_BOSS, boss + 13, 12, ST_HOLD},
        {"boss hit while turning, a frame of its old kind", 1, KIND_BOSS_HIT, boss + 10, 16, ST_HOLD},
        {"boss hit in its old kind's pose frame", 2, KIND_BOSS_HIT, boss, 26, ST_HOLD},
        {"boss hit already upright", 3, KIND_BOSS_HIT, hit + 1, 1, ST_HOLD},
        {"common enemy in its last direction", 5, KIND_COMMON3, common + 24, 1, ST_FORMATION},
        {"a frame past the kind's range", 6, KIND_COMMON3, common + 30, 1, ST_FORMATION},
    };
    for (const Case& c : cases) {
        craftFormation(1);
        int* e = obj(c.slot);
        e[OBJ_KIND] = c.kind;
        e[OBJ_STATE] = ST_RETURNED;
        e[OBJ_FRAME] = c.frame;
        e[OBJ_DIVE] = DIVE_ESCORTED;
        // One diver is counted as out, and the return must bring this back to 0 to make room for
        // the next attacker.
        dg(DG_DIVERS) = 1;
        const int first = app->firstFrameOfKind(c.kind);
        int frames = 0;
        while (e[OBJ_STATE] == ST_RETURNED && frames < 100) {
            const int before = e[OBJ_FRAME];
            app->updateAttackObject(c.slot);
            ++frames;
            // The expected rule: go up by one, and wrap to first + 1 on reaching first + 25 or
            // when already past it. Frame first + 30 therefore becomes upright in one step, while
            // a frame below the range simply counts upwards.
            const int next = before + 1 == first + 25 || before > first + 25 ? first + 1 : before + 1;
            const int expected = before == first + 1 ? before : next;
            ASSERT_EQ(e[OBJ_FRAME], expected) << c.what << ", frame " << frames;
            EXPECT_EQ(e[OBJ_X], app->formationX(c.slot)) << c.what;
            EXPECT_EQ(e[OBJ_Y], app->formationY(c.slot)) << c.what;
        }
        EXPECT_EQ(frames, c.frames) << c.what;
        EXPECT_EQ(e[OBJ_FRAME], first + 1) << c.what;
        EXPECT_EQ(e[OBJ_STATE], c.endState) << c.what;
        EXPECT_EQ(e[OBJ_DIVE], DIVE_NONE) << c.what;
        EXPECT_EQ(dg(DG_DIVERS), 0) << c.what;
        if (c.endState == ST_HOLD) {
            EXPECT_EQ(e[OBJ_HOLD], app->stageInfo(SI_RETURN_HOLD)) << c.what;
        }
    }
}

TEST_F(AttackTest, TheBeamCatchesAShipWhoseSpanTouchesIt)
{
    craftFormation(2);
    const int beam = app->beamWidth();
    ASSERT_GT(beam, 0);
    const int bossX = 100;
    // The beam is centred on the boss, half a sprite to the right of its x, and reaches half its
    // width to each side.
    const int left = bossX + sh() / 2 - beam / 2, right = bossX + sh() / 2 + beam / 2;
    const struct {
        int shipX;
        // Touching edges count as caught. At left - sh() the ship's right edge lies exactly on the
        // beam's left edge, and one pixel further away it escapes. On the other side the ship's
        // own x is compared with right.
        bool caught;
    } cases[] = {{left - sh(), true}, {left - sh() - 1, false}, {right, true}, {right + 1, false}, {bossX, true}};
    for (const auto& c : cases) {
        craftFormation(2);
        // Cleared by hand so that a catch in one case cannot pass for a catch in the next.
        app->isPlayerCaptured = false;
        holdBeamOver(obj(1), bossX);
        dg(DG_BEAM_SLOT) = 1;
        dg(DG_PLAYER_X) = c.shipX;
        app->updateAttackObject(1);
        EXPECT_EQ(dg(DG_PLAYER_STATE) == PS_PULLED_UP, c.caught) << "ship at " << c.shipX;
        EXPECT_EQ(app->isPlayerCaptured, c.caught);
        if (c.caught) {
            EXPECT_EQ(dg(DG_CAPTURED_SLOT), 41);
            EXPECT_EQ(dg(DG_PARTNER_SLOT), -1);
            EXPECT_EQ(dg(DG_STAR_DIR), -1);
        }
    }
}

TEST_F(AttackTest, ACaughtShipIsPulledUpAndBecomesTheBossesCapturedShip)
{
    craftFormation(2);
    keepOnly({1, 20});
    // The boss is placed one beam height above the ship and in the same column, so the opened beam
    // reaches it.
    int* boss = bossOpeningItsBeam(dg(DG_PLAYER_X), dg(DG_PLAYER_Y) - app->beamHeight());
    bool pulled = false;
    int frame = 0;
    for (; frame < 600 && boss[OBJ_STATE] != ST_HOLD; ++frame) {
        app->UpdateLevelAndObjects();
        // The pull lasts only part of the run, so it is remembered here. The state read after the
        // loop is already PS_SHIP_LOST.
        pulled = pulled || dg(DG_PLAYER_STATE) == PS_PULLED_UP;
    }
    ASSERT_TRUE(pulled);
    ASSERT_EQ(boss[OBJ_STATE], ST_HOLD) << "after " << frame << " frames";
    EXPECT_EQ(boss[OBJ_DIVE], DIVE_CAPTOR);
    // This is boss slot 1 plus one, the stored form that makes this boss the favourite for the
    // next attack.
    EXPECT_EQ(dg(DG_NEXT_DIVER), 2);
    EXPECT_EQ(dg(DG_BANNER), BANNER_SHIP_CAUGHT);
    EXPECT_EQ(dg(DG_BEAM_SLOT), -1);
    EXPECT_EQ(dg(DG_PLAYER_STATE), PS_SHIP_LOST);
    EXPECT_EQ(obj(41)[OBJ_KIND], KIND_CAPTURED);
    EXPECT_EQ(obj(41)[OBJ_STATE], ST_CAPTURED);
    EXPECT_EQ(obj(41)[OBJ_X], boss[OBJ_X] + 1);
    EXPECT_EQ(obj(41)[OBJ_Y], boss[OBJ_Y] + sh());
}

TEST_F(AttackTest, ShootingTheBossFreesTheShipInItsBeam)
{
    craftFormation(2);
    holdBeamOver(obj(1), dg(DG_PLAYER_X));
    dg(DG_BEAM_SLOT) = 1;
    dg(DG_PLAYER_STATE) = PS_PULLED_UP;
    dg(DG_PARTNER_SLOT) = -1;
    dg(DG_CAPTURED_SLOT) = 41;
    // The ship is already part of the way up, so the rescue has to handle a ship away from its
    // usual height.
    dg(DG_PLAYER_Y) -= 20;
    app->updatePlayerCaptured();
    EXPECT_EQ(dg(DG_PLAYER_STATE), PS_PULLED_UP);
    // The call before this showed that the pull goes on while the boss holds its beam. The boss's
    // state is the single thing changed before the second call.
    obj(1)[OBJ_STATE] = ST_EXPLODING;
    app->updatePlayerCaptured();
    EXPECT_EQ(dg(DG_PLAYER_STATE), PS_RISING);
    // Back from -1, a ship in the boss's hands, to 0, a single ship. The attack hold below keeps
    // the scheduler from sending new attackers meanwhile.
    EXPECT_EQ(dg(DG_PARTNER_SLOT), 0);
    EXPECT_EQ(dg(DG_BEAM_SLOT), -1);
    EXPECT_EQ(dg(DG_ATTACK_HOLD), 1);
    EXPECT_EQ(dg(DG_PLAYER_BASE), KIND_SHIP);
}

TEST_F(AttackTest, ShootingABossWithItsCapturedShipReleasesTheShip)
{
    craftFormation(2);
    int* boss = bossHoldingTheCapturedShipUnderFire(obj(1)[OBJ_X], 150);
    const int* ship = obj(41);
    dg(DG_DIVERS) = 1;
    app->UpdateLevelAndObjects();
    EXPECT_LT(boss[OBJ_STATE], 0);
    EXPECT_EQ(ship[OBJ_KIND], KIND_SHIP);
    // The freed ship keeps its record in slot 41. It changes kind from captured to ship, and the
    // player's partner slot now points at it.
    EXPECT_EQ(dg(DG_PARTNER_SLOT), 41);
    EXPECT_EQ(dg(DG_ATTACK_HOLD), 1);
}

TEST_F(AttackTest, ACapturedShipIsTouchableOnlyWhileItsBossIsInANegativeState)
{
    for (const int bossState : {ST_FORMATION, ST_HOLD, ST_GONE, ST_EXPLODING}) {
        craftFormation(2);
        keepOnly({1, 20});
        obj(1)[OBJ_STATE] = bossState;
        obj(1)[OBJ_X] = 200; // out of the shot's way
        int* ship = obj(41);
        ship[OBJ_KIND] = KIND_CAPTURED;
        ship[OBJ_STATE] = ST_FORMATION;
        ship[OBJ_X] = 60;
        ship[OBJ_Y] = 40;
        // The shot is put inside the ship's picture, 4 across and 20 down, so only the boss's
        // state can decide whether it counts.
        dg(DG_SHOT1_X) = ship[OBJ_X] + 4;
        dg(DG_SHOT1_Y) = ship[OBJ_Y] + 20;
        dg(DG_SHOT1_DIR) = 0;
        // The score is compared as a difference, so points from an earlier round of the loop
        // cannot disturb the 500 expected for the ship.
        const int score = dg(DG_SCORE);
        app->UpdateLevelAndObjects();
        const bool touchable = bossState < 0;
        EXPECT_EQ(ship[OBJ_STATE] < 0, touchable) << "boss state " << bossState;
        EXPECT_EQ(dg(DG_SCORE) - score, touchable ? 500 : 0) << "boss state " << bossState;
    }
}

TEST_F(AttackTest, TheAimPointIsTheShipsXForAnEnemyLevelWithIt)
{
    craftFormation(2);
    const int px = dg(DG_PLAYER_X), py = dg(DG_PLAYER_Y);
    for (const int x : {0, px - 50, px, px + 73, W()}) {
        // At equal height the line to the ship has no vertical extent to divide by, so the ship's
        // own x is the answer wherever the enemy stands.
        EXPECT_EQ(app->aimPointX(x, py), px) << "enemy at x " << x;
    }
    // Above the ship: the line through the enemy and the ship, continued to the bottom.
    const int below = H() - py;
    // The sideways offset grows with the height still to fall. If the ship were 100 above the
    // bottom, an enemy 40 to its left and 100 above it would aim 100 * 40 / 100 = 40 to its right.
    EXPECT_EQ(app->aimPointX(px - 40, py - 100), px + below * 40 / 100);
    EXPECT_EQ(app->aimPointX(px + 40, py - 100), px - below * 40 / 100);
    EXPECT_EQ(app->aimPointX(px, 20), px);
}

TEST_F(AttackTest, AnEnemyFiresOnlyAfterTheFourTestsInOrder)
{
    craftFormation(2);
    int* e = obj(20);
    e[OBJ_STATE] = ST_ATTACKING;
    e[OBJ_CAN_FIRE] = 1;
    e[OBJ_Y] = 60;
    app->enemy = e;
    // A boss kill pause stops fire before the delay is counted.
    e[OBJ_FIRE_DELAY] = 5;
    dg(DG_BOSS_KILL_PAUSE) = 3;
    for (int i = 0; i < 20; ++i)
        app->updateEnemyFire();
    EXPECT_EQ(e[OBJ_FIRE_DELAY], 5);
    // The fire stop is tested last: the delay runs down, but nothing is fired.
    dg(DG_BOSS_KILL_PAUSE) = 0;
    dg(DG_FIRE_STOP) = 1;
    for (int i = 0; i < 40; ++i)
        app->updateEnemyFire();
    // The delay has run out although nothing was fired, which places the fire stop after the
    // countdown. During the boss kill pause above it stayed at 5.
    EXPECT_LE(e[OBJ_FIRE_DELAY], 0);
    EXPECT_EQ(bulletsInFlight(), 0);
    // Without either, the enemy fires and waits 8 frames.
    dg(DG_FIRE_STOP) = 0;
    for (int i = 0; i < 40 && bulletsInFlight() == 0; ++i)
        app->updateEnemyFire();
    EXPECT_EQ(bulletsInFlight(), 1);
    EXPECT_EQ(e[OBJ_SHOTS], 1);
    EXPECT_EQ(e[OBJ_FIRE_DELAY], 8);
    // An attacker below the fire line, or with its shots used up, holds its fire.
    for (const auto& setUp : std::vector<std::function<void()>>{
             [&] { e[OBJ_Y] = dg(DG_FIRE_LIMIT_Y); },
             [&] { e[OBJ_SHOTS] = dg(DG_SHOTS_PER_DIVE); }}) {
        // Values are reset before each setup, so the two reasons for holding fire are tested
        // apart. The delay must stay at 1 in both, so they are checked before the countdown.
        e[OBJ_Y] = 60;
        e[OBJ_SHOTS] = 0;
        e[OBJ_FIRE_DELAY] = 1;
        setUp();
        // The bullet fired earlier is still in flight, since updateEnemyFire does not move
        // bullets. The count is therefore compared with this value and not with 0.
        const int bullets = bulletsInFlight();
        for (int i = 0; i < 40; ++i)
            app->updateEnemyFire();
        EXPECT_EQ(bulletsInFlight(), bullets);
        EXPECT_EQ(e[OBJ_FIRE_DELAY], 1);
    }
}

TEST_F(AttackTest, ABulletFiredStraightDownMovesOnlyVertically)
{
    craftFormation(2);
    dg(DG_PLAYER_STATE) = PS_WAITING; // no ship to hit
    const int py = dg(DG_PLAYER_Y), px = dg(DG_PLAYER_X);
    int* e = obj(20);
    // With the enemy as far above the ship as the ship is above the bottom, the aim point lies
    // twice the enemy's offset from the ship away: a quarter ship to the left puts it under the bullet.
    e[OBJ_Y] = 2 * py - H();
    e[OBJ_X] = px - sh() / 4;
    const int bulletX = e[OBJ_X] + sh() / 2;
    // Guards the geometry against rounding. With a sprite size of 32, the enemy is at px - 8 and
    // both sides give px + 8. With 30 the quarter rounds to 7, the aim is px + 7 and the bullet
    // starts at px + 8.
    ASSERT_EQ(app->aimPointX(e[OBJ_X], e[OBJ_Y]), bulletX);
    app->fireBullet(e);
    const short* b = app->object_bullet[0];
    EXPECT_EQ(b[BUL_TARGET_X], bulletX);
    EXPECT_GE(b[BUL_X_EVERY], 1);
    int lastY = b[BUL_Y];
    // A negative y marks a free bullet row. The loop follows the bullet until it has left the
    // screen, and the row can then take the second shot below.
    while (b[BUL_Y] >= 0) {
        app->updateEnemyBullets();
        EXPECT_EQ(b[BUL_X], bulletX);
        if (b[BUL_Y] >= 0) {
            EXPECT_EQ(b[BUL_Y], lastY + app->enemyBulletSpeed);
        }
        lastY = b[BUL_Y];
    }
    // An enemy straight above the ship aims at its own x; the step pattern still divides safely.
    e[OBJ_X] = px;
    e[OBJ_Y] = 40;
    app->fireBullet(e);
    EXPECT_EQ(b[BUL_TARGET_X], px);
    EXPECT_EQ(b[BUL_X_EVERY], b[BUL_STEPS]);
}

TEST_F(AttackTest, WithEveryBulletRowBusyAShotIsStillCounted)
{
    craftFormation(2);
    for (int i = 0; i < BULLET_ROWS; ++i)
        app->object_bullet[i][BUL_Y] = 10;
    int* e = obj(20);
    e[OBJ_SHOTS] = 0;
    e[OBJ_FIRE_DELAY] = 0;
    dg(DG_ENTRY_SHOTS) = 3;
    dg(DG_LAST_SHOTS) = 7;
    app->fireBullet(e);
    EXPECT_EQ(e[OBJ_SHOTS], 1);
    EXPECT_EQ(e[OBJ_FIRE_DELAY], 8);
    EXPECT_EQ(dg(DG_LAST_SHOTS), 8);
    EXPECT_EQ(dg(DG_ENTRY_SHOTS), 3); // no bullet left the enemy
}

TEST_F(AttackTest, ABulletHitsTheShipOrItsPartner)
{
    const int partner = 41;
    const struct {
        int dx;
        bool doubleShip;
        // Neighbouring offsets pin the edges. With a sprite size of 32 a single ship is hit from 2
        // to 26. For a double ship the partner begins at 31, one less than the size, and is hit up
        // to 31 + 26 = 57, while 58 misses.
        int hit; // 0 none, 1 the ship, 2 the partner
    } cases[] = {{1, false, 0}, {2, false, 1}, {0, true, 0}, {sh() - 6, false, 1}, {sh() - 5, false, 0},
                 {sh() - 2, true, 1}, {sh() - 1, true, 2}, {2 * sh() - 7, true, 2}, {2 * sh() - 6, true, 0}};
    for (const auto& c : cases) {
        craftFormation(2);
        const int px = dg(DG_PLAYER_X), py = dg(DG_PLAYER_Y);
        if (c.doubleShip) {
            dg(DG_PARTNER_SLOT) = partner;
            // The two ships overlap by one pixel each, so the pair is 2 * (sh() - 1) wide and the
            // partner starts at sh() - 1.
            dg(DG_PLAYER_WIDTH) = 2 * (sh() - 1);
            obj(partner)[OBJ_KIND] = KIND_SHIP;
            obj(partner)[OBJ_STATE] = ST_FORMATION;
        }
        short* b = app->object_bullet[0];
        b[BUL_X] = static_cast<short>(px + c.dx);
        b[BUL_Y] = static_cast<short>(py + 1);
        b[BUL_STEPS] = 5;
        b[BUL_X_EVERY] = 1;
        // Aiming the bullet at its own x keeps it from drifting sideways, so dx is still exact
        // when the hit is tested.
        b[BUL_TARGET_X] = b[BUL_X];
        app->updateEnemyBullets();
        EXPECT_EQ(dg(DG_PLAYER_STATE) == PS_HIT, c.hit == 1) << "dx " << c.dx;
        EXPECT_EQ(obj(partner)[OBJ_STATE] == ST_DESTROYED, c.hit == 2) << "dx " << c.dx;
        // The bullet is used up by a hit on either ship, and a miss leaves it flying.
        EXPECT_EQ(b[BUL_Y] < 0, c.hit != 0) << "dx " << c.dx;
    }
}

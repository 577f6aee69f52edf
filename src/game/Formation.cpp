// The formation: its flap, sway and breathing, the object loop, arrival in the slot and the freeze of a player switch.
#include "game/GameData.h"
#include "game/GameRecord.h"
#include "game/ObjectStates.h"
#include "shell/GameLoop.h"

namespace {
// The sway runs from -30 to 30 and is added to each slot's home x.
constexpr int kSwayLimit = 30;
// Reloaded with 10, the timer is seen as 10 down to 0 and then -1, so the flap flips on every 12th
// call.
constexpr int kFlapFrames = 10;
} // namespace

// A null result makes the position methods below fall back to the object's own coordinates, so an
// object without a home row stays where it is.
const short* GameLoop::homeRow(int slot) const
{
    if (!object_home || slot < 0 || slot >= object_home_len)
        return nullptr;
    return object_home[slot];
}

// After the side value in column 0, a home row holds an x, y pair per breathing step. Step 0 reads
// columns 1 and 2, step 29 columns 59 and 60. Only x takes the sway.
int GameLoop::formationX(int slot)
{
    const short* home = homeRow(slot);
    const int b = data_game[DG_BREATH];
    if (!home || b < 0 || b >= BREATH_STEPS)
        return object_game[slot][OBJ_X];
    return home[2 * b + 1] + data_game[DG_SWAY];
}

int GameLoop::formationY(int slot)
{
    const short* home = homeRow(slot);
    const int b = data_game[DG_BREATH];
    if (!home || b < 0 || b >= BREATH_STEPS)
        return object_game[slot][OBJ_Y];
    return home[2 * b + 2];
}

// The slot's place at breathing step 0 with no sway: the first homing target after an entry path,
// and the spot where a frozen formation is held.
int GameLoop::restX(int slot)
{
    const short* home = homeRow(slot);
    return home ? home[1] : object_game[slot][OBJ_X];
}

int GameLoop::restY(int slot)
{
    const short* home = homeRow(slot);
    return home ? home[2] : object_game[slot][OBJ_Y];
}

void GameLoop::updateFormationMotion()
{
    int* dg = data_game;
    // The flap waits one frame longer than a timer: it flips when the value before was negative.
    if (dg[DG_FORM_ANIM_TIMER]-- < 0) {
        dg[DG_FORM_ANIM_TIMER] = kFlapFrames;
        dg[DG_FORM_ANIM] = 1 - dg[DG_FORM_ANIM];
    }
    if (!timerRunOut(dg[DG_FORM_TIMER]))
        return;
    dg[DG_FORM_TIMER] = 0;
    if (dg[DG_FORM_MODE] == FORM_SWAY) {
        // The sway turns into breathing once the entry has finished and the sway is back at 0.
        if (dg[DG_NEXT_STATE] == GS_PLAY && dg[DG_SWAY] == 0) {
            // Breathing leaves the sway untouched, so switching at 0 keeps the formation centred
            // and free of a sideways jump.
            dg[DG_FORM_MODE] = FORM_BREATH;
            dg[DG_SWAY_DIR] = 0;
        } else if (dg[DG_SWAY_DIR] == 0) {
            if (++dg[DG_SWAY] > kSwayLimit - 1) {
                dg[DG_SWAY] = kSwayLimit;
                dg[DG_SWAY_DIR] = 1;
            }
        } else if (--dg[DG_SWAY] < -(kSwayLimit - 1)) {
            dg[DG_SWAY] = -kSwayLimit;
            dg[DG_SWAY_DIR] = 0;
        }
    } else if (dg[DG_FORM_MODE] == FORM_BREATH) {
        if (dg[DG_SWAY_DIR] == 0) {
            // The step turns round at 29 and at 0 without a pause (28, 29, 28), which keeps it a
            // valid index into the home rows.
            if (++dg[DG_BREATH] >= BREATH_STEPS - 1)
                dg[DG_SWAY_DIR] = 1;
        } else if (--dg[DG_BREATH] <= 0) {
            dg[DG_SWAY_DIR] = 0;
        }
    }
}

void GameLoop::updateObjects()
{
    int* dg = data_game;
    for (int slot = 0; slot < OBJECT_SLOTS; ++slot) {
        enemy = object_game[slot];
        enemy[OBJ_VISIBLE] = 1;
        enemy[OBJ_HIT] = 0;
        const int state = enemy[OBJ_STATE];
        if (state >= 0)
            ++enemiesAlive;
        if (state == ST_GONE || state == ST_INACTIVE) {
            // Gone for good counts off the formation; neither is drawn.
            if (state == ST_GONE)
                --dg[DG_REMAINING];
            enemy[OBJ_VISIBLE] = -1;
            continue;
        }
        if (dg[DG_PARTNER_SLOT] >= 1 && slot == dg[DG_PARTNER_SLOT] && state <= 0 && updatePartner(slot))
            continue;
        if (state > ST_ARRIVED)
            checkRamming();
        // The state is read afresh here, because the ramming check may have changed it since the
        // copy was taken.
        if (enemy[OBJ_STATE] > 0)
            updateEnemyFire();
        updateObjectState(slot);
    }
}

// A finished ST_STRAIGHT_AGAIN move calls this again with its next state, so one object can run
// two cases in a single frame.
void GameLoop::updateObjectState(int slot)
{
    int* row = object_game[slot];
    switch (row[OBJ_STATE]) {
    case ST_ENTRY_PATH:
        updateEntryFlight(row);
        break;
    case ST_CHALLENGE_PATH:
        updateChallengeFlight(row);
        break;
    case ST_ENTRY_ENDED:
        updateEntryPathEnd(slot, row);
        break;
    case ST_EXTRA_LEAVING:
        updateLeavingFlight(row);
        break;
    case ST_STRAIGHT:
    case ST_STRAIGHT_AGAIN:
    case ST_HOMING:
        updateStraightMove(slot);
        break;
    case ST_ARRIVED:
        updateArrival(slot, row);
        break;
    case ST_FORMATION:
        updateInFormation(slot, row);
        break;
    case ST_HOLD:
    case ST_MORPH_BLINK:
    case ST_LEAVING:
    case ST_ATTACKING:
    case ST_RETURNED:
    case ST_CAPTURED:
        updateAttackObject(slot);
        break;
    case ST_DESTROYED:
    case ST_EXPLODING:
        updateDestroyedObject(slot);
        break;
    default:
        break;
    }
}

void GameLoop::updateArrival(int slot, int* row)
{
    row[OBJ_X] = formationX(slot);
    row[OBJ_Y] = formationY(slot);
    row[OBJ_FRAME] = firstFrameOfKind(row[OBJ_KIND]) + data_game[DG_FORM_ANIM];
    row[OBJ_STATE] = ST_FORMATION;
    // The speed of this enemy's later attacks.
    const bool easy = gameDifficulty <= DIFFICULTY_NORMAL;
    // This replaces the speed used on the entry path, where it was the number of path steps flown
    // per frame.
    if (stageInfo(SI_FAST_RETURN))
        row[OBJ_SPEED] = easy ? 4 : 6;
    else
        row[OBJ_SPEED] = easy ? 3 : 4;
}

// While the players switch, the formation is frozen at its rest position once its motion passes
// through the middle (leaving), and released the same way once it is back (returning).
void GameLoop::updateFreezeFlags()
{
    int* dg = data_game;
    const bool leaving = dg[DG_PLAYER_STATE] == PS_LEAVE;
    if (!leaving && !(dg[DG_PLAYER_STATE] == PS_RETURN && enemiesExitYoffset == 0))
        return;
    bool crossedMiddle = false;
    // The first non-zero sway is kept as the starting side. Later a product of 0 or less means the
    // middle was reached or passed: from 12, a sway of 1 gives 12, a sway of 0 gives 0.
    if (ignoreStartX && dg[DG_SWAY] != 0) {
        ignoreStartX = false;
        intialX = dg[DG_SWAY];
    } else {
        crossedMiddle = dg[DG_BREATH] == 0 && dg[DG_SWAY] * intialX <= 0;
    }
    const bool breathAtRest = dg[DG_BREATH] == 0;
    if (leaving) {
        // While leaving, a freeze once set stays set, even after the motion has moved on from the
        // middle.
        ignoreMovementX = ignoreMovementX || crossedMiddle;
        ignoreMovementY = ignoreMovementY || breathAtRest;
        return;
    }
    // Back in place: once both freezes are released the return ends soon.
    if (crossedMiddle) {
        ignoreMovementX = false;
        if (!ignoreMovementY && dg[DG_PLAYER_TIMER] > 4)
            dg[DG_PLAYER_TIMER] = 4;
    }
    // If both freezes end in the same call, the block above still sees y frozen, and this one
    // shortens the timer.
    if (breathAtRest) {
        ignoreMovementY = false;
        if (!ignoreMovementX && dg[DG_PLAYER_TIMER] > 4)
            dg[DG_PLAYER_TIMER] = 4;
    }
}

void GameLoop::updateInFormation(int slot, int* row)
{
    const int playerState = data_game[DG_PLAYER_STATE];
    // This runs for each object in formation, not once per frame. Repeats within a pass do no
    // harm, as a sway just recorded gives a positive product.
    updateFreezeFlags();
    const bool switching = playerState == PS_LEAVE || playerState == PS_RETURN;
    // The axes freeze separately, so x may already be held while y still breathes.
    row[OBJ_X] = switching && ignoreMovementX ? restX(slot) : formationX(slot);
    row[OBJ_Y] = switching && ignoreMovementY ? restY(slot) : formationY(slot);
    if (switching)
        row[OBJ_Y] += enemiesExitYoffset;
    row[OBJ_FRAME] = firstFrameOfKind(row[OBJ_KIND]) + data_game[DG_FORM_ANIM];
}

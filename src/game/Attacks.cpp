// The attack scheduler and the attack states of enemies, with the capture beam and the captured ship.
#include "audio/SoundIds.h"
#include "game/GameData.h"
#include "game/GameRecord.h"
#include "game/ObjectStates.h"
#include "shell/GameLoop.h"
#include "shell/MathUtils.h"
#include "sprites/Sprodel.h"
#include "shell/Log.h"
#include <QDebug>

namespace {
// Attack paths; the odd twin of each is the mirror image for the right half.
enum {
    PATH_LEAVE = 6,
    PATH_ESCORTED = 8,
    PATH_KIND2 = 10,
    PATH_MORPHED = 12,
    PATH_COPY = 14,
    PATH_KIND3 = 16,
    PATH_KIND2_AGAIN = 22
};

// A start attempt resets the timer to 0 and the same call counts it up to 1, so the timer next
// exceeds 4 five calls later.
constexpr int kAttackTimerMin = 4;
// Loaded into OBJ_FIRE_DELAY for opening and for closing the beam, so both take the same time.
constexpr int kBeamOpenFrames = 27;
// Times the boss's wait and the banner together, so they must stay one value to run side by side.
constexpr int kCaptorHold = 54;
constexpr int kMorphBlinkFrames = 12;
constexpr int kMorphCopies = 2;
constexpr int kMorphCopyInterval = 2;
constexpr int kLostShipTimer = 154;
constexpr int kCaptureSlide = 8;
constexpr int kCaptureSnap = 5;
constexpr int kCaptureRise = 5;
constexpr int kRestartGap = 20;
constexpr int kEdgeMargin = 6;

// The slot the backwards search continues with after slot c: the right end of the next row at a
// row's left end, -1 after the last row.
int previousSearchSlot(int c)
{
    // Rows are still taken downwards while each row runs from right to left. From slot 3 the order
    // is 3 to 0, 11 to 4, 19 to 12, 29 to 20, 39 to 30, 43 to 40, and then -1 ends the search.
    switch (c) {
    case 0: return 11;
    case 4: return 19;
    case 12: return 29;
    case 20: return 39;
    case 30: return 43;
    case 40: return -1;
    default: return c - 1;
    }
}
}

// OBJ_PARENT holds the slot of the enemy that was copied, written by makeMorphCopy. Zero stands
// for no parent.
bool GameLoop::isMorphCopy(const int* row, int slot)
{
    return slot >= EXTRA_SLOT_FIRST && row[OBJ_PARENT] != 0;
}

// A slot without a home row counts as side 0, which selects the even path of a pair.
int GameLoop::slotSide(int slot) const
{
    const short* home = homeRow(slot);
    return home ? home[OH_SIDE] : 0;
}

// The row is checked and a missing table or unknown kind reads as 0; the column is not checked, so
// callers must pass one of the table's own columns.
int GameLoop::objectBaseValue(int kind, int column) const
{
    return object_base && kind >= 0 && kind < object_base_len ? object_base[kind][column] : 0;
}

int GameLoop::beamWidth() const
{
    const Sprodel* effects = m_SpritesList ? m_SpritesList[4] : nullptr;
    return effects ? effects->getFrameWidth(44) : 0;
}

// Without the effects sprite the height is 0; openBeam then finds the beam full at once and goes
// on to the hold.
int GameLoop::beamHeight() const
{
    const Sprodel* effects = m_SpritesList ? m_SpritesList[4] : nullptr;
    return effects ? effects->getFrameHeight(44) : 0;
}

// Extends the line from (x, y) through the player's ship down to the bottom of the screen. From
// (100, 100), with the ship at (120, 300) and a screen 320 high, it gives 120 + 20 * 20 / 200 =
// 122. Equal heights would divide by zero, so they return the ship's own x.
int GameLoop::aimPointX(int x, int y)
{
    const int px = data_game[DG_PLAYER_X];
    const int py = data_game[DG_PLAYER_Y];
    if (py == y)
        return px;
    return px + (m_nScreenHeight - py) * (px - x) / (py - y);
}

// Sets up a move but leaves position and speed alone, so a caller may shift the object before or
// after the call. The step count goes back to -1 so that nothing of the previous move carries
// over.
void GameLoop::startMove(int* row, int state, int targetX, int targetY, int afterState, int afterFrame)
{
    row[OBJ_STATE] = state;
    row[OBJ_TARGET_X] = targetX;
    row[OBJ_TARGET_Y] = targetY;
    row[OBJ_AFTER_STATE] = afterState;
    row[OBJ_AFTER_FRAME] = afterFrame;
    row[OBJ_MOVE_STEPS] = -1;
}

// ---- The scheduler ----

void GameLoop::updateAttackScheduler()
{
    int* dg = data_game;
    // A new attack needs a ship under control, an elapsed timer, a free place among the divers and
    // no hold on attacks.
    if (dg[DG_PLAYER_STATE] == PS_CONTROL && dg[DG_ATTACK_TIMER] > kAttackTimerMin &&
        dg[DG_DIVERS] < stageInfo(SI_MAX_ATTACKERS) && dg[DG_ATTACK_HOLD] == 0) {
        const int slot = findAttacker();
        if (slot >= 0)
            startAttack(slot);
        // The turn and the timer move on even if the search found nobody, so an unlucky search
        // costs a full interval.
        dg[DG_ATTACK_TURN] = (dg[DG_ATTACK_TURN] + 1) % ATTACK_TURNS;
        dg[DG_ATTACK_TIMER] = 0;
    }
    // Counts on while attacks are blocked too, so the next one can start as soon as the other
    // conditions allow it.
    ++dg[DG_ATTACK_TIMER];
}

// Chooses a starting slot and a direction from the current turn, then walks the slots until an
// enemy sitting in formation is accepted. The random draw can pass over suitable enemies, so -1
// does not mean that the formation is empty.
int GameLoop::findAttacker()
{
    int* dg = data_game;
    int backwards = getRand(0, 1);
    // Slots 4 and 11 are the two ends of one row: a forward search starts at the left end, a
    // backward one at the right.
    int c = 7 * backwards + 4;
    // With few enemies left, some searches start in the row of slots 20 to 29 instead, again at
    // the end that suits the direction.
    if (dg[DG_REMAINING] <= stageInfo(SI_ASSAULT_LIMIT) + 14 && getRand(0, 1) == 0)
        c = 9 * backwards + 20;
    switch (dg[DG_ATTACK_TURN]) {
    case ATTACK_TURN_FIRST:
        backwards = 0;
        c = 4;
        break;
    case ATTACK_TURN_SECOND:
        backwards = 0;
        c = 20;
        break;
    case 0:
    case ATTACK_TURN_CAPTURE:
        // A boss holding the player's ship is looked for first.
        c = dg[DG_PARTNER_SLOT] < 0 && getRand(0, 4) != 0 ? PARTNER_SLOT_FIRST : 3 * backwards;
        // The wish is stored as slot + 1 so that 0 can mean none. It is used up here even if the
        // search then passes that slot over.
        if (dg[DG_NEXT_DIVER] != 0) {
            c = dg[DG_NEXT_DIVER] - 1;
            dg[DG_NEXT_DIVER] = 0;
        }
        break;
    default:
        break;
    }
    while (c >= 0 && c < EXTRA_SLOT_FIRST) {
        const int* row = object_game[c];
        if (row[OBJ_STATE] == ST_FORMATION && row[OBJ_KIND] != KIND_SHIP && getRand(0, 4) != 0)
            return c;
        c = backwards ? previousSearchSlot(c) : c + 1;
    }
    return -1;
}

// Allows one transformation while DG_MORPH_STATE is still MORPH_NOT_YET, and only from level 4 on,
// which startAttack relies on when it derives the new kind. With an assault limit of 5, kind 2
// qualifies at 19 enemies left and kind 3 at 15.
bool GameLoop::mayTransform(int kind) const
{
    const int* dg = data_game;
    if (dg[DG_FINAL_ASSAULT] != 0 || dg[DG_LEVEL] < 4 || dg[DG_MORPH_STATE] != MORPH_NOT_YET)
        return false;
    const int limit = stageInfo(SI_ASSAULT_LIMIT);
    if (kind == KIND_COMMON2)
        return dg[DG_REMAINING] <= limit + 14 && dg[DG_ATTACK_TURN] != ATTACK_TURN_SECOND;
    if (dg[DG_REMAINING] > limit + 10 || dg[DG_ATTACK_TURN] == ATTACK_TURN_FIRST)
        return false;
    // A kind 3 enemy transforms only once no kind 2 enemy is left sitting in the formation.
    for (int s = 20; s < FORMATION_SLOTS; ++s)
        if (object_game[s][OBJ_STATE] == ST_FORMATION)
            return false;
    return true;
}

void GameLoop::startAttack(int slot)
{
    int* dg = data_game;
    int* row = object_game[slot];
    const int kind = row[OBJ_KIND];
    row[OBJ_STATE] = ST_LEAVING;
    // Counted before the kind is known; the captured ship's branch takes it back if the ship has
    // to stay. An attack that runs to its end is counted down in updateReturned or endAttack.
    ++dg[DG_DIVERS];
    if (kind == KIND_COMMON3 || kind == KIND_COMMON2) {
        row[OBJ_DIVE] = kind == KIND_COMMON3 ? DIVE_KIND3 : DIVE_KIND2;
        if (mayTransform(kind)) {
            // A transformed kind 3 enemy also dives as kind 2, so both take the same branch when
            // their path is chosen.
            row[OBJ_DIVE] = DIVE_KIND2;
            // Levels 4 to 7 give 0, 8 to 11 give 1, 12 to 15 give 2, and level 16 starts again at
            // 0. A value of 0 or more is also the mark by which aimAttack and startAttackPath know
            // a transformed enemy.
            row[OBJ_MORPH] = (dg[DG_LEVEL] / 4 - 1) % 3;
            row[OBJ_MORPH_TIMER] = kMorphBlinkFrames;
            row[OBJ_STATE] = ST_MORPH_BLINK;
            dg[DG_MORPH_STATE] = MORPH_RUNNING;
            dg[DG_BONUS_HITS] = 0;
            playAudio(SND_TRANSFORM, kPlayOnce);
        }
        return;
    }
    if (kind == KIND_CAPTURED) {
        // A captured ship attacks only once its boss is gone.
        const int boss = slot - PARTNER_SLOT_FIRST;
        if (boss >= 0 && object_game[boss][OBJ_STATE] == ST_GONE) {
            row[OBJ_DIVE] = DIVE_ESCORTED;
            row[OBJ_SPEED] = 4;
        } else {
            row[OBJ_STATE] = ST_FORMATION;
            --dg[DG_DIVERS];
        }
        return;
    }
    // A capture needs its own turn, no final assault, no ship already held or being caught, and no
    // beam in use. Otherwise the boss makes an ordinary attack with escorts.
    if (dg[DG_ATTACK_TURN] == ATTACK_TURN_CAPTURE && dg[DG_FINAL_ASSAULT] == 0 && dg[DG_PARTNER_SLOT] == 0 &&
        dg[DG_BEAM_SLOT] < 0) {
        row[OBJ_DIVE] = DIVE_CAPTURE;
        return;
    }
    row[OBJ_DIVE] = DIVE_ESCORTED;
    takeEscorts(slot);
}

// Sends the boss's captured ship, if it is in formation, and up to two neighbours along with the
// boss. Every one that joins counts as a diver of its own.
void GameLoop::takeEscorts(int bossSlot)
{
    int* boss = object_game[bossSlot];
    const int side = slotSide(bossSlot);
    const int shipSlot = bossSlot + PARTNER_SLOT_FIRST;
    if (shipSlot < EXTRA_SLOT_FIRST) {
        int* ship = object_game[shipSlot];
        if (ship[OBJ_KIND] == KIND_CAPTURED && ship[OBJ_STATE] == ST_FORMATION) {
            ship[OBJ_STATE] = ST_LEAVING;
            ship[OBJ_SPEED] = boss[OBJ_SPEED];
            ship[OBJ_DIVE] = DIVE_ESCORT;
            // In an escort this field holds the boss's side, not a number of escorts;
            // updateLeaving and startAttackPath add it to the path so that the group turns the
            // same way.
            ship[OBJ_ESCORTS] = side;
            ++data_game[DG_DIVERS];
        }
    }
    // The slot at +6 is asked first, then the one on the boss's own side. Boss 1 on side 0 tries
    // 7, 6, 8; on side 1 it tries 7, 8, 6. For bosses in slots 0 to 3 the candidates stay within 5
    // to 10.
    const int candidates[3] = {bossSlot + 6, bossSlot + 5 + 2 * side, bossSlot + 7 - 2 * side};
    int joined = 0;
    for (int i = 0; i < 3 && joined < 2; ++i) {
        int* escort = object_game[candidates[i]];
        if (escort[OBJ_STATE] != ST_FORMATION)
            continue;
        escort[OBJ_STATE] = ST_LEAVING;
        escort[OBJ_DIVE] = DIVE_ESCORT;
        escort[OBJ_ESCORTS] = side;
        ++data_game[DG_DIVERS];
        ++boss[OBJ_ESCORTS];
        ++joined;
    }
}

// ---- The attack states ----

void GameLoop::updateAttackObject(int slot)
{
    if (!object_game || slot < 0 || slot >= OBJECT_SLOTS)
        return;
    int* row = object_game[slot];
    switch (row[OBJ_STATE]) {
    case ST_HOLD: updateHold(row, slot); break;
    case ST_MORPH_BLINK: updateMorphBlink(row, slot); break;
    case ST_LEAVING: updateLeaving(row, slot); break;
    case ST_ATTACKING: updateAttacking(row, slot); break;
    case ST_RETURNED: updateReturned(row, slot); break;
    case ST_CAPTURED: updateCapturedShip(row, slot); break;
    default: break;
    }
}

void GameLoop::updateMorphBlink(int* row, int slot)
{
    row[OBJ_X] = formationX(slot);
    row[OBJ_Y] = formationY(slot);
    // The old value decides whether blinking goes on, the new one which picture shows. Starting
    // from 12, there are twelve blinking calls and the thirteenth changes the kind.
    const int before = row[OBJ_MORPH_TIMER]--;
    const int left = before - 1;
    const int flap = data_game[DG_FORM_ANIM];
    if (before > 0) {
        // Counting down from 11, this gives four frames of the new look, four of the old and four
        // of the new again.
        const bool flash = (left >= -3 && left <= 3) || (left >= 8 && left <= 11);
        if (flash)
            row[OBJ_FRAME] = objectBaseValue(KIND_MORPHING_ROW, OB_FIRST_FRAME) + flap +
                             (row[OBJ_KIND] == KIND_COMMON3 ? 2 : 0);
        else
            row[OBJ_FRAME] = firstFrameOfKind(row[OBJ_KIND]) + flap;
        return;
    }
    row[OBJ_STATE] = ST_LEAVING;
    row[OBJ_KIND] = row[OBJ_MORPH] + KIND_MORPHED;
    row[OBJ_FRAME] = firstFrameOfKind(row[OBJ_KIND]) + FRAME_UPRIGHT;
}

// Lasts a single call: it prepares the dive and puts the enemy on the path out of the formation.
// The step set here is taken up by updateAttacking when that path is over.
void GameLoop::updateLeaving(int* row, int slot)
{
    const int dive = row[OBJ_DIVE];
    const bool escorted = dive == DIVE_ESCORTED || dive == DIVE_ESCORT;
    row[OBJ_STATE] = ST_ATTACKING;
    // Escorted attacks have no aim step: they follow the boss's path at once.
    row[OBJ_DIVE_STEP] = escorted ? STEP_PATH : STEP_AIM;
    row[OBJ_SHOTS] = 0;
    row[OBJ_FIRE_DELAY] = 8;
    row[OBJ_PATH] = PATH_LEAVE + (dive == DIVE_ESCORT ? row[OBJ_ESCORTS] : slotSide(slot));
    row[OBJ_PATH_POS] = -1;
    playAudio(SND_DIVE, kPlayOnce);
}

// Steps through the attack: as long as updateAnim returns true nothing else happens, and
// afterwards OBJ_DIVE_STEP names the next action. Each action sets the step that follows it, so
// the order of an attack is spread over the functions called here.
void GameLoop::updateAttacking(int* row, int slot)
{
    if (updateAnim(row))
        return;
    row[OBJ_PATH] = -1;
    switch (row[OBJ_DIVE_STEP]) {
    case STEP_AIM: aimAttack(row, slot); break;
    case STEP_PATH: startAttackPath(row, slot); break;
    case STEP_END: endAttack(row, slot); break;
    case STEP_BEAM_OPEN: openBeam(row, slot); break;
    case STEP_BEAM_HOLD: holdBeam(row, slot); break;
    case STEP_BEAM_CLOSE: closeBeam(row, slot); break;
    case STEP_RESTART: restartFromAbove(row, slot); break;
    case STEP_COPIES:
        // False keeps the enemy waiting in this step; once the copies are out, it starts its own
        // path in the same call.
        if (makeMorphCopy(row, slot))
            startAttackPath(row, slot);
        break;
    default: break;
    }
}

void GameLoop::aimAttack(int* row, int slot)
{
    int* dg = data_game;
    const int side = slotSide(slot);
    const int kind = row[OBJ_KIND];
    int afterFrame = side == 1 ? FRAME_FACING_RIGHT : FRAME_FACING_LEFT;
    int targetX, targetY;
    // The usual next step; the transforming and capturing branches below replace it.
    row[OBJ_DIVE_STEP] = STEP_PATH;
    if (row[OBJ_MORPH] >= 0) {
        const int d = objectBaseValue(KIND_MORPHING_ROW, OB_SIDE_DISTANCE);
        targetX = row[OBJ_X] + (side == 1 ? -d : d);
        targetY = objectBaseValue(KIND_MORPHING_ROW, OB_DEPTH);
        // Copies belong to the first dive after the transformation. Once the state is MORPH_DONE,
        // a later dive goes straight to its path.
        if (dg[DG_MORPH_STATE] == MORPH_RUNNING) {
            row[OBJ_DIVE_STEP] = STEP_COPIES;
            row[OBJ_SPAWNS] = 0;
        }
        row[OBJ_CAN_FIRE] = 1;
    } else if (row[OBJ_DIVE] == DIVE_CAPTURE) {
        // Over the ship, kept far enough from the edges for the whole beam to show.
        const int halfBeam = beamWidth() / 2;
        targetX = dg[DG_PLAYER_X];
        if (targetX <= kEdgeMargin)
            targetX += halfBeam;
        else if (targetX >= m_nScreenWidth - spriteHeight - kEdgeMargin)
            targetX -= halfBeam;
        // The boss stops one beam height above the ship's position, so the fully open beam reaches
        // down to it.
        targetY = dg[DG_PLAYER_Y] - beamHeight();
        afterFrame = FRAME_BEAM;
        row[OBJ_DIVE_STEP] = STEP_BEAM_OPEN;
        // openBeam recognises its first frame by this zero.
        dg[DG_BEAM_HEIGHT] = 0;
    } else {
        const int d = objectBaseValue(kind, OB_SIDE_DISTANCE) + getRand(0, 8);
        targetX = row[OBJ_X] + (side == 1 ? -d : d);
        // Kind 2's depth is a screen row; the others dive by a distance.
        targetY = objectBaseValue(kind, OB_DEPTH) + (kind == KIND_COMMON2 ? 0 : row[OBJ_Y]);
        row[OBJ_CAN_FIRE] = 1;
    }
    startMove(row, ST_STRAIGHT, targetX, targetY, ST_ATTACKING, afterFrame);
}

// Picks the path for the kind of dive and starts it at once. A dive without a path of its own
// keeps -1.
void GameLoop::startAttackPath(int* row, int slot)
{
    const int side = slotSide(slot);
    const bool morphed = row[OBJ_MORPH] >= 0;
    int path = -1;
    switch (row[OBJ_DIVE]) {
    // A copy flies on the side of the enemy it came from, not that of its own extra slot.
    case DIVE_COPY: path = PATH_COPY + slotSide(row[OBJ_PARENT]); break;
    // Draws of 0, 1 and 2 give paths 16, 18 and 20 on side 0, and 17, 19 and 21 on side 1.
    case DIVE_KIND3: path = morphed ? PATH_MORPHED + side : PATH_KIND3 + 2 * getRand(0, 2) + side; break;
    case DIVE_ESCORTED: path = PATH_ESCORTED + side; break;
    case DIVE_ESCORT: path = PATH_ESCORTED + row[OBJ_ESCORTS]; break;
    case DIVE_KIND2: path = (morphed ? PATH_MORPHED : PATH_KIND2) + side; break;
    default: break;
    }
    // Set before the path runs, so that updateAttacking calls endAttack when it is over.
    row[OBJ_DIVE_STEP] = STEP_END;
    row[OBJ_PATH_POS] = -1;
    row[OBJ_CAN_FIRE] = 1;
    row[OBJ_PATH] = path;
    updateAnim(row);
}

void GameLoop::endAttack(int* row, int slot)
{
    int* dg = data_game;
    const int dive = row[OBJ_DIVE];
    row[OBJ_CAN_FIRE] = 0;
    // makeMorphCopy did not count the copy as a diver, so it disappears without lowering
    // DG_DIVERS.
    if (dive == DIVE_COPY && isMorphCopy(row, slot)) {
        row[OBJ_STATE] = ST_INACTIVE;
        row[OBJ_FRAME] = -1;
        return;
    }
    if (row[OBJ_KIND] == KIND_CAPTURED && dive != DIVE_ESCORT) {
        // A captured ship without its boss leaves through the bottom of the screen.
        --dg[DG_DIVERS];
        // This ship goes inactive without passing through updateReturned, which is why the diver
        // count is lowered just before.
        startMove(row, ST_STRAIGHT, row[OBJ_X], m_nScreenHeight, ST_INACTIVE, FRAME_BEAM);
        row[OBJ_DIVE] = DIVE_NONE;
        return;
    }
    if (dg[DG_FINAL_ASSAULT] == 0 || dg[DG_PLAYER_STATE] != PS_CONTROL) {
        startMove(row, ST_HOMING, formationX(slot), formationY(slot), ST_RETURNED, FRAME_UPRIGHT);
        ++row[OBJ_DIVE_STEP];
        // The comparison depends on the order of the DIVE_ constants: a dive numbered above
        // DIVE_ESCORT flies home from where it ended.
        if (dive <= DIVE_ESCORT) {
            // These attacks end low on the screen: they come home from above it.
            row[OBJ_X] = formationX(slot);
            row[OBJ_Y] -= m_nScreenHeight + spriteHeight;
            row[OBJ_AFTER_FRAME] = FRAME_BEAM;
        }
        return;
    }
    row[OBJ_STATE] = ST_ATTACKING;
    // In the final assault nobody returns to the formation, so the enemy stays counted as a diver
    // and attacks again from above. Kind 2 flies one more path first.
    row[OBJ_DIVE_STEP] = STEP_RESTART;
    if (dive == DIVE_KIND2) {
        row[OBJ_PATH] = PATH_KIND2_AGAIN + slotSide(slot);
        row[OBJ_PATH_POS] = -1;
        updateAnim(row);
    }
}

void GameLoop::openBeam(int* row, int slot)
{
    int* dg = data_game;
    const int full = beamHeight();
    row[OBJ_FRAME] = firstFrameOfKind(row[OBJ_KIND]) + FRAME_BEAM;
    // Both tests are needed: the height can still be 0 after the first frame if the share rounds
    // down, and the slot then keeps the countdown and the sound from starting over.
    if (dg[DG_BEAM_HEIGHT] == 0 && dg[DG_BEAM_SLOT] != slot) {
        dg[DG_BEAM_SLOT] = slot;
        row[OBJ_FIRE_DELAY] = kBeamOpenFrames;
        playAudio(SND_BEAM, kPlayOnce);
    }
    // The beam grows by an ever larger share of what is left; the last frame closes the gap.
    --row[OBJ_FIRE_DELAY];
    // The countdown is already lowered, so the shares run from 1/26 of the rest to 1/1. With a
    // full height of 80, the first step adds 80 / 26 = 3. The lower bound of 1 prevents a division
    // by zero.
    dg[DG_BEAM_HEIGHT] += (full - dg[DG_BEAM_HEIGHT]) / max(row[OBJ_FIRE_DELAY], 1);
    if (dg[DG_BEAM_HEIGHT] >= full) {
        dg[DG_BEAM_HEIGHT] = full;
        row[OBJ_DIVE_STEP] = STEP_BEAM_HOLD;
        // Multiplying first keeps the precision of the integer division: a beam time of 30 gives
        // 3000 / 55 = 54.
        row[OBJ_FIRE_DELAY] = stageInfo(SI_BEAM_TIME) * 100 / 55;
    }
}

void GameLoop::holdBeam(int* row, int slot)
{
    int* dg = data_game;
    row[OBJ_FRAME] = firstFrameOfKind(row[OBJ_KIND]) + FRAME_BEAM;
    --row[OBJ_FIRE_DELAY];
    const int beamCentre = row[OBJ_X] + spriteHeight / 2;
    const int halfBeam = beamWidth() / 2;
    const int px = dg[DG_PLAYER_X];
    // Both spans include their ends. With a beam 48 wide, a sprite size of 16 and the boss at 100,
    // the beam covers 84 to 132, so the ship is caught from x 68 to 132.
    const bool touches = px <= beamCentre + halfBeam && px + spriteHeight >= beamCentre - halfBeam;
    // Only a boss has a place above it for the captured ship.
    if (dg[DG_PLAYER_STATE] == PS_CONTROL && touches && slot + PARTNER_SLOT_FIRST < EXTRA_SLOT_FIRST) {
        dg[DG_PLAYER_STATE] = PS_PULLED_UP;
        isPlayerCaptured = true;
        // Stays set until the boss is back in its slot, and holds the captured ship under the boss
        // until then.
        dg[DG_CAPTURED_SLOT] = slot + PARTNER_SLOT_FIRST;
        // A negative value means that a ship has been caught; closeBeam reads it to choose between
        // waiting with the ship and flying on.
        dg[DG_PARTNER_SLOT] = -1;
        dg[DG_STAR_DIR] = -1;
        // The beam and the caught ship have equal sound priority, and a sound still playing
        // refuses one of equal rank. The beam's sound must therefore stop first.
        stopAudio(SND_BEAM);
        playAudio(SND_SHIP_CAUGHT, kPlayOnce);
    }
    const int ps = dg[DG_PLAYER_STATE];
    // While the ship is being pulled up the beam stays open, even past its time. It closes once
    // updatePlayerCaptured reports the ship lost.
    if (ps != PS_PULLED_UP && (row[OBJ_FIRE_DELAY] < 1 || ps == PS_SHIP_LOST || ps == PS_EXPLODING)) {
        row[OBJ_DIVE_STEP] = STEP_BEAM_CLOSE;
        row[OBJ_FIRE_DELAY] = kBeamOpenFrames;
    }
}

void GameLoop::closeBeam(int* row, int slot)
{
    int* dg = data_game;
    row[OBJ_FRAME] = firstFrameOfKind(row[OBJ_KIND]) + FRAME_BEAM;
    --row[OBJ_FIRE_DELAY];
    // Mirrors the opening: a growing share of the remaining height goes each frame, and a divisor
    // of 1 removes the rest.
    dg[DG_BEAM_HEIGHT] -= dg[DG_BEAM_HEIGHT] / max(row[OBJ_FIRE_DELAY], 1);
    if (dg[DG_BEAM_HEIGHT] > 0)
        return;
    dg[DG_BEAM_HEIGHT] = 0;
    dg[DG_BEAM_SLOT] = -1;
    stopAudio(SND_BEAM);
    stopAudio(SND_SHIP_CAUGHT);
    // Set ahead of the two outcomes because both lead back to ST_ATTACKING, where this step calls
    // endAttack.
    row[OBJ_DIVE_STEP] = STEP_END;
    row[OBJ_AFTER_STATE] = ST_ATTACKING;
    if (dg[DG_PARTNER_SLOT] < 0) {
        // The ship was caught: the boss waits, then attacks next with the ship in tow.
        row[OBJ_STATE] = ST_HOLD;
        row[OBJ_HOLD] = kCaptorHold;
        // This dive also keeps updateHold from cutting the wait short during the final assault.
        row[OBJ_DIVE] = DIVE_CAPTOR;
        dg[DG_BANNER] = BANNER_SHIP_CAUGHT;
        dg[DG_BANNER_TIMER] = kCaptorHold;
        dg[DG_STAR_DIR] = 1;
        dg[DG_NEXT_DIVER] = slot + 1;
        return;
    }
    startMove(row, ST_STRAIGHT, row[OBJ_X], m_nScreenHeight, ST_ATTACKING, FRAME_BEAM);
    // Left as a capture dive, the restart from above would aim and open the beam again.
    if (dg[DG_FINAL_ASSAULT])
        row[OBJ_DIVE] = DIVE_ESCORTED;
}

void GameLoop::restartFromAbove(int* row, int slot)
{
    const int dive = row[OBJ_DIVE];
    const bool escorted = dive == DIVE_ESCORTED || dive == DIVE_ESCORT;
    row[OBJ_X] = formationX(slot);
    // Moving up by more than the screen's height puts the enemy above the top edge, from where it
    // moves to its rest position and then takes the step chosen below.
    row[OBJ_Y] -= m_nScreenHeight + kRestartGap;
    row[OBJ_DIVE_STEP] = escorted ? STEP_PATH : STEP_AIM;
    row[OBJ_SHOTS] = 0;
    startMove(row, ST_STRAIGHT_AGAIN, restX(slot), restY(slot), ST_ATTACKING, FRAME_BEAM);
    // Escorts restart silently.
    if (dive != DIVE_ESCORT)
        playAudio(SND_DIVE, kPlayOnce);
}

// Releases one copy each time the timer runs out and returns true on the run-out after the last
// one. The original waits meanwhile, so it sets off after its copies.
bool GameLoop::makeMorphCopy(int* row, int slot)
{
    if (!timerRunOut(row[OBJ_MORPH_TIMER]))
        return false;
    row[OBJ_MORPH_TIMER] = kMorphCopyInterval;
    const int spawned = row[OBJ_SPAWNS];
    if (spawned >= kMorphCopies || spawned < 0) {
        data_game[DG_MORPH_STATE] = MORPH_DONE;
        row[OBJ_DIVE_STEP] = STEP_PATH;
        return true;
    }
    int* copy = object_game[EXTRA_SLOT_FIRST + spawned];
    copy[OBJ_KIND] = row[OBJ_KIND];
    copy[OBJ_FRAME] = row[OBJ_FRAME];
    copy[OBJ_X] = row[OBJ_X];
    copy[OBJ_Y] = row[OBJ_Y];
    copy[OBJ_SPEED] = row[OBJ_SPEED];
    copy[OBJ_STATE] = ST_ATTACKING;
    copy[OBJ_PATH] = -1;
    copy[OBJ_PARENT] = slot;
    copy[OBJ_DIVE] = DIVE_COPY;
    // The copy skips leaving and aiming; its first update chooses the path.
    copy[OBJ_DIVE_STEP] = STEP_PATH;
    // Shots and fire delay stay as the slot's last occupant left them.
    row[OBJ_SPAWNS] = spawned + 1;
    return false;
}

void GameLoop::updateReturned(int* row, int slot)
{
    row[OBJ_X] = formationX(slot);
    row[OBJ_Y] = formationY(slot);
    const int first = firstFrameOfKind(row[OBJ_KIND]);
    const int direction = row[OBJ_FRAME] - first;
    if (direction != FRAME_UPRIGHT) {
        // One direction per frame towards upright; direction 24 turns on to 1. A boss hit while
        // turning has its new kind's frames ahead of it and counts on through the frames before
        // them; only a frame past the kind's range, which could never come round, turns at once.
        const int next = direction + 1;
        // From direction 22 the object shows 23, then 24, then upright, and the code below runs in
        // that third call.
        row[OBJ_FRAME] = first + (next > FRAME_DIRECTIONS ? FRAME_UPRIGHT : next);
        if (row[OBJ_FRAME] != first + FRAME_UPRIGHT)
            return;
    }
    // Balances the count made when this enemy set out, which frees its place for the scheduler.
    --data_game[DG_DIVERS];
    row[OBJ_DIVE] = DIVE_NONE;
    row[OBJ_STATE] = ST_FORMATION;
    const int kind = row[OBJ_KIND];
    if (kind == KIND_BOSS || kind == KIND_BOSS_HIT) {
        // A holding boss is not in ST_FORMATION, so findAttacker cannot choose it until the hold
        // is over.
        row[OBJ_STATE] = ST_HOLD;
        row[OBJ_AFTER_STATE] = ST_FORMATION;
        row[OBJ_HOLD] = stageInfo(SI_RETURN_HOLD);
        row[OBJ_ESCORTS] = 0;
    }
}

void GameLoop::updateHold(int* row, int slot)
{
    // The state to follow tells the two holds apart: a boss back in its slot moves with the
    // formation, while one that has just caught a ship stays where it is.
    if (row[OBJ_AFTER_STATE] == ST_FORMATION) {
        row[OBJ_X] = formationX(slot);
        row[OBJ_Y] = formationY(slot);
        row[OBJ_FRAME] = firstFrameOfKind(row[OBJ_KIND]) + data_game[DG_FORM_ANIM];
        // Back in its slot, the boss lets its captured ship take its own place.
        if (slot + PARTNER_SLOT_FIRST == data_game[DG_CAPTURED_SLOT])
            data_game[DG_CAPTURED_SLOT] = 0;
    }
    --row[OBJ_HOLD];
    // The hold ends below zero, so a value of 2 lasts three calls. The final assault ends it
    // early, except for a boss with a fresh catch.
    if (row[OBJ_HOLD] < 0 || (data_game[DG_FINAL_ASSAULT] != 0 && row[OBJ_DIVE] != DIVE_CAPTOR))
        row[OBJ_STATE] = row[OBJ_AFTER_STATE];
}

void GameLoop::updateCapturedShip(int* row, int slot)
{
    const int bossSlot = slot - PARTNER_SLOT_FIRST;
    // The boss's row is found by subtraction, so a slot outside the partner range has to be turned
    // away before it is used as an index.
    if (bossSlot < 0 || bossSlot >= EXTRA_SLOT_FIRST - PARTNER_SLOT_FIRST) {
        qCDebug(lcVyrnox) << "captured ship in slot" << slot << "has no boss slot";
        return;
    }
    const int* boss = object_game[bossSlot];
    row[OBJ_X] = boss[OBJ_X] + 1;
    row[OBJ_Y] = boss[OBJ_Y] + spriteHeight;
    if (data_game[DG_CAPTURED_SLOT] != 0)
        return;
    // Runs once DG_CAPTURED_SLOT has been cleared by updateHold; the new state then ends these
    // calls for the ship.
    startMove(row, ST_STRAIGHT, formationX(slot), formationY(slot), ST_FORMATION, 0);
    row[OBJ_SPEED] = 3;
    row[OBJ_X] = boss[OBJ_X];
}

// ---- The player's ship in the beam ----

void GameLoop::updatePlayerCaptured()
{
    int* dg = data_game;
    const int bossSlot = dg[DG_BEAM_SLOT];
    const bool bossValid = object_game && bossSlot >= 0 && bossSlot < OBJECT_SLOTS;
    // The boss was shot (destroyed this frame or exploding); a boss that is gone altogether frees
    // the ship as well rather than leave it in the beam.
    if (!bossValid || object_game[bossSlot][OBJ_STATE] < 0) {
        // Negative states count as a destroyed boss here.
        freeShipFromBeam();
        return;
    }
    const int* boss = object_game[bossSlot];
    const int gap = boss[OBJ_X] - dg[DG_PLAYER_X];
    if (gap != 0) {
        // The ship is centred before it spins or rises. A gap of 20 shrinks to 12, then to 4, and
        // is closed in the third call.
        dg[DG_PLAYER_X] = ABS(gap) <= kCaptureSnap ? boss[OBJ_X] : dg[DG_PLAYER_X] + (gap > 0 ? kCaptureSlide : -kCaptureSlide);
        return;
    }
    // Advances two directions a call and stays within 1 to 24: 2 becomes 4, 23 becomes 1 and 24
    // becomes 2.
    dg[DG_PLAYER_SPIN] = (dg[DG_PLAYER_SPIN] + 1) % 24 + 1;
    dg[DG_PLAYER_FRAME] = firstFrameOfKind(dg[DG_PLAYER_BASE]) + dg[DG_PLAYER_SPIN];
    const int underBoss = boss[OBJ_Y] + spriteHeight;
    if (dg[DG_PLAYER_Y] > underBoss)
        dg[DG_PLAYER_Y] -= kCaptureRise;
    if (dg[DG_PLAYER_Y] > underBoss)
        return;
    // Takes back any overshoot of the last rise, so the ship hangs exactly below the boss while it
    // finishes its turn.
    dg[DG_PLAYER_Y] = underBoss;
    dg[DG_PLAYER_BASE] = KIND_CAPTURED;
    dg[DG_FIRE_REQUEST] = 0;
    // Since the spin moves in twos, it comes round to either 1 or 2, and both count as upright.
    // Until then the ship keeps turning in place.
    if (dg[DG_PLAYER_SPIN] > 2)
        return;
    // Upright under the boss: the ship becomes the boss's captured ship and is lost to the player.
    dg[DG_PLAYER_FRAME] = -1;
    // This state lets holdBeam begin to close the beam.
    dg[DG_PLAYER_STATE] = PS_SHIP_LOST;
    dg[DG_PLAYER_TIMER] = kLostShipTimer;
    const int shipSlot = dg[DG_CAPTURED_SLOT];
    if (shipSlot < PARTNER_SLOT_FIRST || shipSlot >= EXTRA_SLOT_FIRST) {
        qCDebug(lcVyrnox) << "captured ship slot" << shipSlot << "out of range";
        return;
    }
    int* ship = object_game[shipSlot];
    // From here updateCapturedShip moves the ship along with its boss.
    ship[OBJ_STATE] = ST_CAPTURED;
    ship[OBJ_X] = dg[DG_PLAYER_X];
    ship[OBJ_Y] = dg[DG_PLAYER_Y];
    ship[OBJ_KIND] = KIND_CAPTURED;
    ship[OBJ_FRAME] = firstFrameOfKind(KIND_CAPTURED);
}

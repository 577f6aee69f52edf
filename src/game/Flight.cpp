// Enemy flights: the entry of row pairs, path following with followers, and the straight-move planner.
#include "game/GameData.h"
#include "game/GameRecord.h"
#include "game/ObjectStates.h"
#include "shell/GameLoop.h"
#include "shell/MathUtils.h"
#include <cstdint>
#include <initializer_list>

namespace {
// A follower flies this many pixels beside its leader's track.
constexpr int kFollowerOffset = 15;
// Launches of a row pair: its two rows of six set-up columns.
constexpr int kPairLaunches = 12;
// The pause after a row pair's launch, cut short once the pair is home.
constexpr int kPairHomePause = 145;

int64_t abs64(int64_t v) { return v < 0 ? -v : v; }
} // namespace

int GameLoop::firstFrameOfKind(int kind)
{
    if (!object_base || kind < 0 || kind >= object_base_len)
        return 0;
    return object_base[kind][OB_FIRST_FRAME];
}

void GameLoop::updateEntry()
{
    int* dg = data_game;
    if (++dg[DG_ENTRY_TIMER] < dg[DG_ENTRY_INTERVAL])
        return;
    // A new row pair waits for the player's ship.
    if (dg[DG_ENTRY_COUNT] == 0 && dg[DG_PLAYER_STATE] != PS_CONTROL)
        return;
    dg[DG_ENTRY_TIMER] = 0;

    const int launchState = dg[DG_STATE] == GS_CHALLENGE_ENTRY ? ST_CHALLENGE_PATH : ST_ENTRY_PATH;
    const int b = dg[DG_ENTRY_ROW];
    const int n = dg[DG_ENTRY_COUNT];
    const int c = n / 2 + SS_SLOTS;
    int* rowB = setupRow(b);
    int* rowB1 = setupRow(b + 1);
    if (!rowB || !rowB1) {
        // No row pair left (a set-up with an odd number of rows): the entry ends.
        dg[DG_NEXT_STATE] = GS_PLAY;
        dg[DG_STATE] = GS_PAUSE;
        dg[DG_STATE_TIMER] = 0;
        return;
    }

    int* first;
    int* second = nullptr;
    if (rowB[SS_SINGLE_FILE]) {
        first = objectAt((n % 2 ? rowB1 : rowB)[c]);
    } else {
        first = objectAt(rowB[c]);
        second = objectAt(rowB1[c]);
    }
    if (first && second && stageType() == STAGE_TYPE_FOLLOWERS && b > 0) {
        // The second flies beside its leader, on the side its set-up row names.
        if (first[OBJ_Y] > 0)
            first[OBJ_Y] -= spriteHeight;
        second[OBJ_FOLLOW] = 1;
        second[OBJ_FOLLOW_SIDE] = second[OBJ_X];
        second[OBJ_BASE_X] = first[OBJ_X];
        second[OBJ_BASE_Y] = first[OBJ_Y];
    }

    if (n == 0) {
        dg[DG_GROUP_KILLS] = 0;
        if (dg[DG_STATE] == GS_ENTRY)
            dg[DG_ENTRY_SHOTS] = 2 * stageInfo(SI_ENTRY_SHOTS);
        int group = 0;
        for (int* row : {rowB, rowB1})
            for (int j = SS_SLOTS; j <= SS_EXTRA_SLOTS + 1; ++j) {
                const int* member = objectAt(row[j]);
                if (member && member[OBJ_KIND] != KIND_NONE)
                    ++group;
            }
        dg[DG_GROUP_LEFT] = group;
    }

    ++dg[DG_ENTRY_COUNT];
    if (!first || first[OBJ_KIND] == KIND_NONE)
        dg[DG_ENTRY_COUNT] = kPairLaunches; // an unused extra ends the pair's launch
    else
        first[OBJ_STATE] = launchState;
    if (second && second[OBJ_KIND] != KIND_NONE) {
        second[OBJ_STATE] = launchState;
        ++dg[DG_ENTRY_COUNT];
    }

    if (dg[DG_ENTRY_COUNT] < kPairLaunches)
        return;
    dg[DG_ENTRY_COUNT] = 0;
    dg[DG_STATE] = GS_PAUSE;
    dg[DG_STATE_TIMER] = kPairHomePause;
    dg[DG_NEXT_STATE] = dg[DG_ENTRY_STATE];
    dg[DG_ENTRY_ROW] += 2;
    if (dg[DG_ENTRY_ROW] >= setupRows()) {
        dg[DG_NEXT_STATE] = GS_PLAY;
        // The ship a boss holds flies in last.
        if (dg[DG_PARTNER_SLOT] < 0 && dg[DG_STAGE_KIND] == STAGE_KIND_NORMAL)
            object_game[PARTNER_SLOT_FIRST + 1][OBJ_STATE] = ST_ENTRY_PATH;
    }
}

int GameLoop::updateAnim(int* row)
{
    const int path = row[OBJ_PATH];
    if (path < 0 || path >= PATH_SLOTS || !data_anim[path])
        return 0;
    const short* steps = data_anim[path];
    const int length = data_anim_len[path];
    if (row[OBJ_PATH_POS] < 0)
        row[OBJ_PATH_POS] = 0;
    if (row[OBJ_PATH_POS] >= length) {
        row[OBJ_PATH_POS] = -1;
        return 0;
    }
    for (int i = 0; i < row[OBJ_SPEED]; ++i) {
        const short* step = steps + row[OBJ_PATH_POS] * ANIM_STEP_VALUES;
        row[OBJ_X] += step[ANIM_DX];
        row[OBJ_Y] += step[ANIM_DY];
        if (++row[OBJ_PATH_POS] >= length) {
            row[OBJ_PATH_POS] = -1;
            return 0;
        }
    }
    row[OBJ_FRAME] = firstFrameOfKind(row[OBJ_KIND]) + steps[row[OBJ_PATH_POS] * ANIM_STEP_VALUES + ANIM_DIR];
    return 1;
}

// A follower moves a base point along its path and flies 15 pixels beside it, square to the heading.
void GameLoop::followLeader(int* row)
{
    const int path = row[OBJ_PATH];
    if (path < 0 || path >= PATH_SLOTS || !data_anim[path] || data_anim_len[path] < 1) {
        row[OBJ_STATE] = ST_ENTRY_ENDED;
        return;
    }
    const short* steps = data_anim[path];
    const int length = data_anim_len[path];
    if (row[OBJ_PATH_POS] < 0)
        row[OBJ_PATH_POS] = 0;
    bool ended = row[OBJ_PATH_POS] >= length;
    for (int i = 0; i < row[OBJ_SPEED] && !ended; ++i) {
        const short* step = steps + row[OBJ_PATH_POS] * ANIM_STEP_VALUES;
        row[OBJ_BASE_X] += step[ANIM_DX];
        row[OBJ_BASE_Y] += step[ANIM_DY];
        ended = ++row[OBJ_PATH_POS] >= length;
    }
    const int step = ended ? length - 1 : row[OBJ_PATH_POS];
    const int d = steps[step * ANIM_STEP_VALUES + ANIM_DIR];
    if (ended) {
        row[OBJ_PATH_POS] = -1;
        row[OBJ_STATE] = ST_ENTRY_ENDED;
    }
    const int r = (d + 17) % 24 + 1;
    const int side = row[OBJ_FOLLOW_SIDE] ? -1 : 1;
    const int* trig = trig_table && r > 0 && r < trig_table_len ? trig_table[r] : nullptr;
    row[OBJ_X] = row[OBJ_BASE_X] + (trig ? side * trig[TRIG_SIN] * kFollowerOffset / 10000 : 0);
    row[OBJ_Y] = row[OBJ_BASE_Y] + (trig ? side * trig[TRIG_COS] * kFollowerOffset / 10000 : 0);
    row[OBJ_FRAME] = firstFrameOfKind(row[OBJ_KIND]) + d;
}

void GameLoop::updateEntryFlight(int* row)
{
    if (row[OBJ_FOLLOW])
        followLeader(row);
    else if (!updateAnim(row))
        row[OBJ_STATE] = ST_ENTRY_ENDED;
}

void GameLoop::updateEntryPathEnd(int slot, int* row)
{
    if (slot < EXTRA_SLOT_FIRST) {
        row[OBJ_STATE] = ST_HOMING;
        row[OBJ_AFTER_STATE] = ST_ARRIVED;
        row[OBJ_AFTER_FRAME] = FRAME_UPRIGHT;
        row[OBJ_TARGET_X] = restX(slot);
        row[OBJ_TARGET_Y] = restY(slot);
        row[OBJ_MOVE_STEPS] = -1;
    } else {
        // Extras never join the formation: they leave along path 4 or its mirror.
        row[OBJ_PATH] = 4 + slot % 2;
        row[OBJ_PATH_POS] = -1;
        row[OBJ_STATE] = ST_EXTRA_LEAVING;
        --row[OBJ_SPEED];
    }
}

// After its leaving path an extra dives off the bottom of the screen through the player's ship.
void GameLoop::updateLeavingFlight(int* row)
{
    if (updateAnim(row))
        return;
    row[OBJ_STATE] = ST_STRAIGHT;
    row[OBJ_TARGET_Y] = m_nScreenHeight;
    row[OBJ_TARGET_X] = aimPointX(row[OBJ_X], row[OBJ_Y]);
    row[OBJ_AFTER_STATE] = ST_INACTIVE;
    row[OBJ_MOVE_STEPS] = -1;
}

void GameLoop::updateChallengeFlight(int* row)
{
    if (updateAnim(row))
        return;
    row[OBJ_STATE] = ST_GONE;
    row[OBJ_FRAME] = -1;
    countDownGroupLeft();
}

void GameLoop::countDownGroupLeft()
{
    int* dg = data_game;
    if (dg[DG_GROUP_LEFT] <= 0)
        return;
    // A game over is never cut short: it would return to the entry or play with no ship for ever.
    if (--dg[DG_GROUP_LEFT] == 0 && !gameOverRunning()) {
        // The whole pair has arrived (or is gone): the next pair, or play, follows shortly.
        dg[DG_STATE] = GS_PAUSE;
        dg[DG_STATE_TIMER] = dg[DG_END_DELAY];
    }
}

int GameLoop::straightMoveHeading(int dx, int dy, int* row)
{
    const int64_t t = abs64(int64_t(dx) * 10000 / dy);
    int a = 1;
    int64_t best = -1;
    for (int r = 1; r < trig_table_len && r <= 24; ++r) {
        const int64_t distance = abs64(trig_table[r][TRIG_TAN] - t);
        if (best < 0 || distance < best) {
            best = distance;
            a = r;
        }
    }
    if (row)
        *row = a;
    int direction = a;
    if (dx > 0)
        direction = (25 - direction) % 24 + 1;
    if (dy > 0)
        direction = ((25 - direction) % 24 + 12) % 24 + 1;
    return direction;
}

void GameLoop::planStraightMove(int* row, int dx, int dy)
{
    int a = 1;
    const int direction = straightMoveHeading(dx, dy, &a);
    row[OBJ_FRAME] = firstFrameOfKind(row[OBJ_KIND]) + direction;
    // About OBJ_SPEED + 1 pixels per frame along the heading.
    const int64_t perStep = int64_t(row[OBJ_SPEED] + 1) * trig_table[a][TRIG_COS];
    const int64_t steps = perStep != 0 ? abs64(int64_t(dy) * 10000 / perStep) : 1;
    row[OBJ_MOVE_STEPS] = static_cast<int>(steps < 1 ? 1 : (steps > INT32_MAX ? INT32_MAX : steps));
    row[OBJ_X_EVERY] = row[OBJ_MOVE_STEPS] / (ABS(dx) + 1) + 1;
    row[OBJ_Y_EVERY] = row[OBJ_MOVE_STEPS] / (ABS(dy) + 1) + 1;
}

void GameLoop::updateStraightMove(int slot)
{
    int* row = objectAt(slot);
    if (!row || !trig_table || trig_table_len < 2)
        return;
    const int state = row[OBJ_STATE];
    if (state == ST_HOMING) {
        // Homing: the slot moves with the formation, so the move is planned anew every frame.
        row[OBJ_TARGET_X] = formationX(slot);
        row[OBJ_TARGET_Y] = formationY(slot);
        row[OBJ_MOVE_STEPS] = -1;
    }
    if (row[OBJ_TARGET_Y] == row[OBJ_Y]) {
        // A level target would give no heading: nudge one pixel the way the object faces.
        const int facing = row[OBJ_FRAME] - firstFrameOfKind(row[OBJ_KIND]);
        row[OBJ_Y] += (facing >= 8 && facing <= 18) ? -1 : 1;
    }
    const int dy = row[OBJ_TARGET_Y] - row[OBJ_Y];
    const int dx = row[OBJ_TARGET_X] - row[OBJ_X];
    if (row[OBJ_MOVE_STEPS] == -1)
        planStraightMove(row, dx, dy);

    const int steps = row[OBJ_MOVE_STEPS];
    if (steps > 0) {
        if (steps % max(1, row[OBJ_X_EVERY]) == 0) {
            const int q = dx / steps;
            row[OBJ_X] += q != 0 ? q : (dx >= 0 ? 1 : -1);
        }
        if (steps % max(1, row[OBJ_Y_EVERY]) == 0) {
            const int q = dy / steps;
            row[OBJ_Y] += q != 0 ? q : (dy >= 0 ? 1 : -1);
        }
    }
    if (--row[OBJ_MOVE_STEPS] > 0)
        return;

    if (row[OBJ_MORPH] >= 0 && state == ST_HOMING) {
        // A transformed enemy home again turns back into its slot's common kind.
        row[OBJ_MORPH] = -1;
        row[OBJ_KIND] = slot < 20 ? KIND_COMMON3 : KIND_COMMON2;
    }
    countDownGroupLeft();
    row[OBJ_STATE] = row[OBJ_AFTER_STATE];
    row[OBJ_X] = row[OBJ_TARGET_X];
    row[OBJ_Y] = row[OBJ_TARGET_Y];
    row[OBJ_FRAME] = firstFrameOfKind(row[OBJ_KIND]) + row[OBJ_AFTER_FRAME];
    // A fixed-target move of an attack carries straight on with its next step in this frame.
    if (state == ST_STRAIGHT_AGAIN && row[OBJ_STATE] != ST_STRAIGHT_AGAIN)
        updateObjectState(slot);
}

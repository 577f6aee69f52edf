// Enemy fire, the enemy bullets and enemies ramming the player's ship.
#include "game/GameRecord.h"
#include "game/ObjectStates.h"
#include "shell/GameLoop.h"
#include "shell/MathUtils.h"

namespace {
// Counts the passes of updateEnemyFire that reach the countdown, not frames; passes skipped by the
// random test make the real gap longer.
constexpr int kFireInterval = 8;

// Clamps instead of wrapping, so 40000 becomes 32767. A wrapped y could turn negative, which marks
// a bullet row as free.
short toShort(int v) { return static_cast<short>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }
int sign(int v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }
}

// Compares row pointers, so it relies on `enemy` pointing into object_game, as updateObjects sets
// it.
int GameLoop::enemySlot() const
{
    for (int slot = 0; object_game && slot < OBJECT_SLOTS; ++slot)
        if (object_game[slot] == enemy)
            return slot;
    return -1;
}

void GameLoop::hitShip(bool ownShip)
{
    if (ownShip) {
        data_game[DG_PLAYER_STATE] = PS_HIT;
        return;
    }
    const int partner = data_game[DG_PARTNER_SLOT];
    if (partner >= 1 && partner < OBJECT_SLOTS)
        object_game[partner][OBJ_STATE] = ST_DESTROYED;
}

void GameLoop::checkRamming()
{
    const int* dg = data_game;
    if (!enemy || dg[DG_PLAYER_STATE] != PS_CONTROL)
        return;
    const int s = spriteHeight;
    const int px = dg[DG_PLAYER_X], py = dg[DG_PLAYER_Y];
    const int x = enemy[OBJ_X], y = enemy[OBJ_Y];
    // Boxes with small margins. With spriteHeight 16 and the ship at y 200, an enemy hits from y
    // 192 to 210.
    if (y + s - 2 < py + 6 || y + 2 >= py + s - 3 || x + s - 2 < px + 2 || x + 2 >= px + dg[DG_PLAYER_WIDTH] - 2)
        return;
    // An enemy starting a sprite width or more right of the player's x strikes the partner ship
    // instead.
    hitShip(x < px + s);
    const int slot = enemySlot();
    if (slot >= 0)
        playKillSound(slot);
    // A boss on its first hit survives the crash and flies on.
    if (enemy[OBJ_KIND] == KIND_BOSS) {
        enemy[OBJ_KIND] = KIND_BOSS_HIT;
        return;
    }
    // Must come before the state is overwritten, or the state the enemy was shot down in is lost.
    enemy[OBJ_AFTER_STATE] = enemy[OBJ_STATE];
    enemy[OBJ_STATE] = ST_DESTROYED;
}

void GameLoop::updateEnemyFire()
{
    const int* dg = data_game;
    if (!enemy)
        return;
    const int state = enemy[OBJ_STATE];
    const bool entering = (state == ST_ENTRY_PATH || state == ST_ENTRY_ENDED) && dg[DG_ENTRY_SHOTS] > 0;
    const bool attacking =
        enemy[OBJ_CAN_FIRE] > 0 && enemy[OBJ_Y] < dg[DG_FIRE_LIMIT_Y] && enemy[OBJ_SHOTS] < dg[DG_SHOTS_PER_DIVE];
    if (!entering && !attacking)
        return;
    if (dg[DG_BOSS_KILL_PAUSE] > 0 || getRand(0, 4) == 0)
        return;
    // The delay is counted down before DG_FIRE_STOP is tested, so it keeps running during a stop
    // and the enemy may fire as soon as the stop ends.
    if (--enemy[OBJ_FIRE_DELAY] > 0 || dg[DG_FIRE_STOP])
        return;
    fireBullet(enemy);
}

void GameLoop::fireBullet(int* row)
{
    int* dg = data_game;
    short* bullet = nullptr;
    for (int i = 0; object_bullet && i < BULLET_ROWS && !bullet; ++i)
        if (object_bullet[i][BUL_Y] < 0)
            bullet = object_bullet[i];
    if (bullet) {
        const int x = row[OBJ_X], y = row[OBJ_Y];
        // Frames until the bullet reaches the bottom. From y 80 on a 320-pixel screen at speed 4
        // that is 60; a target 20 pixels aside then gives a sideways move on every third step. The
        // max calls prevent division by zero.
        const int steps = (m_nScreenHeight - y) / max(enemyBulletSpeed, 1);
        const int target = aimPointX(x, y);
        bullet[BUL_X] = toShort(x + spriteHeight / 2);
        bullet[BUL_Y] = toShort(y + spriteHeight);
        bullet[BUL_STEPS] = toShort(steps);
        bullet[BUL_TARGET_X] = toShort(target);
        bullet[BUL_X_EVERY] = toShort(max(steps / max(ABS(target - x), 1), 1));
        --dg[DG_ENTRY_SHOTS];
    }
    // A shot with no free bullet row is still a shot: the enemy waits as if it had fired.
    ++row[OBJ_SHOTS];
    row[OBJ_FIRE_DELAY] = kFireInterval;
    ++dg[DG_LAST_SHOTS];
}

void GameLoop::updateEnemyBullets()
{
    const int* dg = data_game;
    if (!object_bullet)
        return;
    const int speed = enemyBulletSpeed;
    const int s = spriteHeight;
    const int px = dg[DG_PLAYER_X], py = dg[DG_PLAYER_Y];
    for (int i = 0; i < BULLET_ROWS; ++i) {
        short* b = object_bullet[i];
        if (b[BUL_Y] < 0)
            continue;
        // Out of steps: a negative y hands the row back to fireBullet.
        if (b[BUL_STEPS] <= 0) {
            b[BUL_Y] = -1;
            continue;
        }
        const int x = b[BUL_X], y = b[BUL_Y];
        // Adding the speed looks one move ahead, so a fast bullet can't jump over the upper edge
        // of the ship.
        if (dg[DG_PLAYER_STATE] == PS_CONTROL && y + speed >= py + 6 && y <= py + s - 3 && x >= px + 2 &&
            x + 3 <= px + dg[DG_PLAYER_WIDTH] - 2) {
            hitShip(x < px + s - 1);
            b[BUL_Y] = -1;
            continue;
        }
        const int steps = b[BUL_STEPS];
        if (steps % max(b[BUL_X_EVERY], 1) == 0) {
            // The sideways move is worked out anew from the distance left, at least one pixel and
            // at most `speed`, and is 0 once the target x is reached. steps is at least 1 here, so
            // the division is valid.
            const int towards = b[BUL_TARGET_X] - x;
            const int q = towards / steps;
            if (ABS(q) > speed)
                b[BUL_X] = toShort(x + sign(towards) * speed);
            else
                b[BUL_X] = toShort(x + (q != 0 ? q : sign(towards)));
        }
        b[BUL_Y] = toShort(y + speed);
        b[BUL_STEPS] = toShort(steps - 1);
    }
}

// The player's ship: movement, the player states, and the freed ship that docks to make a double ship.
#include "audio/SoundIds.h"
#include "game/GameData.h"
#include "game/GameRecord.h"
#include "game/ObjectStates.h"
#include "shell/GameLoop.h"
#include "shell/MathUtils.h"

namespace {
constexpr int kRespawnSpinFrames = 42;
constexpr int kLongestWait = 145;
// A lost ship's pause, and the "ready" message shown as long; the game over's pause, likewise.
constexpr int kShipLostFrames = 54;
constexpr int kGameOverPause = 54;
// The pause, without new attacks, once a freed ship has docked.
constexpr int kDockedPause = 54;
constexpr int kDockStep = 3;

// One step of at most `step` pixels towards target, landing on it once within reach.
int stepToward(int value, int target, int step)
{
    if (ABS(target - value) <= step)
        return target;
    return value + (target > value ? step : -step);
}
} // namespace

void GameLoop::updatePlayer()
{
    switch (data_game[DG_PLAYER_STATE]) {
    case PS_CONTROL:
        movePlayer();
        break;
    case PS_RESET:
        resetPlayerShip();
        break;
    case PS_RISING:
        updatePlayerRising();
        break;
    case PS_HIT:
        hitPlayer();
        break;
    case PS_EXPLODING:
        updatePlayerExplosion();
        break;
    case PS_WAITING:
        updatePlayerWaiting();
        break;
    case PS_SHIP_LOST:
        updateShipLost();
        break;
    case PS_PULLED_UP:
        updatePlayerCaptured();
        break;
    case PS_SWITCH:
    case PS_RETURN:
    case PS_LEAVE:
    case PS_READY:
        updatePlayerSwitch();
        break;
    default:
        // Docking is driven by the freed ship in the object loop; a new game's ship is not yet shown.
        break;
    }
}

void GameLoop::movePlayer()
{
    int* dg = data_game;
    const bool keyLeft = (m_iKeys & inpGetActionValue(0x8010, 0x8004)) != 0;
    const bool keyRight = (m_iKeys & inpGetActionValue(0x10040, 0x10100)) != 0;
    // Left and right held together both apply.
    if (keyLeft || leftScroll || leftTouchScroll) {
        dg[DG_PLAYER_X] -= dg[DG_PLAYER_SPEED];
        if (dg[DG_PLAYER_X] < 1)
            dg[DG_PLAYER_X] = 1;
    }
    if (keyRight || rightScroll || rightTouchScroll)
        dg[DG_PLAYER_X] += dg[DG_PLAYER_SPEED];
    const int rightmost = m_nScreenWidth - dg[DG_PLAYER_WIDTH] - 1;
    if (dg[DG_PLAYER_X] > rightmost)
        dg[DG_PLAYER_X] = rightmost;
    // The slider follows key movement so that touch steering does not pull the ship back.
    if (keyLeft || keyRight)
        gameScrollX = dg[DG_PLAYER_X] + dg[DG_PLAYER_SPEED];
}

void GameLoop::resetPlayerShip()
{
    int* dg = data_game;
    dg[DG_PLAYER_STATE] = PS_CONTROL;
    dg[DG_PLAYER_BASE] = KIND_SHIP;
    dg[DG_PLAYER_SPIN] = 0;
    dg[DG_PLAYER_SPEED] = 6;
    dg[DG_PLAYER_FRAME] = firstFrameOfKind(KIND_SHIP);
    dg[DG_ATTACK_TURN] = ATTACK_TURN_FIRST;
    dg[DG_ATTACK_HOLD] = 0;
    dg[DG_STAR_DIR] = 1;
    isPlayerCaptured = false;
}

// Spins while the respawn delay runs, then comes down upright into the ship row.
void GameLoop::updatePlayerRising()
{
    int* dg = data_game;
    const int upright = firstFrameOfKind(KIND_SHIP);
    if (!timerRunOut(dg[DG_RESPAWN_DELAY])) {
        dg[DG_PLAYER_SPIN] = (dg[DG_PLAYER_SPIN] + 1) % 24 + 1;
        dg[DG_PLAYER_FRAME] = upright + dg[DG_PLAYER_SPIN];
        return;
    }
    dg[DG_PLAYER_FRAME] = upright;
    dg[DG_PLAYER_Y] += 3;
    if (dg[DG_PLAYER_Y] >= dg[DG_PLAYER_ROW_Y]) {
        dg[DG_PLAYER_Y] = dg[DG_PLAYER_ROW_Y];
        dg[DG_PLAYER_STATE] = PS_RESET;
    }
}

void GameLoop::hitPlayer()
{
    int* dg = data_game;
    int* partner = dg[DG_PARTNER_SLOT] >= 1 ? objectAt(dg[DG_PARTNER_SLOT]) : nullptr;
    if (partner) {
        // A double ship loses one half: the partner explodes where the hit was, the player flies on.
        const int x = partner[OBJ_X], y = partner[OBJ_Y];
        partner[OBJ_X] = dg[DG_PLAYER_X];
        partner[OBJ_Y] = dg[DG_PLAYER_Y];
        dg[DG_PLAYER_X] = x;
        dg[DG_PLAYER_Y] = y;
        partner[OBJ_STATE] = ST_DESTROYED;
        dg[DG_PLAYER_STATE] = PS_CONTROL;
        if (dg[DG_PLAYER_Y] < dg[DG_PLAYER_ROW_Y]) {
            dg[DG_PLAYER_STATE] = PS_RISING;
            dg[DG_RESPAWN_DELAY] = kRespawnSpinFrames;
        }
        return;
    }
    playAudio(SND_PLAYER_DESTROYED, kPlayOnce);
    dg[DG_PLAYER_STATE] = PS_EXPLODING;
    dg[DG_PLAYER_BASE] = SHIP_EXPLOSION_FIRST;
    dg[DG_PLAYER_FRAME] = SHIP_EXPLOSION_FIRST;
    // The explosion is larger than the ship.
    dg[DG_PLAYER_X] -= spriteHeight / 2;
    dg[DG_PLAYER_Y] -= spriteHeight / 2;
    dg[DG_EXPLODE_TICK] = SHIP_EXPLOSION_TICKS;
    dg[DG_STAR_DIR] = 0;
}

void GameLoop::updatePlayerExplosion()
{
    int* dg = data_game;
    if (!timerRunOut(dg[DG_EXPLODE_TICK]))
        return;
    dg[DG_EXPLODE_TICK] = SHIP_EXPLOSION_TICKS;
    if (++dg[DG_PLAYER_FRAME] > SHIP_EXPLOSION_LAST) {
        dg[DG_PLAYER_STATE] = PS_WAITING;
        dg[DG_PLAYER_FRAME] = -1;
        dg[DG_EXPLODE_TICK] = 0;
    }
}

bool GameLoop::playersWillSwitch() const
{
    return gamePlayers > 1 && !isPlayerCaptured && data_game_Player1 && data_game_Player2 &&
           data_game_Player1[DG_LIVES] >= 0 && data_game_Player2[DG_LIVES] >= 0;
}

// After the explosion the game waits until no enemy attacks (or 146 frames at most).
void GameLoop::updatePlayerWaiting()
{
    int* dg = data_game;
    const bool over = dg[DG_DIVERS] < 1 || dg[DG_EXPLODE_TICK] > kLongestWait;
    ++dg[DG_EXPLODE_TICK];
    if (!over)
        return;
    int* freed = dg[DG_PARTNER_SLOT] > 0 ? objectAt(dg[DG_PARTNER_SLOT]) : nullptr;
    if (freed) {
        // A freed ship on its way becomes the player's next ship; no ship is lost.
        dg[DG_PLAYER_X] = freed[OBJ_X];
        dg[DG_PLAYER_Y] = freed[OBJ_Y];
        dg[DG_PLAYER_BASE] = KIND_SHIP;
        dg[DG_PLAYER_SPIN] = 0;
        dg[DG_PLAYER_FRAME] = firstFrameOfKind(KIND_SHIP);
        dg[DG_PARTNER_SLOT] = 0;
        freed[OBJ_STATE] = ST_INACTIVE;
        dg[DG_PLAYER_STATE] = PS_RISING;
        dg[DG_RESPAWN_DELAY] = kRespawnSpinFrames;
        return;
    }
    dg[DG_PLAYER_STATE] = PS_SHIP_LOST;
    dg[DG_PLAYER_TIMER] = kShipLostFrames;
    if (dg[DG_LIVES] >= 1 && !isPlayerCaptured && !playersWillSwitch()) {
        dg[DG_BANNER] = BANNER_READY;
        dg[DG_BANNER_TIMER] = kShipLostFrames;
    }
}

void GameLoop::updateShipLost()
{
    int* dg = data_game;
    const int* beamBoss = dg[DG_BEAM_SLOT] >= 0 ? objectAt(dg[DG_BEAM_SLOT]) : nullptr;
    if (dg[DG_PLAYER_Y] != dg[DG_PLAYER_ROW_Y] && beamBoss &&
        (beamBoss[OBJ_STATE] == ST_DESTROYED || beamBoss[OBJ_STATE] == ST_EXPLODING)) {
        escapeFromBeam();
        return;
    }
    if (!timerRunOut(dg[DG_PLAYER_TIMER]))
        return;
    --dg[DG_LIVES];
    int* saved = currentPlayer == 2 ? data_game_Player2 : data_game_Player1;
    if (saved)
        saved[DG_LIVES] = dg[DG_LIVES];
    if (dg[DG_LIVES] < 0) {
        dg[DG_STATE] = GS_GAME_OVER_PAUSE;
        dg[DG_STATE_TIMER] = kGameOverPause;
        dg[DG_BANNER_TIMER] = kGameOverPause;
        dg[DG_BANNER] = BANNER_GAME_OVER;
        dg[DG_PLAYER_STATE] = PS_DOCKING;
        checkHighScore();
        dg[DG_LEVEL] = 0;
        return;
    }
    dg[DG_PLAYER_X] = dg[DG_PLAYER_HOME_X];
    gameScrollX = dg[DG_PLAYER_X] + spriteHeight / 2;
    dg[DG_PLAYER_Y] = dg[DG_PLAYER_ROW_Y];
    if (playersWillSwitch()) {
        dg[DG_PLAYER_STATE] = PS_LEAVE;
        enemiesExitYoffset = 0;
        ignoreMovementX = ignoreMovementY = false;
        ignoreStartX = true;
        dg[DG_PLAYER_TIMER] = 162;
    } else {
        resetPlayerShip();
    }
}

// The boss of the beam was shot: the ship is free and falls back into its row, and no new
// attack starts until it is back under control.
void GameLoop::freeShipFromBeam()
{
    int* dg = data_game;
    dg[DG_PLAYER_BASE] = KIND_SHIP;
    dg[DG_PLAYER_FRAME] = firstFrameOfKind(KIND_SHIP);
    dg[DG_PLAYER_STATE] = PS_RISING;
    dg[DG_RESPAWN_DELAY] = 0;
    dg[DG_PLAYER_SPIN] = 0;
    dg[DG_PARTNER_SLOT] = 0;
    dg[DG_ATTACK_HOLD] = 1;
    dg[DG_BEAM_SLOT] = -1;
    stopAudio(SND_SHIP_CAUGHT);
}

// The same once the ship has already turned into the captured ship hanging under its boss.
void GameLoop::escapeFromBeam()
{
    if (int* captured = data_game[DG_CAPTURED_SLOT] > 0 ? objectAt(data_game[DG_CAPTURED_SLOT]) : nullptr)
        captured[OBJ_STATE] = ST_INACTIVE;
    freeShipFromBeam();
}

bool GameLoop::releasesCapturedShip(int slot) const
{
    const int* boss = objectAt(slot);
    const int* ship = objectAt(slot + PARTNER_SLOT_FIRST);
    return boss && slot < 4 && boss[OBJ_KIND] == KIND_BOSS_HIT && ship && ship[OBJ_STATE] > 0;
}

void GameLoop::releaseCapturedShip(int bossSlot)
{
    int* dg = data_game;
    int* ship = objectAt(bossSlot + PARTNER_SLOT_FIRST);
    if (bossSlot < 0 || bossSlot > 3 || !ship)
        return;
    playAudio(SND_SHIP_RELEASED, kPlayOnce);
    ship[OBJ_KIND] = KIND_SHIP;
    ship[OBJ_STATE] = ST_RELEASED;
    ship[OBJ_FRAME] = firstFrameOfKind(KIND_SHIP);
    dg[DG_DOCK_TIMEOUT] = 0;
    dg[DG_DOCK_DELAY] = 21;
    dg[DG_PARTNER_SLOT] = bossSlot + PARTNER_SLOT_FIRST;
    --dg[DG_DIVERS];
    dg[DG_ATTACK_HOLD] = 1;
}

bool GameLoop::updatePartner(int slot)
{
    int* ship = object_game[slot];
    switch (ship[OBJ_STATE]) {
    case ST_RELEASED:
        updateDocking(ship);
        return true;
    case ST_FORMATION:
        ship[OBJ_X] = data_game[DG_PLAYER_X] + spriteHeight - 1;
        return true;
    case ST_DESTROYED: {
        int* dg = data_game;
        dg[DG_PARTNER_SLOT] = 0;
        dg[DG_PLAYER_WIDTH] = spriteHeight - 1;
        playAudio(SND_PLAYER_DESTROYED, kPlayOnce);
        ship[OBJ_STATE] = ST_EXPLODING;
        ship[OBJ_FRAME] = SHIP_EXPLOSION_FIRST;
        ship[OBJ_X] -= spriteHeight / 2;
        ship[OBJ_Y] -= spriteHeight / 2;
        ship[OBJ_PATH_POS] = SHIP_EXPLOSION_TICKS; // the explosion's frame timer
        return true;
    }
    default:
        return false;
    }
}

// A freed ship spins until the attackers are back (or it has waited 146 frames), then both ships
// line up beside the player's home and the freed one comes down beside the player's.
void GameLoop::updateDocking(int* ship)
{
    int* dg = data_game;
    const int upright = firstFrameOfKind(KIND_SHIP);
    const int c = (spriteHeight - 1) / 2;
    const int playerDockX = dg[DG_PLAYER_HOME_X] - c - (spriteHeight - 1) % 2;
    const int shipDockX = dg[DG_PLAYER_HOME_X] + c;

    const bool delayOver = timerRunOut(dg[DG_DOCK_DELAY]);
    const bool waitedTooLong = dg[DG_DOCK_TIMEOUT]++ > kLongestWait;
    const bool nearlyUpright = ship[OBJ_FRAME] < upright + 3;
    // After the game over there is no ship to dock with (its player state -4 is not docking): the
    // freed ship spins on until the game ends and neither pauses the game over nor becomes a ship.
    if (gameOverRunning() ||
        (!waitedTooLong && !(delayOver && dg[DG_DIVERS] < 1 && dg[DG_PLAYER_STATE] <= 0 && nearlyUpright))) {
        ship[OBJ_FRAME] = (ship[OBJ_FRAME] - upright + 1) % 24 + upright + 1;
        return;
    }
    dg[DG_DIVERS] = 0;
    ship[OBJ_FRAME] = upright;
    if (dg[DG_PLAYER_STATE] == PS_CONTROL)
        dg[DG_PLAYER_STATE] = PS_DOCKING;

    if (dg[DG_PLAYER_X] != playerDockX || ship[OBJ_X] != shipDockX) {
        dg[DG_PLAYER_X] = stepToward(dg[DG_PLAYER_X], playerDockX, kDockStep);
        if (dg[DG_PLAYER_X] == playerDockX)
            gameScrollX = dg[DG_PLAYER_X] + spriteHeight / 2;
        ship[OBJ_X] = stepToward(ship[OBJ_X], shipDockX, kDockStep);
        return;
    }
    ship[OBJ_Y] += kDockStep;
    if (dg[DG_PLAYER_ROW_Y] - ship[OBJ_Y] > kDockStep)
        return;

    if (dg[DG_PLAYER_STATE] == PS_DOCKING) {
        ship[OBJ_Y] = dg[DG_PLAYER_ROW_Y];
        ship[OBJ_STATE] = ST_FORMATION;
        dg[DG_PLAYER_STATE] = PS_CONTROL;
        dg[DG_PLAYER_WIDTH] *= 2;
        // A pause already running keeps the state it returns to.
        if (dg[DG_STATE] != GS_PAUSE)
            dg[DG_NEXT_STATE] = dg[DG_STATE];
        dg[DG_STATE] = GS_PAUSE;
        dg[DG_STATE_TIMER] = kDockedPause;
    } else {
        // The player had no ship: the freed one becomes it.
        dg[DG_PLAYER_STATE] = PS_RESET;
        dg[DG_PARTNER_SLOT] = 0;
        dg[DG_PLAYER_X] = ship[OBJ_X];
        dg[DG_PLAYER_Y] = dg[DG_PLAYER_ROW_Y];
        ship[OBJ_STATE] = ST_INACTIVE;
        ship[OBJ_FRAME] = -1;
    }
    stopAudio(SND_SHIP_RELEASED);
    dg[DG_ATTACK_HOLD] = 0;
}

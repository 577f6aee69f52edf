// One game tick: input, the game state step, then the play block with the end-of-frame checks.
#include "audio/SoundIds.h"
#include "game/GameData.h"
#include "game/GameRecord.h"
#include "shell/GameLoop.h"
#include "shell/MathUtils.h"
#include <initializer_list>

void GameLoop::UpdateLevelAndObjects()
{
    if (!data_game || data_game[DG_STATE] == GS_NOT_READY)
        return;
    updateFireInput();
    updateSoundOptionAction();
    if (wasActionPressed(0x1000, 0x1000))
        openIngameMenu();
    // Kept to 31 bits; counted unsigned so that the wrap is defined.
    data_game[DG_FRAME] = static_cast<int>((static_cast<unsigned>(data_game[DG_FRAME]) + 1u) & 0x7FFFFFFFu);
    if (data_game[DG_BANNER_TIMER] >= 0)
        --data_game[DG_BANNER_TIMER];
    updateGameState();
    if (data_game[DG_STATE] < 0)
        updatePlayBlock();
}

// A held fire button fires once per touch: the guard is re-armed only by a release; a gesture
// fire (shootScroll) always fires.
void GameLoop::updateFireInput()
{
    const bool fire = (m_iKeysPressed & inpGetActionValue(0x4020, 0x4020)) != 0 || shootScroll || shootTouchScroll;
    if (fire && data_game[DG_STATE] < 0 && (stylusReleasedGuard || shootScroll)) {
        data_game[DG_FIRE_REQUEST] = 1;
        stylusReleasedGuard = false;
    }
}

// The pause key opens the in-game menu; the rest of this frame's update still runs.
void GameLoop::openIngameMenu()
{
    for (int id : {SND_DIVE, SND_SHIP_CAUGHT, SND_SHIP_CAPTURED_MESSAGE, SND_SHIP_RELEASED,
                   SND_CAPTURED_SHIP_DESTROYED, SND_CHALLENGE_RESULT, SND_CHALLENGE_PERFECT, SND_GAME_START, SND_BEAM,
                   SND_PLAYER_DESTROYED})
        stopAudio(id);
    isIngameMenu = true;
    menuSet(MENU_INGAME);
}

void GameLoop::updatePlayBlock()
{
    int* dg = data_game;
    if (dg[DG_BOSS_KILL_PAUSE] > 0)
        --dg[DG_BOSS_KILL_PAUSE];
    updatePlayer();
    updatePlayerShots();
    dg[DG_FIRE_REQUEST] = 0;
    updateFormationMotion();
    dg[DG_REMAINING] = FORMATION_SLOTS;
    enemiesAlive = 0;
    if (object_game)
        updateObjects();
    updateEnemyBullets();
    checkStageEnd();
}

void GameLoop::checkStageEnd()
{
    int* dg = data_game;
    if (dg[DG_REMAINING] < stageInfo(SI_ASSAULT_LIMIT) && dg[DG_ATTACK_HOLD] == 0) {
        if (dg[DG_REMAINING] <= 0 && dg[DG_STATE] == GS_PLAY && dg[DG_DIVERS] <= 0) {
            dg[DG_STATE] = GS_PAUSE;
            dg[DG_STATE_TIMER] = 36;
            dg[DG_NEXT_STATE] = GS_NEXT_STAGE;
            if (stageType() == STAGE_TYPE_CHALLENGE) {
                dg[DG_NEXT_STATE] = GS_CHALLENGE_RESULT;
                dg[DG_RESULT_STEP] = -1;
            }
        }
        dg[DG_FINAL_ASSAULT] = 1;
        // The last enemy stops firing once it has fired 256 shots.
        if (dg[DG_REMAINING] == 1 && dg[DG_LAST_SHOTS] > 255)
            dg[DG_FIRE_STOP] = 1;
        if (dg[DG_REMAINING] != 1)
            dg[DG_LAST_SHOTS] = 0;
    } else {
        checkChallengeGroupBonus();
        const int band = max(0, min(3, (dg[DG_REMAINING] - 1) / 10));
        dg[DG_SHOTS_PER_DIVE] = stageInfo(SI_DIVE_SHOTS + band);
        dg[DG_FINAL_ASSAULT] = 0;
    }
}

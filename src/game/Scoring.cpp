// Destroyed objects, their points and pop-ups, the challenging result, extra ships and the high score.
#include "audio/SoundIds.h"
#include "game/GameData.h"
#include "game/GameRecord.h"
#include "game/ObjectStates.h"
#include "shell/GameLoop.h"
#include "shell/MathUtils.h"

namespace {
// Turns destroyed objects into points, pop-ups and explosions, and pays the bonuses that follow
// from them. A shot leaves its target in ST_DESTROYED with the earlier state in OBJ_AFTER_STATE;
// updateDestroyedObject scores it once, moves it to ST_EXPLODING and on later calls plays the
// explosion until the slot is given up. Kills on a challenge path also feed DG_GROUP_KILLS and
// DG_BONUS_HITS, from which the group bonus and the stage result are paid. checkExtraShip compares
// DG_SCORE with the DG_SCORE_BEFORE saved when scoring, so it belongs after the points have been
// added.
constexpr int kPopupFrames = 36;
constexpr int kBossKillPause = 76;
constexpr int kEscortBonus = 800;
constexpr int kTrioBonus = 1000;
constexpr int kResultFrames = 145;
constexpr int kResultBanner = 180;
constexpr int kResultLineFrames = 36;
constexpr int kResultBonusStep = 3;
constexpr int kChallengeEnemies = 40;
constexpr int kPerfectBonus = 10000;
constexpr int kFirstExtraShip = 20000;
constexpr int kExtraShipEvery = 70000;
// Explosion frames of the enemies: 26..30, from 28 on drawn larger.
constexpr int kExplosionFirst = 26;
constexpr int kExplosionLarge = 28;
constexpr int kExplosionLast = 30;

// Pop-up frames of the game effects sprite.
enum { POPUP_BOSS = 37, POPUP_1000 = 40, POPUP_1500 = 41, POPUP_2000 = 42, POPUP_3000 = 43 };

// The pop-up showing a challenging group's bonus (in hundreds); 0 when there is none.
int groupBonusPopup(int hundreds)
{
    switch (hundreds) {
    case 10: return POPUP_1000;
    case 15: return POPUP_1500;
    case 20: return POPUP_2000;
    case 30: return POPUP_3000;
    default: return 0;
    }
}
}

// ---- Kill sounds ----

void GameLoop::playKillSound(int slot)
{
    if (!object_game || slot < 0 || slot >= OBJECT_SLOTS)
        return;
    // shotHits calls this before it changes the kind, so KIND_BOSS stands for the first hit and
    // KIND_BOSS_HIT for the second. More than sound happens here: that second hit can release the
    // captured ship.
    switch (object_game[slot][OBJ_KIND]) {
    case KIND_BOSS:
    case KIND_MORPHED + 2: playAudio(SND_BOSS_HIT, kPlayOnce); break;
    case KIND_BOSS_HIT:
        // A boss with its captured ship in flight frees it; the release has its own sound.
        if (releasesCapturedShip(slot))
            releaseCapturedShip(slot);
        else
            playAudio(SND_BOSS_DESTROYED, kPlayOnce);
        break;
    case KIND_COMMON2: playAudio(SND_KIND2_DESTROYED, kPlayOnce); break;
    case KIND_COMMON3:
    case KIND_CHALLENGER_A:
    case KIND_CHALLENGER_B:
    case KIND_MORPHED + 1:
    case KIND_CHALLENGER_C: playAudio(SND_COMMON_DESTROYED, kPlayOnce); break;
    case KIND_CAPTURED: playAudio(SND_CAPTURED_SHIP_DESTROYED, kPlayOnce); break;
    case KIND_MORPHED: playAudio(SND_BOSS_DESTROYED, kPlayOnce); break;
    default: break; // ships make no sound of their own
    }
}

// ---- Destroyed objects ----

void GameLoop::updateDestroyedObject(int slot)
{
    if (!object_game || slot < 0 || slot >= OBJECT_SLOTS)
        return;
    int* row = object_game[slot];
    // One call does one step: an object scored now starts its explosion timing on the next call.
    if (row[OBJ_STATE] == ST_DESTROYED)
        scoreDestroyedObject(row, slot);
    else if (row[OBJ_STATE] == ST_EXPLODING)
        updateExplosion(row, slot);
}

// Expects OBJ_STATE to be ST_DESTROYED and OBJ_AFTER_STATE to hold the state at the moment of the
// hit. It ends by setting ST_EXPLODING, which keeps the same kill from being scored twice.
void GameLoop::scoreDestroyedObject(int* row, int slot)
{
    int* dg = data_game;
    const int kind = row[OBJ_KIND];
    const int stateWhenHit = row[OBJ_AFTER_STATE];
    // Every state other than ST_FORMATION and ST_HOLD pays the higher-risk column, the challenge
    // path included.
    const bool attacking = stateWhenHit != ST_FORMATION && stateWhenHit != ST_HOLD;
    dg[DG_SCORE_BEFORE] = dg[DG_SCORE];
    dg[DG_SCORE] += objectBaseValue(kind, attacking ? OB_POINTS_ATTACK : OB_POINTS_FORMATION);
    if (kind == KIND_BOSS_HIT) {
        if (attacking) {
            // Example: an attacking boss with two escorts adds 1600 points and shows frame 39;
            // without escorts it adds nothing here and shows frame 37.
            dg[DG_SCORE] += kEscortBonus * row[OBJ_ESCORTS];
            addScorePopup(POPUP_BOSS + row[OBJ_ESCORTS], row[OBJ_X], row[OBJ_Y]);
        }
        dg[DG_BOSS_KILL_PAUSE] = kBossKillPause;
    }
    if (kind == KIND_CAPTURED) {
        dg[DG_PARTNER_SLOT] = 0;
        if (attacking)
            addScorePopup(POPUP_1000, row[OBJ_X], row[OBJ_Y]);
    } else if (stateWhenHit == ST_CHALLENGE_PATH) {
        // DG_BONUS_HITS runs on for the stage result, while DG_GROUP_KILLS starts again after each
        // paid group. The slot is kept so that the group's pop-up can appear where its last enemy
        // was.
        ++dg[DG_BONUS_HITS];
        ++dg[DG_GROUP_KILLS];
        dg[DG_GROUP_LAST_SLOT] = slot;
    } else {
        // Losing the boss that holds the beam ends the beam, but while the player's ship is being
        // pulled up the slot is left as it is.
        if (slot == dg[DG_BEAM_SLOT] && dg[DG_PLAYER_STATE] != PS_PULLED_UP) {
            dg[DG_BEAM_SLOT] = -1;
            stopAudio(SND_BEAM);
        }
        const bool trioMember = row[OBJ_MORPH] >= 0 || isMorphCopy(row, slot);
        // The short circuit matters: only members of the trio raise the counter. The third kill
        // pays 1000, 2000 or 3000 points for types 0, 1 and 2.
        if (trioMember && ++dg[DG_BONUS_HITS] > 2) {
            // The last of a transformed enemy and its two copies.
            static const int kTrioPopups[3] = {POPUP_1000, POPUP_2000, POPUP_3000};
            const int type = kind - KIND_MORPHED;
            if (type >= 0 && type < 3) {
                dg[DG_SCORE] += (type + 1) * kTrioBonus;
                addScorePopup(kTrioPopups[type], row[OBJ_X], row[OBJ_Y]);
            }
        }
    }
    // Clearing OBJ_DIVE together with the count keeps this diver from being subtracted again.
    if (row[OBJ_DIVE] > DIVE_NONE) {
        --dg[DG_DIVERS];
        row[OBJ_DIVE] = DIVE_NONE;
    }
    if (dg[DG_GROUP_LEFT] > 0 && stateWhenHit != ST_FORMATION && stateWhenHit != ST_ARRIVED)
        countDownGroupLeft();
    row[OBJ_STATE] = ST_EXPLODING;
    row[OBJ_FRAME] = kExplosionFirst;
    row[OBJ_PATH_POS] = 0;
}

// OBJ_PATH_POS serves as the frame timer here, since an exploding object no longer follows a path.
// Ships have their own tick count and last frame; other kinds run through frames 26 to 30.
void GameLoop::updateExplosion(int* row, int slot)
{
    // The explosion's frame timer.
    if (!timerRunOut(row[OBJ_PATH_POS]))
        return;
    if (row[OBJ_KIND] == KIND_SHIP) {
        row[OBJ_PATH_POS] = SHIP_EXPLOSION_TICKS;
        if (++row[OBJ_FRAME] > SHIP_EXPLOSION_LAST) {
            row[OBJ_STATE] = ST_INACTIVE;
            row[OBJ_FRAME] = -1;
        }
        return;
    }
    row[OBJ_PATH_POS] = 0;
    ++row[OBJ_FRAME];
    // The shift by half a cell up and left happens once, on reaching frame 28; frames 29 and 30
    // keep the moved position.
    if (row[OBJ_FRAME] == kExplosionLarge) {
        row[OBJ_X] -= spriteHeight / 2;
        row[OBJ_Y] -= spriteHeight / 2;
    }
    if (row[OBJ_FRAME] > kExplosionLast) {
        // Formation enemies are gone for good; ships and extras only leave their slot free.
        row[OBJ_STATE] = slot >= PARTNER_SLOT_FIRST ? ST_INACTIVE : ST_GONE;
        row[OBJ_FRAME] = -1;
    }
}

// Takes the first row whose timer has run down to 0 or less. Without the table the pop-up is
// dropped, and the points are not affected.
void GameLoop::addScorePopup(int frame, int x, int y)
{
    if (!object_effect)
        return;
    int row = -1;
    int oldest = 0;
    // The search stops at the first free row. If there is none, the smallest timer wins: with
    // timers 5, 3 and 9 the second row is replaced.
    for (int i = 0; i < EFFECT_ROWS && row < 0; ++i) {
        if (object_effect[i][FX_TIMER] <= 0)
            row = i;
        else if (object_effect[i][FX_TIMER] < object_effect[oldest][FX_TIMER])
            oldest = i;
    }
    // With every row showing, the pop-up closest to its end gives way.
    short* fx = object_effect[row >= 0 ? row : oldest];
    fx[FX_TIMER] = kPopupFrames;
    fx[FX_FRAME] = static_cast<short>(frame);
    fx[FX_X] = static_cast<short>(x);
    fx[FX_Y] = static_cast<short>(y);
}

// ---- Challenging stages ----

void GameLoop::checkChallengeGroupBonus()
{
    int* dg = data_game;
    if (dg[DG_GROUP_KILLS] != 8)
        return;
    // Resetting the count here pays the bonus once and lets the next group count from zero.
    dg[DG_GROUP_KILLS] = 0;
    // The table holds hundreds: 15 gives pop-up frame 41 and 1500 points. A value without a pop-up
    // frame is still added to the score.
    const int hundreds = stageInfo(SI_GROUP_BONUS);
    const int popup = groupBonusPopup(hundreds);
    const int last = dg[DG_GROUP_LAST_SLOT];
    if (popup && object_game && last >= 0 && last < OBJECT_SLOTS)
        addScorePopup(popup, object_game[last][OBJ_X], object_game[last][OBJ_Y]);
    dg[DG_SCORE] += 100 * hundreds;
}

void GameLoop::updateChallengeResult()
{
    int* dg = data_game;
    // A negative step marks the first call, which sets up the timers, the banner and the bonus;
    // later calls only advance them.
    if (dg[DG_RESULT_STEP] < 0) {
        dg[DG_RESULT_STEP] = 0;
        dg[DG_STATE_TIMER] = kResultFrames;
        dg[DG_BANNER_TIMER] = kResultBanner;
        dg[DG_BANNER] = BANNER_CHALLENGE_RESULT;
        dg[DG_NEXT_STATE] = GS_NEXT_STAGE;
        // The result bonus waits in DG_GROUP_KILLS until its line is shown.
        dg[DG_GROUP_KILLS] = dg[DG_BONUS_HITS] * 100;
        // 27 hits make 2700 points, but all 40 make 10000 instead of 4000.
        if (dg[DG_GROUP_KILLS] == kChallengeEnemies * 100) {
            dg[DG_GROUP_KILLS] = kPerfectBonus;
            dg[DG_BANNER_TIMER] = kResultFrames;
            playAudio(SND_CHALLENGE_PERFECT, kPlayOnce);
        } else {
            playAudio(SND_CHALLENGE_RESULT, kPlayOnce);
        }
    }
    if (timerRunOut(dg[DG_STATE_TIMER])) {
        dg[DG_STATE] = dg[DG_NEXT_STATE];
        dg[DG_BANNER_TIMER] = 0;
    }
    // Each multiple of 36 on the banner timer is one step. From 180 the steps fall at 180, 144 and
    // 108, and the bonus is added at the third. The equality test keeps later steps from paying
    // again.
    if (dg[DG_BANNER_TIMER] % kResultLineFrames == 0 && ++dg[DG_RESULT_STEP] == kResultBonusStep)
        dg[DG_SCORE] += dg[DG_GROUP_KILLS];
}

// ---- Extra ships and the end of a game ----

void GameLoop::checkExtraShip()
{
    int* dg = data_game;
    if (!dg)
        return;
    const int score = dg[DG_SCORE], before = dg[DG_SCORE_BEFORE];
    const bool first = score >= kFirstExtraShip && before < kFirstExtraShip;
    // Integer division counts the multiples of 70000 passed: going from 69900 to 70300 changes 0
    // to 1 and earns a ship. Several limits passed at once still give one ship.
    const bool every = score >= kExtraShipEvery && before / kExtraShipEvery < score / kExtraShipEvery;
    if (!first && !every)
        return;
    // Moving the saved score up keeps the next call from giving the same ship again.
    dg[DG_SCORE_BEFORE] = score;
    ++dg[DG_LIVES];
    if (gameDifficulty != DIFFICULTY_CHALLENGE)
        playAudio(SND_EXTRA_SHIP, kPlayOnce);
}

void GameLoop::checkHighScore()
{
    int* dg = data_game;
    // A score equal to the high score passes too, so the settings are written in that case as
    // well.
    if (dg[DG_SCORE] < dg[DG_HIGH_SCORE])
        return;
    dg[DG_HIGH_SCORE] = dg[DG_SCORE];
    switch (gameDifficulty) {
    case DIFFICULTY_EASY: gameHighscoreEasy = dg[DG_SCORE]; break;
    case DIFFICULTY_NORMAL: gameHighscoreNormal = dg[DG_SCORE]; break;
    case DIFFICULTY_ORIGINAL: gameHighscoreOriginal = dg[DG_SCORE]; break;
    default: break; // the challenging-stages mode keeps no high score
    }
    saveSettings();
}

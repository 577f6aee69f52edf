// Two players taking turns: the formation leaving and returning, and each player's saved game.
#include "game/GameData.h"
#include "game/GameRecord.h"
#include "shell/GameLoop.h"
#include "shell/MathUtils.h"
#include "shell/Log.h"
#include <QDebug>
#include <algorithm>

namespace {
// Changes turns through a small state machine in data_game, where DG_PLAYER_STATE names the step
// and DG_PLAYER_TIMER counts down its frames. The formation first moves off by way of
// enemiesExitYoffset, then switchPlayers stores the outgoing player's game and brings in the
// other's. The formation then moves back, a short ready pause follows and the state ends at
// PS_RESET. Both players share one live record, object table and working set-up, so the outgoing
// data has to be saved before anything is restored over it.
constexpr int kSwitchFrames = 162;
constexpr int kReadyFrames = 54;
// The timers are decremented before they are tested against zero, so a cut to 4 gives 3, 2, 1, 0
// and then -1: the switch comes on the fifth call, counting the one that made the cut.
constexpr int kLeaveCut = 4;
constexpr int kReadyBannerAt = 8;
// Banners: the player's turn message, its "ready" line.
constexpr int kPlayerBanner = 15;
constexpr int kReadyBanner = 20;
constexpr int kPlayerBannerFrames = 216;

// Copies n values from the game in play into a player's copy of it, or back.
void copyValues(int* active, int* kept, int n, GameLoop::PlayerGameCopy direction)
{
    const bool save = direction == GameLoop::PlayerGameCopy::Save;
    std::copy_n(save ? active : kept, n, save ? kept : active);
}

// The working set-up's rows and columns that fit a saved copy; 0 when there is none.
int setupRowsToKeep(int** work, const int* shape) { return work ? min(shape[0], GameLoop::kSavedSetupRows) : 0; }
// Taking the smaller count keeps a copy inside both arrays when the working set-up is smaller than
// the saved one.
int setupColumnsToKeep(const int* shape) { return min(shape[1], GameLoop::kSavedSetupColumns); }
static_assert(GameLoop::kSavedSetupRows == SETUP_ROWS && GameLoop::kSavedSetupColumns == SETUP_COLUMNS,
              "a saved set-up holds a whole working set-up");
}

// Runs one step per call; a state set by a handler is acted on at the next call. States outside
// these four pass through untouched.
void GameLoop::updatePlayerSwitch()
{
    switch (data_game[DG_PLAYER_STATE]) {
    case PS_LEAVE: updateFormationLeaving(); break;
    case PS_SWITCH: switchPlayers(); break;
    case PS_RETURN: updateFormationReturning(); break;
    case PS_READY: updateReadyPause(); break;
    default: break;
    }
}

void GameLoop::updateFormationLeaving()
{
    int* dg = data_game;
    // With nothing left to fly off, the turn passes at once.
    if (dg[DG_PLAYER_TIMER] > kLeaveCut && enemiesAlive == 0)
        dg[DG_PLAYER_TIMER] = kLeaveCut;
    // The offset moves only while both axes are released from normal movement. Once it falls below
    // formationExitLimit(), the rest of the wait is cut short.
    if (ignoreMovementX && ignoreMovementY) {
        enemiesExitYoffset -= formationExitStep();
        if (dg[DG_PLAYER_TIMER] > kLeaveCut && enemiesExitYoffset < formationExitLimit())
            dg[DG_PLAYER_TIMER] = kLeaveCut;
    }
    if (--dg[DG_PLAYER_TIMER] >= 0)
        return;
    // The offset and the two flags belong to the loop and not to a player's saved game, so they
    // are cleared before the players are exchanged.
    enemiesExitYoffset = 0;
    ignoreMovementX = ignoreMovementY = false;
    dg[DG_PLAYER_STATE] = PS_SWITCH;
}

void GameLoop::copyPlayerGame(int player, PlayerGameCopy direction)
{
    const bool save = direction == PlayerGameCopy::Save;
    int* record = player == 1 ? data_game_Player1 : data_game_Player2;
    int** rows = player == 1 ? object_game_Player1 : object_game_Player2;
    if (record)
        copyValues(data_game, record, DG_RECORD_SIZE, direction);
    if (rows && object_game) {
        for (int slot = 0; slot < OBJECT_SLOTS; ++slot)
            copyValues(object_game[slot], rows[slot], OBJ_FIELDS, direction);
    } else {
        qCDebug(lcVyrnox) << "player" << player
                          << (save ? "object table not saved: no table" : "object table not restored: no table");
    }
    int** work = stage_setup[STAGE_SETUP_WORK];
    const int* shape = stage_setup_len[STAGE_SETUP_WORK];
    for (int r = 0; r < setupRowsToKeep(work, shape); ++r)
        copyValues(work[r], savedSetup[player - 1][r], setupColumnsToKeep(shape), direction);
}

void GameLoop::switchPlayers()
{
    int* dg = data_game;
    isPlayerCaptured = false;
    copyPlayerGame(currentPlayer, PlayerGameCopy::Save);
    int& best = currentPlayer == 1 ? gameHighscorePlayer1 : gameHighscorePlayer2;
    best = max(best, dg[DG_SCORE]);
    if (currentPlayer == 1 && !player2Started) {
        // Player 2's first turn: a fresh game at the stage player 1 started from.
        currentPlayer = 2;
        dg[DG_LEVEL] = gameDifficulty == DIFFICULTY_CHALLENGE ? 0 : gameSelectLevel;
        startNewGame();
        player2Started = true;
        ignorePaint = true;
        enemiesExitYoffset = formationReturnStart();
    } else {
        currentPlayer = currentPlayer == 1 ? 2 : 1;
        copyPlayerGame(currentPlayer, PlayerGameCopy::Restore);
        dg[DG_PLAYER_STATE] = PS_RETURN;
        enemiesExitYoffset = formationReturnStart();
        ignoreMovementX = ignoreMovementY = ignoreStartX = true;
        dg[DG_PLAYER_TIMER] = kSwitchFrames;
        if (dg[DG_LIVES] >= 0) {
            dg[DG_BANNER] = kPlayerBanner;
            dg[DG_BANNER_TIMER] = kPlayerBannerFrames;
        }
        // A stage left before its set-up is set up again: the next-stage step comes back to it
        // from the stage before, which in the challenging-stages mode lies four stages back
        // (3, 7, ..., 31, and 0 before 3).
        if (dg[DG_STATE] == GS_STAGE_START) {
            dg[DG_STATE] = GS_NEXT_STAGE;
            if (gameDifficulty != DIFFICULTY_CHALLENGE)
                --dg[DG_LEVEL];
            else
                dg[DG_LEVEL] = dg[DG_LEVEL] == 3 ? 0 : dg[DG_LEVEL] - 4;
        }
        calculateStageIcons();
        dg[DG_ICON_SHOWN] = stage_icon_len;
    }
    dg[DG_HIGH_SCORE] = max(dg[DG_HIGH_SCORE], max(gameHighscorePlayer1, gameHighscorePlayer2));
    for (int i = 0; object_bullet && i < BULLET_ROWS; ++i)
        object_bullet[i][BUL_Y] = -1;
}

void GameLoop::updateFormationReturning()
{
    int* dg = data_game;
    if (enemiesAlive == 0)
        enemiesExitYoffset = 0;
    // The offset climbs towards 0 and is held there: from -5, a step of 8 would give 3 and is cut
    // to 0.
    enemiesExitYoffset = min(enemiesExitYoffset + formationExitStep(), 0);
    // The state lasts for its whole timer, even when the formation is back in place earlier.
    if (--dg[DG_PLAYER_TIMER] >= 0)
        return;
    dg[DG_PLAYER_STATE] = PS_READY;
    dg[DG_BANNER] = kPlayerBanner;
    dg[DG_BANNER_TIMER] = kReadyFrames;
    ignoreMovementX = ignoreMovementY = false;
    dg[DG_PLAYER_TIMER] = kReadyFrames;
}

void GameLoop::updateReadyPause()
{
    int* dg = data_game;
    // The timer starts at 54 and drops by one per call, so it equals 8 exactly once, on the 47th
    // call. The ready banner then covers the remaining frames.
    if (dg[DG_PLAYER_TIMER] == kReadyBannerAt) {
        dg[DG_BANNER] = kReadyBanner;
        dg[DG_BANNER_TIMER] = kReadyBannerAt;
    }
    if (--dg[DG_PLAYER_TIMER] < 0)
        dg[DG_PLAYER_STATE] = PS_RESET;
}

// The game state step: stage set-up, the pauses, the stage badges, game over and the results screen.
#include "audio/SoundIds.h"
#include "game/GameData.h"
#include "game/GameRecord.h"
#include "game/ObjectStates.h"
#include "shell/GameLoop.h"
#include "shell/MathUtils.h"
#include "shell/Log.h"
#include <QDebug>
#include <initializer_list>

namespace {
// The highest stage with its own `stage_info` row; later stages repeat the last four rows.
constexpr int kLastOwnStage = 31;
constexpr int kRepeatFromRow = 27;

// Badges: stage values, largest first, and the sprite frame of each.
const int kBadgeValues[] = {50, 30, 20, 10, 5, 1};
// Matched by index with kBadgeValues, so both lists must keep the same order and length.
const int kBadgeFrames[] = {36, 35, 34, 33, 32, 31};
constexpr int kMaxBadgeStage = 250;

// Pauses of the stage flow, in frames. The first stage of a game waits for the start music, or
// less without sound, and then a little more before the stage starts.
constexpr int kStartMusicPause = 73;
constexpr int kStartMusicBanner = 116;
constexpr int kSilentStartPause = 36;
constexpr int kSilentStartBanner = 41;
constexpr int kAfterStartMusicPause = 36;
// After the last badge, with the stage banner shown as long; before a challenging stage's badges.
constexpr int kAfterBadgesPause = 36;
constexpr int kChallengeStartPause = 54;
// The game over's results screen.
constexpr int kResultsFrames = 145;

// The greedy decomposition of a stage number into badges; writes their frames when given room.
int badgeFrames(int level, short* frames)
{
    int count = 0;
    // Example: stage 37 splits into 30, 5, 1 and 1, which gives four badges with frames 35, 32, 31
    // and 31. Stage 0 gives none.
    for (int v = 0; v < 6; ++v)
        for (; level >= kBadgeValues[v]; level -= kBadgeValues[v]) {
            if (frames)
                frames[count] = static_cast<short>(kBadgeFrames[v]);
            ++count;
        }
    return count;
}
} // namespace

// The challenging-stages mode visits 3, 7, 11 and so on up to 31, then starts again at 3. The
// other modes go up by one without a limit.
int GameLoop::nextLevel(int level, int difficulty)
{
    if (difficulty == DIFFICULTY_CHALLENGE)
        return (level == 0 || level == kLastOwnStage) ? 3 : level + 4;
    return level + 1;
}

// Rows count from 0, so stage 1 uses row 0 and stage 31 row 30. Stages 32 to 35 use rows 27 to 30,
// and stage 36 is back at row 27.
int GameLoop::stageRowOf(int level)
{
    if (level <= kLastOwnStage)
        return level - 1;
    return kRepeatFromRow + (level - 32) % 4;
}

// Depends on DG_LEVEL alone, so the level has to be advanced before the type is asked for.
int GameLoop::stageType() const { return (data_game[DG_LEVEL] + STAGE_TYPES) % STAGE_TYPES; }

// A missing table, row or column reads as 0, which the callers here take as no fast entry, no
// extras and no group bonus.
int GameLoop::stageInfo(int column) const
{
    const int row = data_game[DG_STAGE_ROW];
    if (!stage_info || row < 0 || row >= stage_info_len || column < 0 || column >= SI_COLUMNS)
        return 0;
    return stage_info[row][column];
}

int GameLoop::setupRows() const
{
    return stage_setup[STAGE_SETUP_WORK] ? stage_setup_len[STAGE_SETUP_WORK][0] : 0;
}

// Rows come from the working copy filled by prepareStageSetup; a row outside it gives null.
int* GameLoop::setupRow(int row) const
{
    if (row < 0 || row >= setupRows())
        return nullptr;
    return stage_setup[STAGE_SETUP_WORK][row];
}

// Null for a slot outside the table lets prepareStageSetup skip set-up entries that name no
// object.
int* GameLoop::objectAt(int slot) const
{
    if (!object_game || slot < 0 || slot >= OBJECT_SLOTS)
        return nullptr;
    return object_game[slot];
}

// Runs one step of the state machine per call. Most states wait on DG_STATE_TIMER and then write
// the next DG_STATE, which takes effect on the next call; only a finished stage set-up goes
// straight on to updateStageStart.
void GameLoop::updateGameState()
{
    int* dg = data_game;
    switch (dg[DG_STATE]) {
    case GS_NEXT_STAGE:
        if (setUpNextStage())
            updateStageStart();
        break;
    case GS_STAGE_START:
        updateStageStart();
        break;
    case GS_PAUSE:
        // The pause is shared by several flows, and DG_NEXT_STATE decides where it leads. Badges
        // need DG_ICON_SHOWN at -1, because that makes updateBadges build the list for the new
        // stage.
        if (timerRunOut(dg[DG_STATE_TIMER])) {
            dg[DG_STATE] = dg[DG_NEXT_STATE];
            if (dg[DG_STATE] == GS_BADGES)
                dg[DG_ICON_SHOWN] = -1;
        }
        break;
    case GS_START_PAUSE:
        // The start music is followed by a second pause of 36 frames, with the sway stopped,
        // before the stage starts.
        dg[DG_STATE_TIMER] = kAfterStartMusicPause;
        dg[DG_STATE] = GS_PAUSE;
        dg[DG_NEXT_STATE] = GS_STAGE_START;
        dg[DG_SWAY] = 0;
        dg[DG_SWAY_DIR] = 0;
        break;
    case GS_BADGES:
        updateBadges();
        break;
    case GS_TO_ENTRY:
        // The badges end the same way for both kinds of stage; updateStageStart has already chosen
        // the matching entry state.
        dg[DG_STATE] = dg[DG_ENTRY_STATE];
        break;
    case GS_ENTRY:
    case GS_CHALLENGE_ENTRY:
        updateEntry();
        break;
    case GS_PLAY:
        updateAttackScheduler();
        break;
    case GS_CHALLENGE_RESULT:
        updateChallengeResult();
        break;
    case GS_GAME_OVER_PAUSE:
        updateGameOverPause();
        break;
    case GS_RESULTS:
        updateResults();
        break;
    default:
        break;
    }
}

bool GameLoop::allocObjectTables()
{
    int*** tables[] = {&object_game, &object_game_Player1, &object_game_Player2};
    for (int*** table : tables) {
        if (!*table)
            *table = new int*[OBJECT_SLOTS];
        if (!*table)
            return false;
        for (int slot = 0; slot < OBJECT_SLOTS; ++slot)
            if (!(*table)[slot] && !((*table)[slot] = new int[OBJ_FIELDS]))
                return false;
    }
    return true;
}

// True tells updateGameState to go on with updateStageStart in the same call. On the first stage
// of a game it returns false after setting GS_PAUSE, so that the start pause is not skipped.
bool GameLoop::setUpNextStage()
{
    int* dg = data_game;
    if (!allocObjectTables()) {
        qCDebug(lcVyrnox, "next stage: no memory for the object table");
        return false;
    }
    dg[DG_LEVEL] = nextLevel(dg[DG_LEVEL], gameDifficulty);
    // The stage just finished is recorded: on the way to stage 5 the value becomes 4. Settings are
    // saved only when that is a new maximum.
    if (gameDifficulty != DIFFICULTY_CHALLENGE && dg[DG_LEVEL] - 1 > gameMaxLevel) {
        gameMaxLevel = dg[DG_LEVEL] - 1;
        saveSettings();
    }
    dg[DG_STAGE_ROW] = stageRowOf(dg[DG_LEVEL]);

    // A fresh table for the stage: every row zero, then nothing active.
    for (int slot = 0; slot < OBJECT_SLOTS; ++slot) {
        int* row = object_game[slot];
        for (int f = 0; f < OBJ_FIELDS; ++f)
            row[f] = 0;
        row[OBJ_STATE] = ST_INACTIVE;
        row[OBJ_FRAME] = -1;
        row[OBJ_FOLLOW] = 0;
        // Zero would not do here: scoreDestroyedObject takes a value of 0 or more as a member of a
        // transformed trio.
        row[OBJ_MORPH] = -1;
    }
    freeEnemyBullets();
    // Has to follow the clearing loop, which would otherwise wipe the partner's row again.
    placePartnerForNewStage();

    dg[DG_STATE] = GS_STAGE_START;
    for (int index : {DG_ENTRY_ROW, DG_ENTRY_COUNT, DG_ENTRY_TIMER, DG_SWAY_DIR, DG_BREATH, DG_FORM_TIMER, DG_SWAY,
                      DG_ATTACK_HOLD, DG_MORPH_STATE})
        dg[index] = 0;
    dg[DG_FORM_MODE] = FORM_SWAY;

    // A ship already on screen means a later stage, which needs no start pause.
    if (dg[DG_PLAYER_STATE] != PS_NOT_ON_SCREEN)
        return true;
    // The first stage of a game waits for the start music (a shorter pause when sound is off).
    const bool sound = isSoundActive();
    dg[DG_BANNER] = BANNER_FIRST_STAGE;
    dg[DG_STATE] = GS_PAUSE;
    // With sound the wait is 73 frames and then 36 more through GS_START_PAUSE; without it, 36
    // frames lead directly to GS_STAGE_START.
    dg[DG_STATE_TIMER] = sound ? kStartMusicPause : kSilentStartPause;
    dg[DG_NEXT_STATE] = sound ? GS_START_PAUSE : GS_STAGE_START;
    dg[DG_BANNER_TIMER] = sound ? kStartMusicBanner : kSilentStartBanner;
    return false;
}

void GameLoop::placePartnerForNewStage()
{
    int* partner = objectAt(data_game[DG_PARTNER_SLOT]);
    // Slot values below 1 mean that no partner flies beside the player: 0 for none, negative for a
    // ship held by a boss.
    if (data_game[DG_PARTNER_SLOT] < 1 || !partner)
        return;
    partner[OBJ_KIND] = KIND_SHIP;
    partner[OBJ_STATE] = ST_FORMATION;
    partner[OBJ_FRAME] = firstFrameOfKind(KIND_SHIP);
    // The partner stands one cell to the right of the player, on the player's row.
    partner[OBJ_X] = data_game[DG_PLAYER_X] + spriteHeight;
    partner[OBJ_Y] = data_game[DG_PLAYER_ROW_Y];
}

// A negative y marks a bullet row as free; the painter skips such rows.
void GameLoop::freeEnemyBullets()
{
    for (int b = 0; b < BULLET_ROWS; ++b)
        object_bullet[b][BUL_Y] = -1;
}

// Called again on each step until the player has control. The first call of a game brings the ship
// on screen in PS_RESET, and the stage itself is set up only once the state is PS_CONTROL.
void GameLoop::updateStageStart()
{
    int* dg = data_game;
    if (dg[DG_PLAYER_STATE] == PS_NOT_ON_SCREEN) {
        ignorePaint = false;
        dg[DG_PLAYER_STATE] = PS_RESET;
        dg[DG_PLAYER_FRAME] = firstFrameOfKind(KIND_SHIP);
    }
    if (dg[DG_PLAYER_STATE] != PS_CONTROL)
        return;
    dg[DG_STAR_DIR] = 1;
    const int t = stageType();
    // Normal stages use their type as the set-up number; only challenging stages replace it below.
    int setup = t;
    if (t != STAGE_TYPE_CHALLENGE) {
        dg[DG_STAGE_KIND] = STAGE_KIND_NORMAL;
        dg[DG_BANNER] = BANNER_STAGE_START;
        dg[DG_ENTRY_STATE] = GS_ENTRY;
        dg[DG_ATTACK_TURN] = ATTACK_TURN_FIRST;
        dg[DG_ENTRY_INTERVAL] = stageInfo(SI_FAST_ENTRY) ? 2 : 3;
        dg[DG_STATE_TIMER] = dg[DG_LEVEL] == 1 ? 0 : 2;
        dg[DG_STATE] = GS_BADGES;
        dg[DG_ICON_SHOWN] = -1;
        dg[DG_END_DELAY] = 2;
    } else {
        playAudio(SND_CHALLENGE_START, kPlayOnce);
        dg[DG_STAGE_KIND] = STAGE_KIND_CHALLENGE;
        dg[DG_BANNER] = BANNER_CHALLENGE_START;
        dg[DG_ENTRY_STATE] = GS_CHALLENGE_ENTRY;
        dg[DG_BANNER_TIMER] = -1;
        // Stages 3, 7 and 31 give offsets 0, 1 and 7. The remainder by 31 keeps later stages
        // within the same range: stage 35 is back at offset 0.
        setup = FIRST_CHALLENGE_SETUP + ((dg[DG_LEVEL] - 1) % 31) / 4;
        const int adjustRow = setup - FIRST_CHALLENGE_SETUP;
        const bool hasAdjust = chstage_adjust && adjustRow < chstage_adjust_len;
        // Without an adjustment row the interval is just 2.
        dg[DG_ENTRY_INTERVAL] = (hasAdjust ? chstage_adjust[adjustRow][CA_INTERVAL] : 0) + 2;
        dg[DG_STATE_TIMER] = kChallengeStartPause;
        dg[DG_NEXT_STATE] = GS_BADGES;
        dg[DG_STATE] = GS_PAUSE;
        // The count restarts because updateChallengeResult turns it into the stage bonus; on
        // normal stages the same field counts trio kills.
        dg[DG_BONUS_HITS] = 0;
        dg[DG_END_DELAY] = 10;
    }
    prepareStageSetup(setup);
}

// Works on a copy because the launch order is shuffled below, which must not change the original
// set-up. OBJ_STATE is not written, so the enemies stay in the ST_INACTIVE that setUpNextStage
// gave them.
void GameLoop::prepareStageSetup(int setup)
{
    int** work = stage_setup[STAGE_SETUP_WORK];
    const int rows = stage_setup_len[setup][0];
    const int columns = stage_setup_len[setup][1];
    // The copy loops use one size for both tables, so set-up and working copy must match in rows
    // and columns.
    if (!stage_setup[setup] || !work || rows != stage_setup_len[STAGE_SETUP_WORK][0] ||
        columns != stage_setup_len[STAGE_SETUP_WORK][1] || columns < SETUP_COLUMNS) {
        qCDebug(lcVyrnox, "stage start: set-up %d is missing or does not fit the working set-up", setup);
        return;
    }
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j)
            work[i][j] = stage_setup[setup][i][j];

    int* dg = data_game;
    const bool challenge = stageType() == STAGE_TYPE_CHALLENGE;
    const bool swapFirstRows = dg[DG_LEVEL] == 2 && rows >= 2;
    const int speed = stageInfo(SI_FAST_ENTRY) ? 11 : 8;
    for (int i = 0; i < rows; ++i) {
        // Two neighbouring rows share one extras value: rows 0 and 1 read the first column, rows 2
        // and 3 the second, and from row 8 on the fifth is used.
        const int extras = stageInfo(SI_EXTRAS + min(i / 2, 4));
        // The ordinary slots come first and the two extra slots last, so every place an extra can
        // swap with has already been set up.
        for (int j = SS_SLOTS; j <= SS_EXTRA_SLOTS + 1; ++j) {
            int* enemy = objectAt(work[i][j]);
            if (!enemy)
                continue;
            // On stage 2 the first two rows fly each other's paths from each other's starts.
            const int* start = (swapFirstRows && i < 2 && j < SS_EXTRA_SLOTS) ? work[i ^ 1] : work[i];
            enemy[OBJ_PATH] = start[SS_PATH];
            enemy[OBJ_FIRE_DELAY] = work[i][SS_FIRE_DELAY] * 100 / 55;
            enemy[OBJ_X] = start[SS_START_X];
            enemy[OBJ_Y] = start[SS_START_Y];
            enemy[OBJ_KIND] = work[i][SS_KIND];
            enemy[OBJ_PATH_POS] = -1;
            enemy[OBJ_SPEED] = speed;
            enemy[OBJ_CAN_FIRE] = 0;
            enemy[OBJ_ESCORTS] = 0;
            if (j >= SS_EXTRA_SLOTS) {
                if (j < SS_EXTRA_SLOTS + extras) {
                    // A taking-part extra flies at a random place of its row's launch order.
                    const int d = getRand(0, j - SS_SLOTS);
                    const int slot = work[i][j];
                    // Only the slot numbers change places. The enemy pointer still refers to the
                    // extra's own row, and with d equal to j - SS_SLOTS the extra stays where it
                    // is.
                    work[i][j] = work[i][SS_SLOTS + d];
                    work[i][SS_SLOTS + d] = slot;
                } else {
                    // Sits out; its place in the launch order ends the row's launch.
                    enemy[OBJ_KIND] = KIND_NONE;
                }
            }
            // Overrides the speed of 8 or 11 that was set above.
            if (challenge)
                enemy[OBJ_SPEED] = 1;
            else if (dg[DG_PARTNER_SLOT] < 0 && i == rows - 2 && j == SS_EXTRA_SLOTS)
                prepareCapturedShipEntry(enemy);
        }
    }
}

// The ship a boss holds flies in again after the last row pair, with the paths of its row.
void GameLoop::prepareCapturedShipEntry(const int* column)
{
    int* ship = object_game[PARTNER_SLOT_FIRST + 1];
    ship[OBJ_KIND] = KIND_CAPTURED;
    // OBJ_STATE is not among the copied fields, so preparing the ship does not launch it.
    for (int field : {OBJ_PATH, OBJ_FIRE_DELAY, OBJ_X, OBJ_Y, OBJ_SPEED, OBJ_ESCORTS})
        ship[field] = column[field];
    ship[OBJ_PATH_POS] = -1;
    ship[OBJ_CAN_FIRE] = 0;
}

// Reveals one more badge each time the timer runs out. A negative DG_ICON_SHOWN builds the list
// first and restarts the count at 0.
void GameLoop::updateBadges()
{
    int* dg = data_game;
    if (dg[DG_ICON_SHOWN] < 0)
        calculateStageIcons();
    if (!timerRunOut(dg[DG_STATE_TIMER]))
        return;
    ++dg[DG_ICON_SHOWN];
    dg[DG_STATE_TIMER] = 2;
    if (dg[DG_LEVEL] != 1)
        playAudio(SND_BADGE, kPlayOnce);
    // Stage 37 has four badges, so the fourth step ends the display and starts the closing pause,
    // with the banner shown for the same 36 frames.
    if (dg[DG_ICON_SHOWN] >= stage_icon_len) {
        dg[DG_STATE_TIMER] = kAfterBadgesPause;
        dg[DG_NEXT_STATE] = GS_TO_ENTRY;
        dg[DG_STATE] = GS_PAUSE;
        dg[DG_BANNER_TIMER] = kAfterBadgesPause;
    }
}

void GameLoop::calculateStageIcons()
{
    // Stages above 250 show the badges of 250, which are five of the value 50.
    const int level = min(data_game[DG_LEVEL], kMaxBadgeStage);
    // The first pass only counts, so that the array can be allocated to size; the second writes
    // the frames.
    const int count = badgeFrames(level, nullptr);
    delete[] stage_icon;
    stage_icon = new short[count];
    stage_icon_len = stage_icon ? badgeFrames(level, stage_icon) : 0;
    data_game[DG_ICON_SHOWN] = 0;
}

bool GameLoop::gameOverRunning() const
{
    return data_game[DG_STATE] == GS_GAME_OVER_PAUSE || data_game[DG_STATE] == GS_RESULTS;
}

void GameLoop::updateGameOverPause()
{
    int* dg = data_game;
    if (!timerRunOut(dg[DG_STATE_TIMER]))
        return;
    dg[DG_STATE] = GS_RESULTS;
    dg[DG_BANNER] = BANNER_RESULTS;
    dg[DG_BANNER_TIMER] = kResultsFrames;
    dg[DG_STATE_TIMER] = kResultsFrames;
    // The partner is dropped with the game, whether it was flying along or held by a boss.
    dg[DG_PARTNER_SLOT] = 0;
}

void GameLoop::updateResults()
{
    int* dg = data_game;
    if (!timerRunOut(dg[DG_STATE_TIMER]))
        return;
    // Lives below 0 mean that a player is out; at 0 the last ship is still in play.
    const bool bothOut = data_game_Player1 && data_game_Player2 && data_game_Player1[DG_LIVES] < 0 &&
                         data_game_Player2[DG_LIVES] < 0;
    // A single-player game ends here. With two players the splash screen waits until both are out;
    // otherwise PS_SWITCH hands over, and it also hides the enemies in paintPlayfieldLayer.
    if (gamePlayers < 2 || bothOut) {
        loadSplash();
        setCurrentPhase(PHASE_SPLASH);
        playAudio(SND_GAME_OVER, kPlayOnce);
        dg[DG_BANNER_TIMER] = 0;
    } else {
        dg[DG_STATE] = GS_PAUSE;
        dg[DG_PLAYER_STATE] = PS_SWITCH;
    }
}

// Resets the record for a new game but leaves DG_LEVEL alone. setUpNextStage steps on from the
// value found there, so starting at stage 1 needs a level of 0.
void GameLoop::startNewGame()
{
    int* dg = data_game;
    dg[DG_STATE] = GS_NOT_READY;
    // The value is -1 because the painter would still draw a row with a timer of 0 once.
    for (int e = 0; e < EFFECT_ROWS; ++e)
        object_effect[e][FX_TIMER] = -1;
    dg[DG_STATE] = GS_NEXT_STAGE;

    dg[DG_PLAYER_X] = dg[DG_PLAYER_HOME_X];
    gameScrollX = dg[DG_PLAYER_X] + spriteHeight / 2;
    dg[DG_PLAYER_Y] = dg[DG_PLAYER_ROW_Y];
    dg[DG_PLAYER_BASE] = KIND_SHIP;
    // This state makes setUpNextStage take the start pause and makes updateStageStart bring the
    // ship on screen.
    dg[DG_PLAYER_STATE] = PS_NOT_ON_SCREEN;
    dg[DG_PLAYER_SPIN] = 0;
    dg[DG_PLAYER_FRAME] = -1;

    for (int index : {DG_SHOT1_X, DG_SHOT1_Y, DG_SHOT1_DIR, DG_SHOT2_X, DG_SHOT2_Y, DG_SHOT2_DIR})
        dg[index] = -1;
    dg[DG_PARTNER_SLOT] = 0;
    // Below spriteHeight, so shots and hit tests treat the ship as a single one.
    dg[DG_PLAYER_WIDTH] = spriteHeight - 1;
    // DG_SCORE_BEFORE is reset along with the score, because a value left from the last game would
    // hold back extra ships in checkExtraShip.
    for (int index : {DG_SCORE, DG_SCORE_BEFORE, DG_SHOTS_FIRED, DG_HITS, DG_DIVERS, DG_ATTACK_TIMER,
                      DG_BOSS_KILL_PAUSE, DG_STAR_DIR, DG_FIRE_STOP, DG_LAST_SHOTS})
        dg[index] = 0;
    dg[DG_LIVES] = 2;
    dg[DG_BEAM_SLOT] = -1;
    dg[DG_BANNER_TIMER] = -1;
    dg[DG_ICON_SHOWN] = -1;

    // A placeholder until the first badge state builds the stage's list.
    delete[] stage_icon;
    stage_icon = new short[1];
    stage_icon_len = stage_icon ? 1 : 0;
    // Player 2 counts as in the game until it has played.
    if (data_game_Player2)
        data_game_Player2[DG_LIVES] = 2;
    if (gameDifficulty != DIFFICULTY_CHALLENGE)
        playAudio(SND_GAME_START, kPlayOnce);
}

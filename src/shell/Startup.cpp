// Start-up set-up of the game's working state before the first frame, and its teardown.
#include "game/GameRecord.h"
#include "shell/GameLoop.h"
#include "text/FontIds.h"

namespace {
// Allocates the game's working arrays before play and releases them at the end, along with tables,
// sprites, audio and fonts that gameInit does not create. A table is an array of separately
// allocated rows, so freeRows must be given the row count used to allocate it. The free helpers
// take the pointer by reference and null it, which makes a repeated free harmless.
template <typename T> T** allocRows(int rows, int columns)
{
    T** table = new T*[rows];
    for (int i = 0; table && i < rows; ++i)
        table[i] = new T[columns];
    return table;
}

template <typename T> void freeRows(T**& table, int rows)
{
    if (!table)
        return;
    for (int i = 0; i < rows; ++i)
        delete[] table[i];
    delete[] table;
    table = nullptr;
}

void freeArray(int*& a)
{
    delete[] a;
    a = nullptr;
}
}

void GameLoop::gameInit()
{
    ignoreStartX = true;
    gamePlayers = 1;
    currentPlayer = 1;
    // The numbers in these arrays start out unset and must be written before they are read.
    // Calling gameInit again without gameDestroy would lose the earlier arrays.
    data_game = new int[DG_RECORD_SIZE];
    data_game_Player1 = new int[DG_RECORD_SIZE];
    data_game_Player2 = new int[DG_RECORD_SIZE];
    object_bullet = allocRows<short>(BULLET_ROWS, BUL_FIELDS);
    object_effect = allocRows<short>(EFFECT_ROWS, FX_FIELDS);
    stylusReleasedGuard = true;
    touchMode = TOUCH_MODE_SWIPE;
    nCurrentBlink = -1;
    help_controls_texts_len = 2;
    nTouchButtonX = new int[kTouchButtons];
    nTouchButtonY = new int[kTouchButtons];
    nTouchButtonW = new int[kTouchButtons];
    nTouchButtonH = new int[kTouchButtons];
    nTouchButtonOption = new int[kTouchButtons];
    nTouchButtonK = new ULONG64[kTouchButtons];
}

void GameLoop::gameDestroy()
{
    gameTablesFree();
    freeRows(object_bullet, BULLET_ROWS);
    freeRows(object_effect, EFFECT_ROWS);
    delete[] stage_icon;
    stage_icon = nullptr;
    enemy = nullptr;
    freeMenuVars();
    freeSpriteSets();
    freeArray(nTouchButtonX);
    freeArray(nTouchButtonY);
    freeArray(nTouchButtonW);
    freeArray(nTouchButtonH);
    freeArray(nTouchButtonOption);
    // Freed by hand because its elements are ULONG64, while freeArray takes int arrays.
    delete[] nTouchButtonK;
    nTouchButtonK = nullptr;
    // With the arrays gone, a count of zero keeps a loop over the buttons from indexing them.
    nTouchButtonCount = 0;
    freeArray(data_game);
    freeArray(data_game_Player1);
    freeArray(data_game_Player2);
    // gameInit leaves these three tables alone; freeRows passes over one that is still null.
    freeRows(object_game, OBJECT_SLOTS);
    freeRows(object_game_Player1, OBJECT_SLOTS);
    freeRows(object_game_Player2, OBJECT_SLOTS);
    unloadAllAudio(true);
    fntFontUnload(FNT_TEXT);
    fntFontUnload(FNT_TITLE);
}

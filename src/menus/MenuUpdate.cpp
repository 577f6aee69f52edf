// One frame of menu navigation: touch scrolling, the stage arrows' repeat, keys, value steps, soft keys and the way back.
#include "shell/Clock.h"
#include "shell/GameLoop.h"
#include "shell/MathUtils.h"
#include "text/TextIds.h"
#include <initializer_list>

// Runs one menu frame and does nothing while no menu is loaded. A stage arrow held by touch is
// served first, then a pending text drag, then at most one newly pressed key, and last a held Up
// or Down key that scrolls text. Key presses either move the selection, change the selected item's
// value or run an action from the current screen's row of menuActions_. The stepping methods share
// iMenuPos_ and the game's option fields, and the touch repeat and the Left/Right keys step the
// stage through the same method.
void GameLoop::menuUpdate()
{
    if (!menu_)
        return;
    menuUpdateStageRepeat();
    const bool textScreen = menuType(iMenuIndex_) == MENU_TYPE_TEXT;
    if (textScreen && scrollHelpUpdate) {
        scrollHelpUpdate = false;
        // Dragging down shows earlier lines.
        if (iMenuTextRows_ > iMenuMaxTextRows_)
            menuScrollText(-scrollHelpUpdateLines);
    }
    if (iMenuIndex_ != MENU_SOUND_QUESTION)
        updateSoundOptionAction();
    // Items end at entry n - 2, so slots n - 1 and n of the action row belong to the soft keys;
    // Select shares slot n - 1 with the first.
    const int n = menuEntryCount();
    if (wasActionPressed(kActUp, kActUp))
        menuMoveSelection(-1);
    else if (wasActionPressed(kActDown, kActDown))
        menuMoveSelection(1);
    else if (wasActionPressed(kActLeft, kActLeft))
        menuStepValue(-1);
    else if (wasActionPressed(kActRight, kActRight))
        menuStepValue(1);
    else if (wasActionPressed(kActSoftKey1, kActSoftKey1))
        menuDoAction(menuActions_[iMenuIndex_][n - 1]);
    else if (wasActionPressed(kActSoftKey2, kActSoftKey2))
        menuDoAction(menuActions_[iMenuIndex_][n]);
    else if (wasActionPressed(kActSelect, kActSelect))
        menuDoAction(menuActions_[iMenuIndex_][n - 1]);
    else if (wasActionPressed(kActWayBack, kActWayBack))
        menuWayBack();
    // Held keys are tested apart from the presses above, so the frame of a press can both move the
    // selection and scroll a row.
    if (isActionPressed(kActUp, kActUp) && iMenuTextRowIndex_ > 0)
        menuScrollText(-1);
    else if (isActionPressed(kActDown, kActDown) && iMenuTextRowIndex_ < menuTextScrollLimit())
        menuScrollText(1);
}

// The text moves by rows within the text's length.
void GameLoop::menuScrollText(int rows)
{
    // With a limit of 5, row 4 plus 3 stops at 5, and row 4 minus 9 stops at 0.
    iMenuTextRowIndex_ = max(0, min(iMenuTextRowIndex_ + rows, menuTextScrollLimit()));
}

// While a finger rests on a stage arrow the stage steps again, first after a longer wait, then faster.
void GameLoop::menuUpdateStageRepeat()
{
    if (!levelPressState)
        return;
    const long now = appClockNow();
    // levelPressFirst turns true once the first repeat has happened, so false selects the first
    // wait.
    const long wait = levelPressFirst ? kStageRepeatNextMs : kStageRepeatFirstMs;
    if (now - levelPressStartTime <= wait)
        return;
    menuStepStage(levelPressLeft ? -1 : 1);
    levelPressFirst = true;
    // Timing restarts from now, so a late frame gives one step and not a burst.
    levelPressStartTime = now;
}

// Up from the first item wraps to the last (entry N-2), down from the last to the first; hidden entries are skipped.
void GameLoop::menuMoveSelection(int step)
{
    const int first = kMenuFirstItem, last = menuEntryCount() - 2;
    // With every item hidden the loop below would never end.
    if (menuVisibleBetween(first, last) == 0)
        return;
    int pos = iMenuPos_;
    // If items run from 1 to 4 and 3 is hidden, down from 2 lands on 4; a lone visible item is
    // reached again.
    do {
        pos += step;
        if (pos < first)
            pos = last;
        else if (pos > last)
            pos = first;
    } while (menuEntryHidden(pos));
    iMenuPos_ = pos;
    computeMenuItemWidth();
}

void GameLoop::menuWayBack()
{
    if (menuType(iMenuIndex_) != MENU_TYPE_CONFIRM) {
        menuDoAction(menuActions_[iMenuIndex_][menuEntryCount()]);
        return;
    }
    const int pos = menuQuestionWayBackItem();
    // A question with neither answer stays open.
    if (pos < 0)
        return;
    // The sound question's answers read the selected position.
    iMenuPos_ = pos;
    menuDoAction(menuActions_[iMenuIndex_][pos]);
}

// Text order outranks position: with Back at 2 and No at 3, the result is 3.
int GameLoop::menuQuestionWayBackItem() const
{
    for (int text : {TXT_NO, TXT_BACK})
        for (int pos = kMenuFirstItem; pos <= menuEntryCount() - 2; ++pos)
            if (!menuEntryHidden(pos) && menuEntryText(pos) == text)
                return pos;
    return -1;
}

void GameLoop::menuStepValue(int step)
{
    const int text = menuSelectedText();
    if (iMenuIndex_ == MENU_OPTIONS || iMenuIndex_ == MENU_INGAME) {
        if (text == ITEM_TEXT_SOUND) {
            menuToggleSound();
        } else if (text == ITEM_TEXT_TOUCH_MODE) {
            menuStepTouchMode(step);
        } else if (text == ITEM_TEXT_LANGUAGE) {
            menuStepLanguage(step);
        }
    } else if (iMenuIndex_ == MENU_NEW_GAME) {
        if (text == ITEM_TEXT_STAGE)
            menuStepStage(step);
        else if (text == ITEM_TEXT_DIFFICULTY)
            menuStepDifficulty(step);
        else if (text == ITEM_TEXT_PLAYERS)
            gamePlayers = gamePlayers == 1 ? 2 : 1;
    }
}

void GameLoop::menuToggleSound()
{
    changeSoundOption();
    computeMenuItemWidth();
}

// Stages run from 0 to gameMaxLevel inclusive: with a maximum of 3, up from 3 gives 0 and down
// from 0 gives 3.
void GameLoop::menuStepStage(int step)
{
    if (step < 0)
        gameSelectLevel = gameSelectLevel <= 0 ? gameMaxLevel : gameSelectLevel - 1;
    else
        gameSelectLevel = gameSelectLevel >= gameMaxLevel ? 0 : gameSelectLevel + 1;
}

void GameLoop::menuStepDifficulty(int step)
{
    // Adding the count keeps the sum from going negative, where % would give a negative result:
    // with a count of 4, 0 stepped by -1 gives 3.
    gameDifficulty = (gameDifficulty + step + DIFFICULTY_COUNT) % DIFFICULTY_COUNT;
    // The difficulty item is the selected one here, so the entries hidden are those right below
    // it.
    menuHideChallengeItems(iMenuPos_);
}

void GameLoop::menuHideChallengeItems(int pos)
{
    // Stopping at the last item keeps the soft key entries from being hidden.
    for (int i = pos + 1; i <= pos + kChallengeHiddenItems && i <= menuEntryCount() - 2; ++i) {
        if (gameDifficulty == DIFFICULTY_CHALLENGE)
            menu_[i] |= kMenuHidden;
        else
            menu_[i] &= ~kMenuHidden;
    }
    computeMenuSubitemsVisible();
}

void GameLoop::menuStepTouchMode(int step)
{
    touchMode = (touchMode + step + kTouchModeCount) % kTouchModeCount;
    // This writes the whole settings record, not the touch mode alone.
    saveSettings();
}

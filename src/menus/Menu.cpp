// Entering menus, the menu stack, and the layout bookkeeping of the item list: visible items and the first shown.
#include "graphics/Graphics.h"
#include "shell/GameLoop.h"
#include "shell/MathUtils.h"
#include "sprites/Sprodel.h"
#include "shell/Log.h"
#include <QDebug>

// Enters menus and works out which of their items the screen can show. menuSet is the way in: it
// saves the menu and position being left on two parallel stacks, which must be popped together,
// switches the table row, counts the visible items and sets the menu phase.
// computeMenuSubitemsVisible finds how many items fit, and computeFirstMenuItem, which relies on
// those results, moves the start of the shown window so that the selection stays inside it. Hidden
// entries keep their place in the table, so the counts skip them.
int GameLoop::menuType(int menu) const
{
    if (menu >= MENU_HELP_PAGE_FIRST && menu <= MENU_ABOUT)
        return MENU_TYPE_TEXT;
    if (menu == MENU_SOUND_QUESTION || menu == MENU_STORE_CONFIRM || menu == MENU_QUIT_CONFIRM ||
        menu == MENU_QUIT_GAME_CONFIRM || menu == MENU_BROWSER_FAILED)
        return MENU_TYPE_CONFIRM;
    return MENU_TYPE_SELECT;
}

void GameLoop::menuSet(int menuIndex, int menuPos) { menuSet(menuIndex, menuPos, true); }

// Position 1 (the title) lies before every item, so the menu starts on its first visible item.
void GameLoop::menuSet(int menuIndex) { menuSet(menuIndex, kMenuTitleEntry, true); }

void GameLoop::menuSet(int menu, int menuPos, boolean push)
{
    // The items run from entry 2 to N-2, so 4 is the smallest count with an item. A refusal leaves
    // menu, stacks and phase unchanged.
    if (!menus_ || !iMenuLastIndex_ || !iMenuLastPos_ || menu < 0 || menu >= kMenuRows || !menus_[menu] ||
        menus_[menu][0] < kMenuFirstItem + 2) {
        qCDebug(lcVyrnox, "menuSet: menu %d is not there", menu);
        return;
    }
    if (menu == MENU_MAIN)
        isIngameMenu = false;
    touchScreenChanged();
    iLastMenuItemsDisplayed_ = iMenuItemsDisplayed_;
    menuPreload(menu);
    // Pushed before iMenuIndex_ changes, as the position is before iMenuPos_ changes; going back
    // passes false, or the menu just left would return to the stack.
    if (push)
        menuPush(iMenuIndex_, iMenuLastIndex_);
    iPreviousMenuIndex_ = iMenuIndex_;
    iMenuIndex_ = menu;
    if (push)
        menuPush(iMenuPos_, iMenuLastPos_);
    iMenuPos_ = menuPos;
    menu_ = menus_[menu];
    computeMenuSubitemsVisible();
    menuPostload();
    if (menuType(menu) != MENU_TYPE_TEXT)
        computeMenuMaxWidth();
    setCurrentPhase(PHASE_MENU);
}

void GameLoop::menuPreload(int menu)
{
    if (menu == MENU_MAIN) {
        int* row = menus_[menu];
        for (int i = kMenuFirstItem; i <= row[0]; ++i)
            if ((row[i] & kMenuTextIdMask) == ITEM_TEXT_STORE)
                row[i] &= ~kMenuHidden;
    } else if (menuType(menu) != MENU_TYPE_SELECT) {
        menuSelectTextFont();
        iMenuMaxTextRows_ = menuTextRowsThatFit();
    }
}

void GameLoop::menuPostload()
{
    if (menuType(iMenuIndex_) == MENU_TYPE_TEXT) {
        menuPrepareTextPage();
        return;
    }
    iTxtMenuAnchor_ = LEFT;
    computeMenuItemWidth();
}

void GameLoop::menuPush(int value, int* array)
{
    // Copied from the deep end so that nothing is overwritten early: pushing 9 on 3, 2, -1, -1
    // gives 9, 3, 2, -1.
    for (int i = kMenuStackDepth - 1; i > 0; --i)
        array[i] = array[i - 1];
    array[0] = value;
}

// The last entry keeps its value, so a history deeper than the stack repeats its oldest menu.
int GameLoop::menuPop(int* array)
{
    const int value = array[0];
    for (int i = 0; i < kMenuStackDepth - 1; ++i)
        array[i] = array[i + 1];
    // An empty position stack also gives 2, which is the first item of the main menu.
    return value < 0 ? kMenuPopDefault : value;
}

void GameLoop::setFirstSoundMenu() { menuSet(MENU_SOUND_QUESTION, kMenuFirstItem); }

// setLanguage ends in the sound question, so that is the first menu shown.
void GameLoop::setFirstMenu() { setLanguage(bLanguageFromLocale_ ? menuLocaleLanguagePosition() : iLanguageIndex_); }

int GameLoop::menuVisibleBetween(int from, int to) const
{
    int count = 0;
    for (int i = from; i <= to; ++i)
        if (!menuEntryHidden(i))
            ++count;
    return count;
}

int GameLoop::menuTopFurnitureHeight() const
{
    const Sprodel* top = menuSprite(kSpriteTitleTop);
    return top ? top->getFrameHeight(0) + 1 : 11;
}

int GameLoop::menuBottomFurnitureHeight() const
{
    const Sprodel* bottom = menuSprite(kSpriteTitleBottom);
    return bottom ? bottom->getFrameHeight(0) : 1;
}

int GameLoop::menuScrollArrowHeight() const
{
    const Sprodel* arrows = menuSprite(kSpriteArrows);
    return arrows ? arrows->getFrameHeight(ARROW_UP) : 0;
}

int GameLoop::menuAvailableHeight() const
{
    // Can be small or negative on a low screen; computeMenuSubitemsVisible then still allows one
    // item.
    return m_nScreenHeight - menuTopFurnitureHeight() - FONT_MENU_HEIGHT - menuBottomFurnitureHeight() -
           FONT_TITLE_HEIGHT - kMenuTitleRoom;
}

int GameLoop::menuScrollArrowsRoom() const { return 2 * (menuScrollArrowHeight() + kScrollArrowMargin); }

void GameLoop::computeMenuSubitemsVisible()
{
    const int last = menuEntryCount() - 2;
    iMenuItemsVisible_ = 0;
    iMenuFirstVisiblePos_ = 0;
    for (int i = kMenuFirstItem; i <= last; ++i) {
        if (menuEntryHidden(i))
            continue;
        if (iMenuItemsVisible_++ == 0)
            iMenuFirstVisiblePos_ = i;
    }
    const int available = menuAvailableHeight();
    // With 200 pixels free, five items fit exactly; a sixth brings in the arrows, and if these
    // take 28, (200 - 28) / 40 leaves room for four.
    if (iMenuItemsVisible_ <= available / kMenuSlotHeight)
        iMaxSubitemsOnScreen_ = available / kMenuSlotHeight;
    else
        iMaxSubitemsOnScreen_ = (available - menuScrollArrowsRoom()) / kMenuSlotHeight;
    iMaxSubitemsOnScreen_ = max(iMaxSubitemsOnScreen_, 1);
    if (iMenuPos_ < iMenuFirstVisiblePos_)
        iMenuPos_ = iMenuFirstVisiblePos_;
    iMenuItemsDisplayed_ = min(iMenuItemsVisible_, iMaxSubitemsOnScreen_);
}

void GameLoop::computeFirstMenuItem()
{
    const int last = menuEntryCount() - 2;
    const int most = iMaxSubitemsOnScreen_;
    if (iStartMenuPos_ == 0) {
        iStartMenuPos_ = iMenuFirstVisiblePos_;
        return;
    }
    if (iMenuPos_ < iStartMenuPos_)
        iStartMenuPos_ = iMenuPos_;
    if (menuVisibleBetween(iMenuFirstVisiblePos_, last) <= most) {
        iStartMenuPos_ = iMenuFirstVisiblePos_;
        return;
    }
    const int before = menuVisibleBetween(iStartMenuPos_, iMenuPos_ - 1);
    // With room for 4, the start at 2 and the selection at 7, five entries lie before it, so the
    // start moves by two to 4 and items 4 to 7 show.
    if (before >= most) {
        // Scrolled down until the selection is the last item shown.
        for (int k = before - most + 1; k > 0; ++iStartMenuPos_)
            if (!menuEntryHidden(iStartMenuPos_))
                --k;
        return;
    }
    // Counts the selection itself. With the start at 5, the selection at 6 and the last item 7, 1
    // + 2 fill three of four places, so the start moves back to 4.
    const int after = menuVisibleBetween(iMenuPos_, last);
    if (before + after < most) {
        // Each visible entry passed counts one: the entry tested is the one at the start before the step.
        for (int k = most - (before + after); iStartMenuPos_ > 1 && k > 0; --iStartMenuPos_)
            if (!menuEntryHidden(iStartMenuPos_))
                --k;
    }
}

// The menus' measured text: item widths, and text screens laid out into rows.
#include "shell/GameLoop.h"
#include "shell/MathUtils.h"
#include "sprites/Sprodel.h"

int GameLoop::menuTextRowsThatFit() const
{
    const int lineHeight = FONT_TEXT_HEIGHT;
    return lineHeight > 0 ? (m_nScreenHeight - (FONT_TITLE_HEIGHT + 24) - 8) / lineHeight : 0;
}

void GameLoop::menuClearTextScreen()
{
    iMenuTextRows_ = 0;
    iMenuTextRowIndex_ = 0;
}

void GameLoop::menuPrepareTextPage() { menuClearTextScreen(); }

void GameLoop::menuSelectTextFont() {}

void GameLoop::computeMenuMaxWidth()
{
    iMaxMenuWidth = 0;
    iMaxMenuIconWidth = 0;
    Sprodel* icons = menuSprite(kSpriteMenuIcons);
    for (int pos = kMenuFirstItem; icons && pos <= menuEntryCount() - 2; ++pos)
        if (menuIcons_[iMenuIndex_][pos] != kMenuNoIcon)
            iMaxMenuIconWidth = max(iMaxMenuIconWidth, icons->getFrameWidth(menuIcons_[iMenuIndex_][pos]) * 12 / 5);
    iMaxMenuWidth += iMaxMenuIconWidth + iMaxMenuIconWidth / 2;
}

void GameLoop::computeMenuItemWidth() { iCurrentMenuItemWidth_ = 0; }

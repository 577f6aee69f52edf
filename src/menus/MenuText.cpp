// The menus' measured text: item widths, and text screens laid out into rows.
#include "graphics/Graphics.h"
#include "shell/GameLoop.h"
#include "text/FontIds.h"
#include "text/TextIds.h"
#include "shell/MathUtils.h"
#include "sprites/Sprodel.h"
#include <cwchar>

int GameLoop::menuTextRowsThatFit() const
{
    const int lineHeight = FONT_TEXT_HEIGHT + txtGetLineSpace();
    return lineHeight > 0 ? (m_nScreenHeight - (FONT_TITLE_HEIGHT + 24) - 8) / lineHeight : 0;
}

void GameLoop::menuSelectTextFont() { fntFontSet(FNT_TEXT); }

void GameLoop::menuClearTextScreen()
{
    iMenuTextRows_ = 0;
    iMenuTextRowIndex_ = 0;
}

// A page that fits is laid out at the page's width; a longer one leaves room for the scroll bar.
void GameLoop::menuPrepareTextPage()
{
    menuSelectTextFont();
    iMenuMaxTextRows_ = menuTextRowsThatFit();
    const int text = iMenuIndex_ == MENU_HELP_CONTROLS ? help_controls_texts[0] : menuEntryText(kMenuFirstItem);
    const int fits = m_nScreenWidth - kTextPageFitMargin, scrolls = m_nScreenWidth - kTextPageScrollMargin;
    menuPrepareTextScreen(text, txtGetTextNbLines(text, fits) <= iMenuMaxTextRows_ ? fits : scrolls);
}

void GameLoop::menuPrepareTextScreen(int textId, int width)
{
    iMenuTextSingleData_[0] = textId;
    menuPrepareTextScreen(1, iMenuTextSingleData_, width);
}

// Only the first text of the list is laid out: one row per line, each naming its text and line.
void GameLoop::menuPrepareTextScreen(int textCount, int* textIds, int width)
{
    menuSelectTextFont();
    iMenuTextRowIndex_ = 0;
    iMenuTextRows_ = 0;
    if (textCount > 0 && iMenuTextData_) {
        const int lines = max(1, txtGetTextNbLines(textIds[0], width));
        // The row table holds kMenuTextRowsMax rows; a longer text shows its first lines only.
        for (int line = 0; line < lines && iMenuTextRows_ < kMenuTextRowsMax; ++line, ++iMenuTextRows_) {
            iMenuTextData_[2 * iMenuTextRows_] = textIds[0];
            iMenuTextData_[2 * iMenuTextRows_ + 1] = line;
        }
    }
    iMenuMaxTextRows_ =
        FONT_TEXT_HEIGHT > 0 ? (m_nScreenHeight - (FONT_TITLE_HEIGHT + 24) - 8) / FONT_TEXT_HEIGHT : 0;
    iMenuTextRowsDisplayed_ = min(iMenuTextRows_, iMenuMaxTextRows_);
}

// A label composed by a format of up to three %ls fields; null fields are empty.
int GameLoop::menuComposedWidth(const wchar_t* format, const wchar_t* a, const wchar_t* b, const wchar_t* c)
{
    wchar_t composed[kComposedLength];
    std::swprintf(composed, kComposedLength, format, a ? a : L"", b ? b : L"", c ? c : L"");
    return txtGetStringWidth(composed);
}

int GameLoop::menuComposedTextWidth(const wchar_t* format, int a, int b, int c)
{
    wchar_t* texts[3] = {};
    const int ids[3] = {a, b, c};
    for (int i = 0; i < 3; ++i)
        texts[i] = ids[i] >= 0 ? txtConvertTextToString(ids[i]) : nullptr;
    const int width = menuComposedWidth(format, texts[0], texts[1], texts[2]);
    for (wchar_t* t : texts)
        delete[] t;
    return width;
}

int GameLoop::menuHighScore(int pos) const
{
    const int scores[] = {gameHighscoreEasy, gameHighscoreNormal, gameHighscoreOriginal};
    const int difficulty = pos - kMenuFirstItem;
    return difficulty >= DIFFICULTY_EASY && difficulty < DIFFICULTY_CHALLENGE ? scores[difficulty] : 0;
}

int GameLoop::menuEntryWidth(int pos)
{
    const int text = menuEntryText(pos);
    if (iMenuIndex_ == MENU_NEW_GAME && pos > kMenuFirstItem)
        return menuComposedTextWidth(L"%ls   %ls", menuNewGameWidestLabel(), TXT_CHALLENGE);
    if (iMenuIndex_ == MENU_OPTIONS && menuIsOptionValueItem(text))
        return menuOptionItemWidth(text);
    if (menuIsScoreLine(pos)) {
        wchar_t* label = txtConvertTextToString(text);
        wchar_t composed[kComposedLength];
        std::swprintf(composed, kComposedLength, L"%ls: %d", label ? label : L"", menuHighScore(pos));
        delete[] label;
        return txtGetStringWidth(composed);
    }
    return txtGetStringWidth(text);
}

namespace {
// The sound item shows ON or OFF.
constexpr int kSoundValueCount = 2;
}

bool GameLoop::menuIsOptionValueItem(int text)
{
    return text == ITEM_TEXT_SOUND || text == ITEM_TEXT_TOUCH_MODE || text == ITEM_TEXT_LANGUAGE;
}

int GameLoop::menuOptionValueCount(int text) const
{
    if (text == ITEM_TEXT_SOUND)
        return kSoundValueCount;
    return text == ITEM_TEXT_TOUCH_MODE ? kTouchModeCount : iTxtLanguagesUsedIndexCount;
}

wchar_t* GameLoop::menuOptionValue(int text, int k)
{
    if (text == ITEM_TEXT_SOUND)
        return txtConvertTextToString(k == 0 ? TXT_ON : TXT_OFF);
    return text == ITEM_TEXT_TOUCH_MODE ? txtConvertTextToString(TXT_FOLLOW + k) : menuLanguageName(k);
}

// An option item is as wide as its label, the gap and the widest value it can show, so that no
// value, once stepped to, runs into its label.
int GameLoop::menuOptionItemWidth(int text)
{
    wchar_t* label = txtConvertTextToString(text);
    int widest = 0;
    for (int k = 0; k < menuOptionValueCount(text); ++k) {
        wchar_t* value = menuOptionValue(text, k);
        widest = max(widest, menuComposedWidth(kOptionItemFormat, label, value));
        delete[] value;
    }
    delete[] label;
    return widest;
}

// The values of the new-game menu line up after the widest of its value labels.
int GameLoop::menuNewGameWidestLabel()
{
    int widest = ITEM_TEXT_PLAYERS;
    for (int text : {ITEM_TEXT_DIFFICULTY, ITEM_TEXT_STAGE})
        if (txtGetStringWidth(text) > txtGetStringWidth(widest))
            widest = text;
    return widest;
}

int GameLoop::menuNewGameLabelWidth() { return txtGetStringWidth(menuNewGameWidestLabel()); }

void GameLoop::computeMenuMaxWidth()
{
    iMaxMenuWidth = 0;
    iMaxMenuIconWidth = 0;
    const int first = menuType(iMenuIndex_) == MENU_TYPE_CONFIRM ? kMenuFirstItem : kMenuTitleEntry;
    for (int pos = first; pos <= menuEntryCount() - 2; ++pos) {
        if (menuEntryHidden(pos))
            continue;
        fntFontSet(pos == kMenuTitleEntry ? FNT_TITLE : FNT_TEXT);
        iMaxMenuWidth = max(iMaxMenuWidth, menuEntryWidth(pos));
    }
    fntFontSet(FNT_TEXT);
    Sprodel* icons = menuSprite(kSpriteMenuIcons);
    for (int pos = kMenuFirstItem; icons && pos <= menuEntryCount() - 2; ++pos)
        if (menuIcons_[iMenuIndex_][pos] != kMenuNoIcon)
            iMaxMenuIconWidth = max(iMaxMenuIconWidth, icons->getFrameWidth(menuIcons_[iMenuIndex_][pos]) * 12 / 5);
    iMaxMenuWidth += iMaxMenuIconWidth + iMaxMenuIconWidth / 2;
    // A long title in the wide title font would push the frame and its rings off the screen.
    iMaxMenuWidth = min(iMaxMenuWidth, m_nScreenWidth - kMenuWidthMargin);
}

void GameLoop::computeMenuItemWidth()
{
    const int text = menuSelectedText();
    iCurrentMenuItemWidth_ = txtGetStringWidth(text);
    if (text == ITEM_TEXT_SOUND) {
        iCurrentMenuItemWidth_ += txtGetStringWidth(soundTextId_) + txtGetStringWidth(L": ");
    }
}

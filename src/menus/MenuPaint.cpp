// Menu painting: the background, the menu frame, title and item bubbles, icons and arrows, text pages,
// the touch buttons of every painted item, and the translucent rectangle.
#include "graphics/Graphics.h"
#include "shell/GameLoop.h"
#include "text/FontIds.h"
#include "text/TextIds.h"
#include "shell/MathUtils.h"
#include "sprites/Sprodel.h"
#include "text/FontString.h"
#include <cwchar>

namespace {
// Bubble colours: fill, then the rings one, two and three pixels outside.
struct BubbleColours {
    int fill, ring1, ring2, ring3;
};
constexpr BubbleColours kItemBubble = {0x000000, 0x338833, 0x225522, 0x111111};
constexpr BubbleColours kSelectedBubble = {0x2277BB, 0x2266AA, 0x114477, 0x111111};
constexpr BubbleColours kTitleBubble = {0x225522, 0x225522, 0x222255, 0xFF9900};
constexpr BubbleColours kQuestionBubble = {0x55AA55, 0x888888, 0x000000, 0x000000};
constexpr BubbleColours kPageBubble = {0x000000, 0x338833, 0x225522, 0x111111};
constexpr BubbleColours kScrollBarBubble = {0x000000, 0x000000, 0x338833, 0x338833};
constexpr int kMenuFrameColour = 0x55AA55;
constexpr int kScrollThumbColour = 0xFFFFFF;
constexpr int kScrollThumbWidth = 4;
constexpr int kScrollThumbHeight = 10;
// Item bubbles are 30 pixels high in their 40-pixel slots; touch areas reach 3 pixels beyond them.
constexpr int kItemBubbleHeight = 30;
constexpr int kTouchMargin = 3;
constexpr int kArrowTouchSide = 40;
// The item column ends with its last bubble: it leaves out the gap below it.
constexpr int kSlotGap = kMenuSlotHeight - kItemBubbleHeight;
// A bubble's rings reach this far outside it.
constexpr int kBubbleRingsWidth = 3;

// The menu frame reaches this far round what it holds; it is one pixel larger still, as a bubble's fill
// covers one column and one row more than its width and height.
constexpr int kFramePadding = 8;
constexpr int kFrameGrowth = 2 * kFramePadding + 1;
// A select menu's title row: the title font's height and this gap before the first slot. The top the
// column would have if centred alone is the row's middle: the slots move down by half the row, the
// frame up by half.
constexpr int kTitleRowGap = 10;
// The title bubble and its text box end this far below that middle.
constexpr int kTitleBaseDrop = 4;
// The answers of the quit-game question sit this much lower than those of the other questions.
constexpr int kQuitGameAnswersDrop = 8;
// A question ends kQuestionBaseDrop below the top of a block centred on the screen: the answers'
// column, one text line and kQuestionCentringExtra more.
constexpr int kQuestionCentringExtra = 9;
constexpr int kQuestionBaseDrop = 1;
// The question's bubble is this much larger than its text on every side.
constexpr int kQuestionPadding = 8;
}

namespace {
// A one-pixel ring d pixels outside the rectangle from (x, y) to (right, bottom), both included.
void paintRing(Graphics* g, int colour, int x, int y, int right, int bottom, int d)
{
    g->setColor(colour);
    g->drawLine(x - d, y - d, right + d, y - d);
    g->drawLine(x - d, bottom + d, right + d, bottom + d);
    g->drawLine(x - d, y - d, x - d, bottom + d);
    g->drawLine(right + d, y - d, right + d, bottom + d);
}
}

// w and h are distances to the last pixel, so the fill covers w + 1 by h + 1 pixels. The rings lie
// outside that, and callers must leave three more pixels on each side. A width of 0 is valid and
// gives a one-pixel column, which the scroll bar uses.
void GameLoop::menuPaintBubble(Graphics* g, int fill, int ring1, int ring2, int ring3, int x, int y, int w, int h)
{
    g->setColor(fill);
    g->fillRect(x, y, w + 1, h + 1);
    paintRing(g, ring1, x, y, x + w, y + h, 1);
    paintRing(g, ring2, x, y, x + w, y + h, 2);
    // The outer ring leaves the corners out, which rounds the frame.
    g->setColor(ring3);
    // These lines run from x - 1 to x + w + 1, two pixels short of the square corner at each end.
    g->drawLine(x - 1, y - 3, x + w + 1, y - 3);
    g->drawLine(x - 1, y + h + 3, x + w + 1, y + h + 3);
    g->drawLine(x - 3, y - 1, x - 3, y + h + 1);
    g->drawLine(x + w + 3, y - 1, x + w + 3, y + h + 1);
}

// Covers the rectangle with copies of one square tile filled with the colour. The tile is kept
// between calls and filled again only when the colour changes, so repeated calls with one colour
// cost just the drawing.
void GameLoop::FillAlphaRect(Graphics* g, int x, int y, int w, int h, int color)
{
    const int side = kAlphaTileSide;
    if (!m_arrAlphaRectBuffer) {
        m_arrAlphaRectBuffer = new int[side * side];
        m_oldAlphaRectColor = -1;
        if (!m_arrAlphaRectBuffer)
            return;
    }
    if (color != m_oldAlphaRectColor) {
        for (int i = 0; i < side * side; ++i)
            m_arrAlphaRectBuffer[i] = color;
        m_oldAlphaRectColor = color;
    }
    // The last tile of a row or column is cut to what remains: a width of two and a half sides
    // takes two full tiles and a half one. A width or height of zero or less draws nothing.
    for (int ty = y; ty < y + h; ty += side)
        for (int tx = x; tx < x + w; tx += side)
            g->drawRGB(m_arrAlphaRectBuffer, side * side, 0, side, tx, ty, min(side, x + w - tx), min(side, y + h - ty),
                       true);
}

GameLoop::MenuLayout GameLoop::menuLayout() const
{
    MenuLayout l;
    const int w = m_nScreenWidth, h = m_nScreenHeight;
    const int h1 = menuTopFurnitureHeight(), h2 = menuBottomFurnitureHeight();
    const int fm = FONT_MENU_HEIGHT, ft = FONT_TITLE_HEIGHT;
    const int column = iMenuItemsDisplayed_ * kMenuSlotHeight - kSlotGap;
    // The height between the furniture that the column leaves free, and the column's top when centred in it.
    const int spare = h - h1 - fm - h2 - column;
    const int centred = h1 + spare / 2;
    const int available = menuAvailableHeight();
    l.scrolling = iMenuItemsVisible_ > available / kMenuSlotHeight;
    l.arrowHeight = menuScrollArrowHeight();
    const int arrows = l.scrolling ? menuScrollArrowsRoom() : 0;
    const int arrowGap = l.scrolling ? l.arrowHeight + kScrollArrowMargin : 0;
    const int titleBase = (h1 + kTitleBaseDrop) + spare / 2;
    l.frameX = (w - iMaxMenuWidth) / 2 - kFramePadding;
    l.frameW = iMaxMenuWidth + kFrameGrowth;
    if (menuType(iMenuIndex_) == MENU_TYPE_CONFIRM) {
        l.slotsTop = centred + (iMenuIndex_ == MENU_QUIT_GAME_CONFIRM ? kQuitGameAnswersDrop : 0);
        l.questionBase = (h - fm - column - kQuestionCentringExtra) / 2 + kQuestionBaseDrop;
        if (iMenuIndex_ == MENU_QUIT_CONFIRM) {
            // A one-line question's bubble, its rings included, must clear the planet at the top of the screen.
            const Sprodel* top = menuSprite(kSpriteTitleTop);
            const int oneLineBubbleTop = l.questionBase - fm - 2 * kQuestionPadding;
            const int clearance = (top ? top->getFrameHeight(0) : 0) + kBubbleRingsWidth - oneLineBubbleTop;
            if (clearance > 0) {
                l.slotsTop += clearance;
                l.questionBase += clearance;
            }
        }
        l.frameY = l.slotsTop - kFramePadding;
        l.frameH = column + kFrameGrowth;
        return l;
    }
    const int titleRow = ft + kTitleRowGap;
    l.slotsTop = centred + titleRow / 2;
    // The title bubble, and the frame round it, reach up to hold the accents above the title's line.
    l.titleTop = (h1 + kTitleBaseDrop) + (spare - arrows) / 2 - ft - kTitleAccentRoom;
    l.titleBoxHeight = titleBase - arrowGap;
    l.frameY = centred - arrowGap - titleRow / 2 - kFramePadding - kTitleAccentRoom;
    l.frameH = column + arrows + titleRow + kFrameGrowth + kTitleAccentRoom;
    if (iMenuIndex_ == MENU_NEW_GAME && gameDifficulty == DIFFICULTY_CHALLENGE) {
        // With the players and stage items hidden the menu keeps its top where the full menu has it: it
        // moves up by half the slots the full menu shows beyond the items left (every item when they fit).
        const int items = menuItemCount();
        const int fullMenuSlots = available < items * kMenuSlotHeight ? (available - arrows) / kMenuSlotHeight : items;
        const int shift = (fullMenuSlots - (items - kChallengeHiddenItems)) * kMenuSlotHeight / 2;
        l.slotsTop -= shift;
        l.titleTop -= shift;
        l.titleBoxHeight -= shift;
        l.frameY -= shift;
    }
    return l;
}

// Paints from back to front and, on the way, registers the touch buttons at the places where
// things are drawn. The layout has to be stored before the frame, title and items, which read
// menuLayout_ instead of computing their own positions.
void GameLoop::menuPaint(Graphics* g)
{
    if (!menu_)
        return;
    g->setClip(0, 0, m_nScreenWidth, m_nScreenHeight);
    menuPaintBackground(g);
    // Computed anew for every frame, so a change of menu or of hidden items shows at the next
    // paint.
    menuLayout_ = menuLayout();
    menuPaintMenuBubble(g);
    const int type = menuType(iMenuIndex_);
    // A confirmation has no title bubble; menuPaintTitleText draws one around the question, sized
    // to its text.
    if (type != MENU_TYPE_CONFIRM)
        menuPaintTitleBubble(g, kTitleBubble.fill, kTitleBubble.ring1, kTitleBubble.ring2, kTitleBubble.ring3);
    if (menuEntryText(kMenuTitleEntry) != TXT_EMPTY)
        menuPaintTitleText(g);
    if (type == MENU_TYPE_TEXT)
        menuPaintTextPage(g);
    else
        menuPaintSelectMenu(g);
    g->setColor(0);
}

void GameLoop::menuPaintBackground(Graphics* g)
{
    const int type = menuType(iMenuIndex_);
    if (iMenuIndex_ == MENU_SOUND_QUESTION) {
        g->setColor(0);
        g->fillRect(0, 0, m_nScreenWidth, m_nScreenHeight);
    } else if (type == MENU_TYPE_TEXT) {
        // The page's frame covers the whole screen.
    } else if (isIngameMenu) {
        paintLevelAndObjects(g);
        // The menu needs the whole screen, whatever clip the level painting leaves.
        g->setClip(0, 0, m_nScreenWidth, m_nScreenHeight);
    } else {
        paintGameSplash(g, false);
    }
}

void GameLoop::menuPaintMenuBubble(Graphics* g)
{
    const MenuLayout& l = menuLayout_;
    // right and bottom are the last pixels inside the frame, as paintRing expects; the fill below
    // adds 1 to turn them back into sizes.
    int x = l.frameX, y = l.frameY, right = l.frameX + l.frameW - 1, bottom = l.frameY + l.frameH - 1;
    if (menuType(iMenuIndex_) == MENU_TYPE_TEXT) {
        // Leaves exactly two pixels at the left, top and right for the black rings: on a screen
        // 320 wide the frame ends at 317 and the rings take 318 and 319. At the bottom the frame
        // reaches the last row and the rings fall outside the screen.
        x = 2;
        y = 2;
        right = m_nScreenWidth - 3;
        bottom = m_nScreenHeight - 1;
    }
    g->setColor(kMenuFrameColour);
    g->fillRect(x, y, right - x + 1, bottom - y + 1);
    paintRing(g, 0, x, y, right, bottom, 1);
    paintRing(g, 0, x, y, right, bottom, 2);
}

void GameLoop::menuPaintTitleBubble(Graphics* g, int fill, int ring1, int ring2, int ring3)
{
    const int w = m_nScreenWidth;
    if (menuType(iMenuIndex_) == MENU_TYPE_TEXT) {
        menuPaintBubble(g, fill, ring1, ring2, ring3, 3, kTextTitleTop - kTitleAccentRoom, w - 7,
                        FONT_TITLE_HEIGHT + kTitleAccentRoom);
        if (Sprodel* arrows = menuSprite(kSpriteArrows))
            arrows->paintFrame(g, ARROW_BACK, 1, kTextTitleTop + FONT_TITLE_HEIGHT / 2, 0);
        addTouchButton(1, 1, kArrowTouchSide, kArrowTouchSide, kActSoftKey2);
        return;
    }
    menuPaintBubble(g, fill, ring1, ring2, ring3, (w - iMaxMenuWidth) / 2, menuLayout_.titleTop, iMaxMenuWidth,
                    FONT_TITLE_HEIGHT + kTitleAccentRoom);
}

// Confirmation questions in the text font inside their own bubble; other titles in the title font.
void GameLoop::menuPaintTitleText(Graphics* g)
{
    const int w = m_nScreenWidth, title = menuEntryText(kMenuTitleEntry);
    const int type = menuType(iMenuIndex_);
    if (type == MENU_TYPE_CONFIRM) {
        fntFontSet(FNT_TEXT);
        fntSetPalette(INK_WHITE);
        const int wrap = w - kQuestionWrapMargin;
        const int lines = max(1, txtGetTextNbLines(title, wrap));
        const int textWidth = lines > 1 ? wrap : txtGetStringWidth(title);
        const int base = menuLayout_.questionBase;
        menuPaintBubble(g, kQuestionBubble.fill, kQuestionBubble.ring1, kQuestionBubble.ring2, kQuestionBubble.ring3,
                        (w - textWidth) / 2 - kQuestionPadding, base - FONT_MENU_HEIGHT * lines - 2 * kQuestionPadding,
                        textWidth + 2 * kQuestionPadding, FONT_MENU_HEIGHT * lines + 2 * kQuestionPadding);
        txtDrawTextInBox(g, title, (w - wrap) / 2, 0, wrap, base - kQuestionPadding, 0, BOTTOM | HCENTER);
        return;
    }
    fntFontSet(FNT_TITLE);
    const int box = type == MENU_TYPE_TEXT ? FONT_TITLE_HEIGHT + kTextTitleTop : menuLayout_.titleBoxHeight;
    txtDrawTextInBox(g, title, 1, 0, w - 2, box, 0, BOTTOM | HCENTER);
    fntFontSet(FNT_TEXT);
}

// Right-aligned values end a gap before the room of the selected item's right value arrow, so that
// an option item keeps its two spaces between label and value also in a menu held to the width cap.
int GameLoop::menuValueRight() const { return menuRightArrowLeft() - kValueArrowGap; }

// The right value arrow ends one pixel inside its bubble.
int GameLoop::menuRightArrowLeft() const
{
    const Sprodel* arrows = menuSprite(kSpriteArrows);
    return (m_nScreenWidth - iMaxMenuWidth) / 2 + iMaxMenuWidth - (arrows ? arrows->getFrameWidth(ARROW_RIGHT) : 0) - 1;
}

void GameLoop::menuPaintItemLabel(Graphics* g, int pos, int slotTop)
{
    const int text = menuEntryText(pos);
    const int x = iMenuXPos_, y = slotTop + (kItemBubbleHeight - FONT_MENU_HEIGHT) / 2;
    wchar_t value[kComposedLength];
    fntFontSet(FNT_TEXT);
    fntSetPalette(INK_WHITE);
    if (iMenuIndex_ == MENU_NEW_GAME && pos > kMenuFirstItem && text != TXT_BACK) {
        txtDrawText(g, text, x, y, iTxtMenuAnchor_);
        if (text == ITEM_TEXT_STAGE) {
            std::swprintf(value, kComposedLength, L" %d", gameSelectLevel + 1);
        } else if (text == ITEM_TEXT_PLAYERS) {
            std::swprintf(value, kComposedLength, L" %d", gamePlayers);
        } else {
            wchar_t* name = txtConvertTextToString(TXT_EASY + gameDifficulty);
            std::swprintf(value, kComposedLength, L" %ls", name ? name : L"");
            delete[] name;
        }
        fntDrawString(g, value, x + menuNewGameLabelWidth(), y, iTxtMenuAnchor_);
        return;
    }
    if (iMenuIndex_ == MENU_OPTIONS && menuIsOptionValueItem(text)) {
        txtDrawText(g, text, x, y, iTxtMenuAnchor_);
        wchar_t* name = nullptr;
        if (text == ITEM_TEXT_SOUND) {
            name = txtConvertTextToString(soundTextId_);
        } else if (text == ITEM_TEXT_TOUCH_MODE) {
            if (touchMode < 0 || touchMode >= kTouchModeCount)
                touchMode = 0;
            name = txtConvertTextToString(TXT_FOLLOW + touchMode);
        } else {
            name = menuLanguageName(iLanguageIndex_);
        }
        std::swprintf(value, kComposedLength, L" %ls", name ? name : L"");
        delete[] name;
        fntDrawString(g, value, menuValueRight(), y, RIGHT);
        return;
    }
    if (menuIsScoreLine(pos)) {
        wchar_t* label = txtConvertTextToString(text);
        std::swprintf(value, kComposedLength, L"%ls:", label ? label : L"");
        delete[] label;
        fntDrawString(g, value, x, y, iTxtMenuAnchor_);
        std::swprintf(value, kComposedLength, L"%d", menuHighScore(pos));
        fntDrawString(g, value, menuValueRight(), y, RIGHT);
        return;
    }
    txtDrawText(g, text, x, y, iTxtMenuAnchor_);
}

bool GameLoop::menuIsValueItem(int pos) const
{
    const int text = menuEntryText(pos);
    if (iMenuIndex_ == MENU_NEW_GAME)
        return text == ITEM_TEXT_STAGE || text == ITEM_TEXT_PLAYERS || text == ITEM_TEXT_DIFFICULTY;
    if (iMenuIndex_ == MENU_OPTIONS)
        return menuIsOptionValueItem(text);
    return false;
}

// Items stepped by the left and right halves of their bubble.
bool GameLoop::menuIsSplitItem(int pos) const
{
    // Sound and players are value items but not split: menuStepValue ignores the direction for
    // them, so one button over the whole bubble is enough.
    const int text = menuEntryText(pos);
    if (iMenuIndex_ == MENU_NEW_GAME)
        return text == ITEM_TEXT_STAGE || text == ITEM_TEXT_DIFFICULTY;
    if (iMenuIndex_ == MENU_OPTIONS)
        return text == ITEM_TEXT_TOUCH_MODE || text == ITEM_TEXT_LANGUAGE;
    return false;
}

bool GameLoop::menuIsScoreLine(int pos) const
{
    // The score entries have no action while Back has one, which tells them apart without fixed
    // positions.
    return iMenuIndex_ == MENU_HIGH_SCORES && menuActions_[iMenuIndex_][pos] == ACT_NONE;
}

void GameLoop::menuPaintSelectMenu(Graphics* g)
{
    const int n = menuEntryCount();
    // Entries are the title, the items and two soft keys, so a count of three or less means there
    // are no items.
    if (n <= 3)
        return;
    const int w = m_nScreenWidth;
    const MenuLayout& l = menuLayout_;
    const int left = (w - iMaxMenuWidth) / 2;
    // Labels make room for the icon at their left. With a screen of 320, a bubble width of 240 and
    // an icon width of 48, left-aligned text starts at 88 and centred text is centred on 184.
    iMenuXPos_ = iTxtMenuAnchor_ == HCENTER ? w / 2 + iMaxMenuIconWidth / 2 : left + iMaxMenuIconWidth;
    computeFirstMenuItem();
    Sprodel* arrows = menuSprite(kSpriteArrows);
    const bool scrollArrows = l.scrolling && menuType(iMenuIndex_) == MENU_TYPE_SELECT;
    if (scrollArrows) {
        const int arrowY = l.slotsTop - (2 * (arrows ? arrows->getFrameWidth(ARROW_UP) : 0) / 3 + 6);
        if (arrows)
            arrows->paintFrame(g, ARROW_UP, w / 2, arrowY, 0);
        addTouchButton(w / 2 - kArrowTouchSide / 2, arrowY - kArrowTouchSide / 2, kArrowTouchSide, kArrowTouchSide,
                       kActUp);
    }
    int slotTop = l.slotsTop;
    int drawn = 0;
    // Entry n - 2 is the last item. Hidden entries take no slot and do not count as drawn, so the
    // items after them move up.
    for (int pos = iStartMenuPos_; pos < n - 1 && drawn < iMaxSubitemsOnScreen_; ++pos) {
        if (menuEntryHidden(pos))
            continue;
        menuPaintItem(g, pos, slotTop);
        slotTop += kMenuSlotHeight;
        ++drawn;
    }
    if (scrollArrows) {
        // slotTop is already one slot past the last item: after three items from 100 it is 220,
        // and the last bubble ends at 220 - 40 + 30 = 210.
        const int lastSlotBottom = slotTop - kMenuSlotHeight + kItemBubbleHeight;
        const int arrowY = lastSlotBottom + (arrows ? arrows->getFrameHeight(ARROW_DOWN) : 0) / 3 + 2 +
                           (arrows ? arrows->getFramePosY(ARROW_DOWN) : 0);
        if (arrows)
            arrows->paintFrame(g, ARROW_DOWN, w / 2, arrowY, 0);
        addTouchButton(w / 2 - kArrowTouchSide / 2, arrowY - kArrowTouchSide / 2, kArrowTouchSide, kArrowTouchSide,
                       kActDown);
    }
}

void GameLoop::menuPaintItem(Graphics* g, int pos, int slotTop)
{
    const int left = (m_nScreenWidth - iMaxMenuWidth) / 2;
    const bool scoreLine = menuIsScoreLine(pos);
    const bool blinkShowsSelection = nCurrentBlink == -1 || (nCurrentBlink > 0 && nCurrentBlink % 2 == 0);
    const bool selected = pos == iMenuPos_ && !scoreLine && blinkShowsSelection;
    const BubbleColours& c = selected ? kSelectedBubble : kItemBubble;
    menuPaintBubble(g, c.fill, c.ring1, c.ring2, c.ring3, left, slotTop, iMaxMenuWidth, kItemBubbleHeight);

    const int touchX = left - kTouchMargin, touchY = slotTop - kTouchMargin, touchW = iMaxMenuWidth + 2 * kTouchMargin;
    if (menuIsSplitItem(pos)) {
        addTouchButton(touchX, touchY, touchW / 2, kMenuSlotHeight, kActLeft, pos);
        addTouchButton(touchX + touchW / 2, touchY, touchW - touchW / 2, kMenuSlotHeight, kActRight, pos);
    } else if (iMenuIndex_ == MENU_HIGH_SCORES && !scoreLine) {
        addTouchButton(touchX, touchY, touchW, kMenuSlotHeight, kActSoftKey2, pos);
    } else if (!scoreLine) {
        addTouchButton(touchX, touchY, touchW, kMenuSlotHeight, kActSoftKey1, pos);
    }

    const int middle = slotTop + kItemBubbleHeight / 2;
    if (pos == iMenuPos_ && menuIsValueItem(pos)) {
        if (Sprodel* arrows = menuSprite(kSpriteArrows)) {
            arrows->paintFrame(g, ARROW_LEFT, left + arrows->getFramePosX(ARROW_LEFT) + 2, middle, 0);
            arrows->paintFrame(g, ARROW_RIGHT, menuRightArrowLeft() + arrows->getFramePosX(ARROW_RIGHT), middle, 0);
        }
    } else if (!scoreLine && menuIcons_[iMenuIndex_][pos] != kMenuNoIcon) {
        if (Sprodel* icons = menuSprite(kSpriteMenuIcons))
            icons->paintFrame(g, menuIcons_[iMenuIndex_][pos], left + iMaxMenuIconWidth / 4, middle, 0);
    }
    menuPaintItemLabel(g, pos, slotTop);
}

int GameLoop::menuTextPageWidth() const
{
    // A longer text gives up 18 more pixels to the scroll bar: 286 instead of 304 on a screen 320
    // wide.
    return m_nScreenWidth - (iMenuTextRows_ > iMenuMaxTextRows_ ? 34 : 16);
}

void GameLoop::menuPaintTextPage(Graphics* g)
{
    // The page's top and height are computed the same way in the bubble and scroll bar painters
    // and must be changed together. The page ends eight pixels above the bottom of the screen.
    const int x = kTextPageX, y = FONT_TITLE_HEIGHT + 24;
    const int width = menuTextPageWidth();
    const int height = m_nScreenHeight - FONT_TITLE_HEIGHT - 32;
    menuPaintTextPageBubble(g, width);
    addTouchButton(x, y, width, height, 0, TOUCH_TEXT_DRAG);
    fntFontSet(FNT_TEXT);
    fntSetPalette(INK_WHITE);
    g->setClip(0, 0, m_nScreenWidth, m_nScreenHeight);
    if (iMenuTextRows_ > 0) {
        // The table holds two numbers per row, the text id and the line within that text, so row 5
        // is at 10 and 11. One call draws the page from that line on.
        const int* row = iMenuTextData_ + 2 * iMenuTextRowIndex_;
        txtDrawTextInBox(g, row[0], x + 3, y, width - 6, iMenuMaxTextRows_ * FONT_TEXT_HEIGHT, row[1], iTxtMenuAnchor_);
    }
    if (iMenuTextRows_ > iMenuMaxTextRows_)
        menuPaintScrollbar(g);
}

void GameLoop::menuPaintTextPageBubble(Graphics* g, int w)
{
    menuPaintBubble(g, kPageBubble.fill, kPageBubble.ring1, kPageBubble.ring2, kPageBubble.ring3, kTextPageX,
                    FONT_TITLE_HEIGHT + 24, w, m_nScreenHeight - FONT_TITLE_HEIGHT - 32);
}

void GameLoop::menuPaintScrollbar(Graphics* g)
{
    const int w = m_nScreenWidth;
    const int pageY = FONT_TITLE_HEIGHT + 24, pageHeight = m_nScreenHeight - FONT_TITLE_HEIGHT - 32;
    menuPaintBubble(g, kScrollBarBubble.fill, kScrollBarBubble.ring1, kScrollBarBubble.ring2, kScrollBarBubble.ring3,
                    w - 14, FONT_TITLE_HEIGHT + 25, 0, pageHeight - 2);
    // Above zero because menuPaintTextPage calls this only for a text longer than the page; the
    // division below depends on it.
    const int range = iMenuTextRows_ - iMenuMaxTextRows_;
    g->setColor(kScrollThumbColour);
    // Multiplying before dividing keeps the thumb's movement even. With a page height of 209 and a
    // range of 10, row 5 puts the thumb 100 pixels down and row 10 puts it 200 down, where its ten
    // pixels end on the page's last row.
    g->fillRect(w - 16, pageY + iMenuTextRowIndex_ * (pageHeight - 9) / range, kScrollThumbWidth, kScrollThumbHeight);
}

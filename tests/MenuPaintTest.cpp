// Menu painting: the touch buttons each screen registers, the selected item's blink, scroll arrows and pages.
#include "MenuFixture.h"
#include "text/FontIds.h"
#include "text/TextIds.h"
#include <QImage>
#include <memory>

namespace {

// Paints single menu frames into the off-screen buffer and checks them in two ways: by the touch
// rectangles the painting registers and by the colours of chosen pixels. A test shows a menu,
// calls paint(), and then reads the buttons or pixels, which describe that latest frame until the
// next paint. A button's option is the menu position for an item, or a TOUCH_ code for scroll
// arrows, the back arrow and the text page. Most expected positions derive from the screen width,
// the font heights or the 40 pixel slot.
class MenuPaint : public MenuFixture {
protected:
    void paint()
    {
        // Painting adds to the button list, so without this reset the buttons of an earlier frame
        // would still be counted.
        app->resetTouchButtons();
        app->paintGame(app->m_screenBuffer->getGraphics());
    }
    QRgb pixel(int x, int y) const { return static_cast<QImage*>(app->m_screenBuffer->getQImage())->pixel(x, y); }
    struct Button {
        int x, y, w, h;
        ULONG64 mask;
        int option;
    };
    // Copies the application's parallel button arrays in the order of registration. Tests rely on
    // that order: the left half comes before the right one, and the up arrow before the down
    // arrow.
    std::vector<Button> buttons() const
    {
        std::vector<Button> all;
        for (int i = 0; i < app->nTouchButtonCount; ++i)
            all.push_back({app->nTouchButtonX[i], app->nTouchButtonY[i], app->nTouchButtonW[i], app->nTouchButtonH[i],
                           app->nTouchButtonK[i], app->nTouchButtonOption[i]});
        return all;
    }
    std::vector<Button> buttonsFor(int option) const
    {
        std::vector<Button> found;
        for (const Button& b : buttons())
            if (b.option == option)
                found.push_back(b);
        return found;
    }
    // The fill colour in the middle of the item bubble at this position's slot.
    QRgb bubbleFill(int pos)
    {
        const std::vector<Button> b = buttonsFor(pos);
        // An item that registered no button yields 0, which differs from every opaque colour the
        // tests expect, so the check fails instead of reading outside the vector.
        return b.empty() ? 0 : pixel(b[0].x + 6, b[0].y + 3 + 2);
    }
};

} // namespace

TEST_F(MenuPaint, EveryItemRegistersOneButtonAndValueItemsTwoHalves)
{
    show(MENU_MAIN);
    show(MENU_NEW_GAME);
    paint();
    for (int pos = 2; pos <= 6; ++pos) {
        const std::vector<Button> b = buttonsFor(pos);
        // These two items can be stepped in either direction, so each half raises its own action.
        // The players item has only two values and keeps one button over its whole width.
        const bool split = pos == posOf(86) || pos == posOf(65);
        ASSERT_EQ(b.size(), split ? 2u : 1u) << "position " << pos;
        EXPECT_EQ(b[0].h, 40);
        if (split) {
            EXPECT_EQ(b[0].mask, kActLeft);
            EXPECT_EQ(b[1].mask, kActRight);
            // The second half starts exactly where the first ends, so no tap between them is lost.
            EXPECT_EQ(b[1].x, b[0].x + b[0].w) << "the halves meet";
        } else {
            EXPECT_EQ(b[0].mask, kActSoftKey1);
            EXPECT_EQ(b[0].w, app->iMaxMenuWidth + 6);
        }
    }
    // Slots are 40 pixels apart.
    EXPECT_EQ(buttonsFor(3)[0].y - buttonsFor(2)[0].y, 40);
}

TEST_F(MenuPaint, HighScoreLinesAreNeverHighlightedNorTouchable)
{
    show(MENU_MAIN);
    show(MENU_HIGH_SCORES);
    ASSERT_EQ(app->iMenuPos_, 2) << "the menu opens on its first score line";
    paint();
    for (int pos = 2; pos <= 4; ++pos)
        EXPECT_TRUE(buttonsFor(pos).empty()) << pos;
    const std::vector<Button> back = buttonsFor(5);
    ASSERT_EQ(back.size(), 1u);
    // The back item raises the back action itself, where an ordinary item raises kActSoftKey1 to
    // run the selection.
    EXPECT_EQ(back[0].mask, kActSoftKey2);
    // The position is set directly, so the result depends on painting alone and not on key
    // handling.
    app->iMenuPos_ = 5;
    paint();
    EXPECT_EQ(bubbleFill(5), 0xFF2277BBu) << "its back item shows the selection";
}

TEST_F(MenuPaint, SelectedItemAlternatesColoursWhileItsTouchBlinks)
{
    show(MENU_MAIN);
    paint();
    struct Case {
        int blink;
        bool highlighted;
    } cases[] = {{-1, true}, {6, true}, {5, false}, {4, true}, {1, false}, {0, false}};
    for (const Case& c : cases) {
        app->nCurrentBlink = c.blink;
        paint();
        EXPECT_EQ(bubbleFill(2), c.highlighted ? 0xFF2277BBu : 0xFF000000u) << "blink " << c.blink;
        EXPECT_EQ(bubbleFill(3), 0xFF000000u) << "an unselected item, blink " << c.blink;
    }
    app->nCurrentBlink = -1;
}

TEST_F(MenuPaint, ListLongerThanTheScreenShowsScrollArrowsAndAShortOneNone)
{
    show(MENU_MAIN);
    paint();
    EXPECT_TRUE(buttonsFor(GameLoop::TOUCH_PLAIN).empty()) << "all seven items fit";
    // A shorter window: the logical screen has room for fewer items than the main menu holds.
    app->UpdateWindow(480, 560);
    show(MENU_MAIN);
    // Seven slots of 40 pixels would need 280 pixels, which is the whole logical height of a 560
    // pixel window at two window pixels to one logical pixel.
    ASSERT_LT(app->iMaxSubitemsOnScreen_, 7);
    paint();
    const std::vector<Button> arrows = buttonsFor(GameLoop::TOUCH_PLAIN);
    ASSERT_EQ(arrows.size(), 2u);
    EXPECT_EQ(arrows[0].mask, kActUp);
    EXPECT_EQ(arrows[1].mask, kActDown);
    EXPECT_EQ(arrows[0].w, 40);
    EXPECT_LT(arrows[0].y, buttonsFor(2)[0].y);
    EXPECT_GT(arrows[1].y, buttonsFor(app->iMenuPos_)[0].y);
    // Items scrolled out of view must register no button, or a finger could hit something that is
    // not painted. The number of positions with a button therefore equals the room on the screen.
    int items = 0;
    for (int pos = 2; pos <= 8; ++pos)
        items += !buttonsFor(pos).empty();
    EXPECT_EQ(items, app->iMaxSubitemsOnScreen_);
}

TEST_F(MenuPaint, TextScreenRegistersItsBackArrowAndItsDragArea)
{
    show(MENU_MAIN);
    show(MENU_ABOUT);
    paint();
    const std::vector<Button> back = buttonsFor(GameLoop::TOUCH_PLAIN);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].mask, kActSoftKey2);
    EXPECT_EQ(back[0].x, 1);
    EXPECT_EQ(back[0].y, 1);
    EXPECT_EQ(back[0].w, 40);
    const std::vector<Button> page = buttonsFor(GameLoop::TOUCH_TEXT_DRAG);
    ASSERT_EQ(page.size(), 1u);
    // An empty mask means that touching the page raises no action; the area exists only to be
    // dragged.
    EXPECT_EQ(page[0].mask, 0u);
    EXPECT_EQ(page[0].x, 8);
}

TEST_F(MenuPaint, LogoCoverTileIsRefilledOnlyWhenItsColourChanges)
{
    Graphics* g = app->m_screenBuffer->getGraphics();
    // The area is larger than the 64 by 64 tile in both directions, so its size must not influence
    // the size of the buffer.
    app->FillAlphaRect(g, 0, 0, 130, 70, 0x80000000);
    int* tile = app->m_arrAlphaRectBuffer;
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(app->m_oldAlphaRectColor, static_cast<int>(0x80000000));
    tile[0] = 0x12345678; // a mark that only a refill would overwrite
    app->FillAlphaRect(g, 0, 0, 10, 10, 0x80000000);
    // The colour equals m_oldAlphaRectColor, so the mark survives the second call.
    EXPECT_EQ(tile[0], 0x12345678);
    app->FillAlphaRect(g, 0, 0, 10, 10, 0x40FFFFFF);
    EXPECT_EQ(app->m_arrAlphaRectBuffer, tile) << "one tile for every colour";
    EXPECT_EQ(tile[0], 0x40FFFFFF);
    // The last of the 4096 pixels is checked as well, since a refill that stopped early would
    // leave the old colour at the end.
    EXPECT_EQ(tile[64 * 64 - 1], 0x40FFFFFF);
}

TEST_F(MenuPaint, PageThatFitsIsEighteenPixelsWiderThanOneThatScrollsAndHasNoScrollBar)
{
    show(MENU_MAIN);
    // Help is opened first so that the back action further down returns to it, and the controls
    // page is then opened from there.
    show(MENU_HELP);
    show(MENU_ABOUT);
    ASSERT_GT(app->iMenuTextRows_, 0);
    EXPECT_LE(app->iMenuTextRows_, app->iMenuMaxTextRows_);
    paint();
    const int fitting = buttonsFor(GameLoop::TOUCH_TEXT_DRAG)[0].w;
    const int w = app->m_nScreenWidth;
    // The page keeps 8 pixels free on both sides: on a 240 pixel wide screen it is 224 wide, and
    // 206 once the scroll bar takes its 18.
    EXPECT_EQ(fitting, w - 16);
    const int pageY = app->FONT_TITLE_HEIGHT + 24;
    EXPECT_EQ(pixel(w - 15, pageY + 4), 0xFF000000u) << "no scroll bar, no thumb";
    act(ACT_BACK);
    show(MENU_HELP_CONTROLS);
    ASSERT_GT(app->iMenuTextRows_, app->iMenuMaxTextRows_) << "the controls page is the long one";
    // The number of rows depends on the wrap width, and that width depends on whether a scroll bar
    // is needed. A long page has to be counted at the narrower width, or its last rows could not
    // be reached.
    EXPECT_EQ(app->iMenuTextRows_, app->txtGetTextNbLines(TXT_HELP_CONTROLS, w - 40)) << "laid out for the scroll bar";
    paint();
    EXPECT_EQ(buttonsFor(GameLoop::TOUCH_TEXT_DRAG)[0].w, fitting - 18);
    EXPECT_EQ(pixel(w - 15, pageY + 4), 0xFFFFFFFFu) << "the thumb at the top";
    // The highest row index leaves the last page full: 30 rows with room for 20 would give 10.
    app->iMenuTextRowIndex_ = app->iMenuTextRows_ - app->iMenuMaxTextRows_;
    paint();
    // The top of the track must be empty now, which shows that the thumb moved rather than grew.
    EXPECT_EQ(pixel(w - 15, pageY + 4), 0xFF000000u);
    EXPECT_EQ(pixel(w - 15, app->m_nScreenHeight - 12), 0xFFFFFFFFu) << "the thumb at the bottom";
}

TEST_F(MenuPaint, QuestionBubbleGrowsByOneLinePerWrappedLine)
{
    // The top of the question's bubble in the middle column: the first light green pixel from the top.
    auto bubbleTop = [&] {
        for (int y = 0; y < app->m_nScreenHeight; ++y)
            if (pixel(app->m_nScreenWidth / 2, y) == 0xFF55AA55u)
                return y;
        return -1;
    };
    show(MENU_MAIN);
    show(MENU_QUIT_GAME_CONFIRM);
    paint();
    const int twoLines = bubbleTop();
    show(MENU_STORE_CONFIRM);
    paint();
    const int threeLines = bubbleTop();
    // Text is measured in the current font, so the font has to be chosen before the lines are
    // counted.
    app->fntFontSet(FNT_TEXT);
    const int wrap = app->m_nScreenWidth - 34;
    // The line counts are checked first because the height difference below means one line only if
    // the questions wrap to two and three.
    ASSERT_EQ(app->txtGetTextNbLines(TXT_QUIT_GAME_QUESTION, wrap), 2);
    ASSERT_EQ(app->txtGetTextNbLines(TXT_STORE_QUESTION, wrap), 3);
    // The bubble grows upwards, so the longer question starts at the smaller y and the difference
    // is positive.
    EXPECT_EQ(twoLines - threeLines, app->FONT_MENU_HEIGHT);
}

// In every language each menu fits the screen, and every label ends before its value begins.
TEST_F(MenuPaint, MenusFitTheScreenAndLabelsClearTheirValuesInEveryLanguage)
{
    show(MENU_MAIN);
    const int w = app->m_nScreenWidth;
    for (int position = 0; position < app->iTxtLanguagesUsedIndexCount; ++position) {
        // A position in the list of used languages is not a language id, so it is translated
        // first. The position is stored too, because the menus work with iLanguageIndex_.
        app->txtSetTextLanguage(app->txtGetLanguageIndex(position));
        app->iLanguageIndex_ = position;
        for (int menu : {MENU_MAIN, MENU_OPTIONS, MENU_HELP, MENU_INGAME, MENU_NEW_GAME, MENU_HIGH_SCORES}) {
            show(menu);
            paint();
            const GameLoop::MenuLayout l = app->menuLayout();
            EXPECT_GE(l.frameX, 2) << "language " << position << ", menu " << menu;
            EXPECT_LE(l.frameX + l.frameW, w - 2) << "language " << position << ", menu " << menu;
            app->fntFontSet(FNT_TEXT);
            // The bubble is centred: with a 240 pixel screen and a width of 180 it runs from 30 to
            // 210.
            const int bubbleRight = (w - app->iMaxMenuWidth) / 2 + app->iMaxMenuWidth;
            // menu_[0] is the position of the last entry. The loop stops two before it because the
            // closing two entries are not items of the list.
            for (int pos = kMenuFirstItem; pos <= app->menu_[0] - 2; ++pos)
                EXPECT_LE(app->iMenuXPos_ + app->txtGetStringWidth(app->menuEntryText(pos)), bubbleRight)
                    << "language " << position << ", menu " << menu << ", item " << pos;
        }
        app->fntFontSet(FNT_TEXT);
        // New game: the values follow the widest label, and the widest value still fits the bubble.
        show(MENU_NEW_GAME);
        paint();
        const int right = (w - app->iMaxMenuWidth) / 2 + app->iMaxMenuWidth;
        for (int label : {TXT_PLAYER, TXT_DIFFICULTY, TXT_STAGE_SELECT})
            EXPECT_LE(app->txtGetStringWidth(label), app->menuNewGameLabelWidth()) << position;
        // Stepping through the names this way needs the text ids from TXT_EASY to TXT_CHALLENGE to
        // stay consecutive.
        for (int value = TXT_EASY; value <= TXT_CHALLENGE; ++value) {
            // The converted string is an array owned by the caller, hence the array form of
            // unique_ptr.
            std::unique_ptr<wchar_t[]> name(app->txtConvertTextToString(value));
            const std::wstring shown = L" " + std::wstring(name.get());
            EXPECT_LE(app->iMenuXPos_ + app->menuNewGameLabelWidth() + app->txtGetStringWidth(shown.c_str()), right)
                << "language " << position << ", difficulty text " << value;
        }
        // Options: each value, right-aligned, starts after its label.
        show(MENU_OPTIONS);
        paint();
        struct Item {
            int label;
            std::vector<int> values;
        } items[] = {{TXT_SOUND, {TXT_ON, TXT_OFF}}, {TXT_CONTROLS, {TXT_FOLLOW, TXT_SWIPE, TXT_SLIDER}}};
        for (const Item& item : items)
            for (int value : item.values) {
                std::unique_ptr<wchar_t[]> name(app->txtConvertTextToString(value));
                const std::wstring shown = L" " + std::wstring(name.get());
                // A right-aligned value starts at the right edge minus its own width, so the
                // longest value comes closest to the label.
                EXPECT_LE(app->iMenuXPos_ + app->txtGetStringWidth(item.label),
                          app->menuValueRight() - app->txtGetStringWidth(shown.c_str()))
                    << "language " << position << ", text " << value;
            }
        // Every language name is tried against the label of every language, as either may be the
        // one that makes the pair too wide.
        for (int other = 0; other < app->iTxtLanguagesUsedIndexCount; ++other) {
            std::unique_ptr<wchar_t[]> name(app->menuLanguageName(other));
            // Building a wstring from a null pointer is undefined, so the test stops here if there
            // is no name.
            ASSERT_TRUE(name) << other;
            const std::wstring shown = L" " + std::wstring(name.get());
            EXPECT_LE(app->iMenuXPos_ + app->txtGetStringWidth(TXT_LANGUAGE),
                      app->menuValueRight() - app->txtGetStringWidth(shown.c_str()))
                << "language " << position << ", name of language " << other;
        }
    }
}

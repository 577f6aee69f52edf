// Menu painting: the touch buttons each screen registers, the selected item's blink, scroll arrows and pages,
// and in every language the room of titles and the distance of option values from their labels.
#include "MenuFixture.h"
#include "sprites/Sprodel.h"
#include "text/FontIds.h"
#include "text/TextIds.h"
#include <QImage>
#include <memory>
#include <string>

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
// The new-game values stand at the item's text x plus the widest of the three value labels (texts
// 78, 86, 65), and "%S   %S" is measured with it, not with texts 78 (PLAYER) and 90: the difficulty
// label is longer than PLAYER in some languages, and its value would overwrite it.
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

namespace {

// The shipped packs in one language: the language's id is the parameter.
class MenuFit : public MenuPaint, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        MenuPaint::SetUp();
        show(MENU_MAIN);
        app->iLanguageIndex_ = app->menuLanguagePosition(GetParam());
        app->txtSetTextLanguage(GetParam());
        ASSERT_EQ(app->sTxtPackLoaded_[0], GetParam());
    }
    std::string where(int menu) const
    {
        return "language " + std::to_string(GetParam()) + ", menu " + std::to_string(menu);
    }
};

// Title bubbles: the rows of their top border in its two colours, from the left of the bubble to its right.
constexpr QRgb kTitleRing2 = 0xFF222255u, kTitleRing3 = 0xFFFF9900u;

const int kTextScreens[] = {MENU_HELP_PAGE_FIRST, MENU_HELP_PAGE_FIRST + 1, MENU_HELP_PAGE_FIRST + 2,
                            MENU_HELP_CONTROLS, MENU_HELP_PAGE_FIRST + 4, MENU_ABOUT};

} // namespace

// The accents of capitals in the title font rise above the title's line: they must stay inside the
// bubble and leave its top border whole, on every titled screen.
// They rise two rows (CÓMO JUGAR, HAUPTMENÜ), so title bubbles and a select menu's frame reach two
// rows above the line. A long title (MEILLEUR SCORE) would push the frame off the 240-pixel screen,
// so the menu width is capped where the frame and its rings just fit.
TEST_P(MenuFit, TitleAccentsLeaveTheTitleBubblesBorderWhole)
{
    const int w = app->m_nScreenWidth;
    std::vector<int> screens = {MENU_MAIN, MENU_OPTIONS, MENU_HELP, MENU_INGAME, MENU_NEW_GAME, MENU_HIGH_SCORES};
    screens.insert(screens.end(), std::begin(kTextScreens), std::end(kTextScreens));
    for (int menu : screens) {
        show(menu);
        paint();
        const bool text = app->menuType(menu) == MENU_TYPE_TEXT;
        const int left = text ? 3 : (w - app->iMaxMenuWidth) / 2;
        const int right = text ? w - 4 : left + app->iMaxMenuWidth;
        const int top = text ? GameLoop::kTextTitleTop - GameLoop::kTitleAccentRoom : app->menuLayout().titleTop;
        int covered = 0;
        for (int x = left - 1; x <= right + 1; ++x)
            covered += (pixel(x, top - 2) != kTitleRing2) + (pixel(x, top - 3) != kTitleRing3);
        EXPECT_EQ(covered, 0) << where(menu) << ": the title covers its bubble's top border";
    }
}

// A text screen's title, centred on the screen, stays clear of the back arrow at its left.
TEST_P(MenuFit, TextScreenTitlesLeaveTheBackArrowItsRoom)
{
    const Sprodel* arrows = app->menuSprite(GameLoop::kSpriteArrows);
    ASSERT_NE(arrows, nullptr);
    // The arrow is painted from x = 1; these columns after it show nothing but the bubble.
    const int arrowRight = 1 - arrows->getFramePosX(ARROW_BACK) + arrows->getFrameWidth(ARROW_BACK) - 1;
    const int clearance = 4;
    const QRgb fill = 0xFF225522u;
    for (int menu : kTextScreens) {
        show(menu);
        paint();
        int inked = 0;
        for (int y = GameLoop::kTextTitleTop; y < GameLoop::kTextTitleTop + app->FONT_TITLE_HEIGHT; ++y)
            for (int x = arrowRight + 1; x <= arrowRight + clearance; ++x)
                inked += pixel(x, y) != fill;
        EXPECT_EQ(inked, 0) << where(menu) << ": the title reaches into the back arrow's room";
    }
}

// Each option item shows its label and its value at least two spaces apart, whatever the value, the
// selection and the language, within the menu's width cap.
// Measured with OFF and FOLLOW, a wider value (CURSORE, DESLIZAR) ran into its label, so each
// option item is measured as its label, two spaces and its widest value. Values right-aligned at W
// − text x had half an icon width less room than the menu was measured for; they end, as the
// high-score numbers do, 4 pixels before the selected item's right value arrow, which keeps their
// distance in a menu held to the width cap.
TEST_P(MenuFit, OptionValuesStandAtLeastTwoSpacesFromTheirLabels)
{
    struct Shown {
        int item;
        int value; // the sound text, the touch mode, or -1 for the language's own name
    };
    const Shown cases[] = {{ITEM_TEXT_SOUND, TXT_ON},     {ITEM_TEXT_SOUND, TXT_OFF},   {ITEM_TEXT_TOUCH_MODE, 0},
                           {ITEM_TEXT_TOUCH_MODE, 1},     {ITEM_TEXT_TOUCH_MODE, 2},    {ITEM_TEXT_LANGUAGE, -1}};
    const int w = app->m_nScreenWidth;
    for (const Shown& c : cases) {
        if (c.item == ITEM_TEXT_SOUND)
            app->soundTextId_ = c.value;
        if (c.item == ITEM_TEXT_TOUCH_MODE)
            app->touchMode = c.value;
        show(MENU_OPTIONS);
        const int pos = posOf(c.item);
        ASSERT_GT(pos, 0);
        EXPECT_LE(app->iMaxMenuWidth, w - GameLoop::kMenuWidthMargin);
        for (bool selected : {false, true}) {
            app->iMenuPos_ = selected ? pos : posOf(TXT_BACK);
            paint();
            app->fntFontSet(FNT_TEXT);
            const int gap = app->txtGetStringWidth(L"  ");
            const std::string what = where(MENU_OPTIONS) + ", item " + std::to_string(c.item) + ", value " +
                                     std::to_string(c.value) + (selected ? ", selected" : "");
            // Columns of the item's text rows that hold ink, from the text's start to the arrow; the
            // bubble's fill shows just before the text. Touch areas start 3 pixels above the
            // 30-pixel bubble, whose text is centred in it.
            const int touchMargin = 3, bubbleHeight = 30;
            const int top = buttonsFor(pos)[0].y + touchMargin + (bubbleHeight - app->FONT_MENU_HEIGHT) / 2;
            const QRgb fill = pixel(app->iMenuXPos_ - 2, top);
            std::vector<bool> ink;
            for (int x = app->iMenuXPos_; x < app->menuRightArrowLeft(); ++x) {
                bool any = false;
                for (int y = top; y < top + app->FONT_MENU_HEIGHT; ++y)
                    any = any || pixel(x, y) != fill;
                ink.push_back(any);
            }
            int first = -1, last = -1, widestBlank = 0, blank = 0;
            for (int i = 0; i < static_cast<int>(ink.size()); ++i) {
                if (!ink[i]) {
                    ++blank;
                    continue;
                }
                if (first >= 0)
                    widestBlank = std::max(widestBlank, blank);
                first = first < 0 ? i : first;
                last = i;
                blank = 0;
            }
            ASSERT_GE(first, 0) << what << ": nothing drawn";
            EXPECT_EQ(first, 0) << what << ": the label starts at the item's text";
            EXPECT_LT(last, static_cast<int>(ink.size()) - 1) << what << ": the value touches the arrow";
            EXPECT_GE(widestBlank, gap) << what << ": label and value run together";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, MenuFit,
                         ::testing::Values(LANGUAGE_ENGLISH, LANGUAGE_FRENCH, LANGUAGE_ITALIAN, LANGUAGE_GERMAN,
                                           LANGUAGE_SPANISH));

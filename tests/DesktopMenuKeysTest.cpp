// The desktop's keys and a controller's buttons in every menu: the way back, select, up and down, values, and text pages scrolled by key, wheel and pad.
#include "MenuFixture.h"
#include "input/HandsetKeys.h"
#include "shell/Widget.h"
#include <QCoreApplication>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSettings>
#include <QWheelEvent>
#include <SDL_gamecontroller.h>
#include <functional>

namespace {

// Checks what keys, controller buttons, the wheel and the mouse do in the menus. The table cases
// put the game into a menu, send one press through a single hand-driven frame and compare the
// phase, menu and position reached. The text page tests drive the same frame steps on a page
// longer than the screen and follow its first visible row. Both rely on one order: input, latch,
// update, apply the phase, end the frame's input. The last tests send Qt events to a real window
// instead, with the clock moved on by one frame interval per frame.
enum Source { KEY, PAD };

struct KeyCase {
    const char* name;
    int menu, pos; // shown from the main menu (its NEW GAME item selected) before the key
    Source source;
    int code;      // a Qt key or an SDL game-controller button
    int wantPhase;
    int wantMenu, wantPos; // -1: not checked
    // Sets the state that gives the case its meaning, such as sound off before a key that should
    // turn it on; null where nothing needs setting.
    std::function<void(GameLoop*)> arrange;
    // A condition beyond phase, menu and position, such as the sound option reached; null where
    // those three say enough.
    std::function<bool(GameLoop*)> holds;
};

constexpr int kPadA = SDL_CONTROLLER_BUTTON_A, kPadB = SDL_CONTROLLER_BUTTON_B;
constexpr int kPadStart = SDL_CONTROLLER_BUTTON_START, kPadBack = SDL_CONTROLLER_BUTTON_BACK;
constexpr int kPadUp = SDL_CONTROLLER_BUTTON_DPAD_UP, kPadDown = SDL_CONTROLLER_BUTTON_DPAD_DOWN;
constexpr int kPadRight = SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
// The last item of the main menu (its seven items from position 2 on) and of the options menu.
constexpr int kMainLastItem = 8;

// The option is captured by value because the returned check is kept in the table long after this
// call has ended.
auto soundIs(int option) { return [option](GameLoop* a) { return a->soundOption == option; }; }
// Starting from 0 makes the result readable both ways: soundIs(1) shows that the key changed the
// option, soundIs(0) that it left it alone.
auto soundOff() { return [](GameLoop* a) { a->changeSoundOption(0); }; }

// Each row reads as start, input, expected end, then the optional arrange and holds. For example,
// "options Right steps the sound" opens the options menu at position 2 with the sound at 0,
// presses Right, and expects the same menu and position with the sound at 1. The sound questions
// start at position 3, the answer that Enter turns into 1, so an Escape that ends at 0 cannot have
// taken the selected answer.
const KeyCase kKeyCases[] = {
    // Questions: the way back answers NO, whichever answer is selected.
    {"sound question Escape answers no", MENU_SOUND_QUESTION, 3, KEY, Qt::Key_Escape, PHASE_LOGO, -1, -1,
     [](GameLoop* a) { a->changeSoundOption(1); }, soundIs(0)},
    {"sound question B answers no", MENU_SOUND_QUESTION, 3, PAD, kPadB, PHASE_LOGO, -1, -1,
     [](GameLoop* a) { a->changeSoundOption(1); }, soundIs(0)},
    {"sound question Enter answers the selected", MENU_SOUND_QUESTION, 3, KEY, Qt::Key_Return, PHASE_LOGO, -1, -1,
     soundOff(), soundIs(1)},
    {"sound question A answers the selected", MENU_SOUND_QUESTION, 3, PAD, kPadA, PHASE_LOGO, -1, -1, soundOff(),
     soundIs(1)},
    {"sound question M does nothing", MENU_SOUND_QUESTION, 2, KEY, Qt::Key_M, PHASE_MENU, MENU_SOUND_QUESTION, 2,
     soundOff(), soundIs(0)},
    {"store question Escape answers no", MENU_STORE_CONFIRM, 2, KEY, Qt::Key_Escape, PHASE_MENU, MENU_MAIN, 2,
     nullptr, nullptr},
    {"quit question Escape stays", MENU_QUIT_CONFIRM, 3, KEY, Qt::Key_Escape, PHASE_MENU, MENU_MAIN, 2, nullptr,
     nullptr},
    {"quit question Start stays", MENU_QUIT_CONFIRM, 3, PAD, kPadStart, PHASE_MENU, MENU_MAIN, 2, nullptr, nullptr},
    {"quit question Down moves to the other answer", MENU_QUIT_CONFIRM, 2, KEY, Qt::Key_Down, PHASE_MENU,
     MENU_QUIT_CONFIRM, 3, nullptr, nullptr},
    {"quit-game question Escape goes back", MENU_QUIT_GAME_CONFIRM, 3, KEY, Qt::Key_Escape, PHASE_MENU, MENU_MAIN, 2,
     nullptr, nullptr},
    {"browser notice Escape goes back", MENU_BROWSER_FAILED, 2, KEY, Qt::Key_Escape, PHASE_MENU, MENU_MAIN, 2,
     nullptr, nullptr},
    {"browser notice B goes back", MENU_BROWSER_FAILED, 2, PAD, kPadB, PHASE_MENU, MENU_MAIN, 2, nullptr, nullptr},
    // Select menus: the way back is the second soft key.
    {"main Escape goes to the title", MENU_MAIN, 2, KEY, Qt::Key_Escape, PHASE_SPLASH, -1, -1, nullptr, nullptr},
    {"main B goes to the title", MENU_MAIN, 2, PAD, kPadB, PHASE_SPLASH, -1, -1, nullptr, nullptr},
    {"main Down moves to the next item", MENU_MAIN, 2, KEY, Qt::Key_Down, PHASE_MENU, MENU_MAIN, 3, nullptr, nullptr},
    {"main d-pad down moves to the next item", MENU_MAIN, 2, PAD, kPadDown, PHASE_MENU, MENU_MAIN, 3, nullptr,
     nullptr},
    {"main Up wraps to the last item", MENU_MAIN, 2, KEY, Qt::Key_Up, PHASE_MENU, MENU_MAIN, kMainLastItem, nullptr,
     nullptr},
    {"main d-pad up wraps to the last item", MENU_MAIN, 2, PAD, kPadUp, PHASE_MENU, MENU_MAIN, kMainLastItem, nullptr,
     nullptr},
    {"main Enter opens the selected item", MENU_MAIN, 2, KEY, Qt::Key_Return, PHASE_MENU, MENU_NEW_GAME, 2, nullptr,
     nullptr},
    {"main Space opens the selected item", MENU_MAIN, 3, KEY, Qt::Key_Space, PHASE_MENU, MENU_OPTIONS, 2, nullptr,
     nullptr},
    {"main A opens the selected item", MENU_MAIN, 2, PAD, kPadA, PHASE_MENU, MENU_NEW_GAME, 2, nullptr, nullptr},
    {"main Page Down does nothing", MENU_MAIN, 2, KEY, Qt::Key_PageDown, PHASE_MENU, MENU_MAIN, 2, nullptr, nullptr},
    {"options Escape goes back", MENU_OPTIONS, 3, KEY, Qt::Key_Escape, PHASE_MENU, MENU_MAIN, 2, nullptr, nullptr},
    {"options Right steps the sound", MENU_OPTIONS, 2, KEY, Qt::Key_Right, PHASE_MENU, MENU_OPTIONS, 2, soundOff(),
     soundIs(1)},
    {"options d-pad right steps the sound", MENU_OPTIONS, 2, PAD, kPadRight, PHASE_MENU, MENU_OPTIONS, 2,
     soundOff(), soundIs(1)},
    {"options M toggles the sound", MENU_OPTIONS, 3, KEY, Qt::Key_M, PHASE_MENU, MENU_OPTIONS, 3, soundOff(),
     soundIs(1)},
    {"options Back toggles the sound", MENU_OPTIONS, 3, PAD, kPadBack, PHASE_MENU, MENU_OPTIONS, 3, soundOff(),
     soundIs(1)},
    {"help Escape goes back", MENU_HELP, 4, KEY, Qt::Key_Escape, PHASE_MENU, MENU_MAIN, 2, nullptr, nullptr},
    {"new game Escape goes back", MENU_NEW_GAME, 3, KEY, Qt::Key_Escape, PHASE_MENU, MENU_MAIN, 2, nullptr, nullptr},
    {"new game Right steps the difficulty", MENU_NEW_GAME, 3, KEY, Qt::Key_D, PHASE_MENU, MENU_NEW_GAME, 3,
     [](GameLoop* a) { a->gameDifficulty = 1; }, [](GameLoop* a) { return a->gameDifficulty == 2; }},
    {"in-game menu Escape resumes", MENU_INGAME, 3, KEY, Qt::Key_Escape, PHASE_GAME, -1, -1,
     [](GameLoop* a) { a->isIngameMenu = true; }, [](GameLoop* a) { return !a->isIngameMenu; }},
    {"in-game menu Start resumes", MENU_INGAME, 3, PAD, kPadStart, PHASE_GAME, -1, -1,
     [](GameLoop* a) { a->isIngameMenu = true; }, [](GameLoop* a) { return !a->isIngameMenu; }},
    {"in-game menu B resumes", MENU_INGAME, 3, PAD, kPadB, PHASE_GAME, -1, -1,
     [](GameLoop* a) { a->isIngameMenu = true; }, [](GameLoop* a) { return !a->isIngameMenu; }},
    // The high-score page's only item is BACK: select acts on it wherever the selection stands.
    {"high scores Escape goes back", MENU_HIGH_SCORES, 2, KEY, Qt::Key_Escape, PHASE_MENU, MENU_MAIN, 2, nullptr,
     nullptr},
    {"high scores Enter goes back", MENU_HIGH_SCORES, 2, KEY, Qt::Key_Return, PHASE_MENU, MENU_MAIN, 2, nullptr,
     nullptr},
    {"high scores Space goes back", MENU_HIGH_SCORES, 5, KEY, Qt::Key_Space, PHASE_MENU, MENU_MAIN, 2, nullptr,
     nullptr},
    {"high scores A goes back", MENU_HIGH_SCORES, 3, PAD, kPadA, PHASE_MENU, MENU_MAIN, 2, nullptr, nullptr},
    // Text pages: the way back is the back arrow; select has nothing to act on.
    {"help page Escape goes back", MENU_HELP_PAGE_FIRST, 2, KEY, Qt::Key_Escape, PHASE_MENU, MENU_MAIN, 2, nullptr,
     nullptr},
    {"help page B goes back", MENU_HELP_PAGE_FIRST, 2, PAD, kPadB, PHASE_MENU, MENU_MAIN, 2, nullptr, nullptr},
    {"about page Escape goes back", MENU_ABOUT, 2, KEY, Qt::Key_Escape, PHASE_MENU, MENU_MAIN, 2, nullptr, nullptr},
    {"help page Enter does nothing", MENU_HELP_CONTROLS, 2, KEY, Qt::Key_Return, PHASE_MENU, MENU_HELP_CONTROLS, -1,
     nullptr, nullptr},
};

// Test names carry the case's name; so do their failure messages.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

// The menu fixture already brings the GoogleTest base class, so only the parameter interface is
// added; TestWithParam would bring in a second copy of that base.
class DesktopMenuKeys : public MenuCaseFixture, public ::testing::WithParamInterface<KeyCase> {};

// A press seen by one menu frame and let go after it, as a key or button pressed between two frames.
void pressOnce(GameLoop* a, Source source, int code)
{
    if (source == KEY)
        a->inpDesktopKeyPressed(code);
    else
        a->inpPadButton(code, true);
    // The latch has to stand between the press and the update, so that this frame works on the
    // press just made.
    a->inpLatchPresses();
    a->menuUpdate();
    a->applyCurrentPhase();
    a->inpUpdateAfterRun();
    // The release comes after the whole frame, so the key counts as held while the menu updates.
    // TextPageKeys::keys tests the opposite case, a key let go before the frame starts.
    if (source == KEY)
        a->inpDesktopKeyReleased(code);
    else
        a->inpPadButton(code, false);
}

} // namespace

TEST_P(DesktopMenuKeys, Effect)
{
    const KeyCase& c = GetParam();
    // A failed assertion in a helper only leaves that helper; this wrapper ends the test too, so
    // that no key is pressed in the wrong menu.
    ASSERT_NO_FATAL_FAILURE(arrange(c));
    pressOnce(app, c.source, c.code);
    expectOutcome(c);
}

// GoogleTest needs a different name for each parameter of a suite, so a new row must not reuse the
// name of an existing one.
INSTANTIATE_TEST_SUITE_P(EveryMenu, DesktopMenuKeys, ::testing::ValuesIn(kKeyCases), menuCaseName<KeyCase>);

namespace {

// The controls help page, the one page longer than the screen.
class TextPageKeys : public MenuFixture {
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        show(MENU_MAIN);
        show(MENU_HELP);
        show(MENU_HELP_CONTROLS);
        limit = app->menuTextScrollLimit();
        page = app->iMenuMaxTextRows_;
        // The key steps go down to row 2 before they turn back, which takes a limit of at least 2.
        ASSERT_GT(limit, 1) << "the controls page no longer scrolls";
        // With a page of one row, Page Down could not be told from Down.
        ASSERT_GT(page, 1);
    }
    // One menu frame with these keys pressed (and let go) before it.
    void keys(std::initializer_list<int> qtKeys)
    {
        // Each key is pressed and released before the single frame runs, so a tap shorter than a
        // frame must still count. Several keys must also act in the order given: End then Page Up
        // ends one page above the last row.
        for (int key : qtKeys) {
            app->inpDesktopKeyPressed(key);
            app->inpDesktopKeyReleased(key);
        }
        menuFrame();
    }
    // Kept apart from keys() so that the controller test can run frames while a button stays down.
    void menuFrame()
    {
        app->inpLatchPresses();
        app->menuUpdate();
        app->applyCurrentPhase();
        app->inpUpdateAfterRun();
    }
    // The first visible row: 0 at the start of the text, limit at its end.
    int row() const { return app->iMenuTextRowIndex_; }
    // Read from the page in SetUp, so the expected rows follow the length of the text and need no
    // change when it is edited.
    int limit = 0, page = 0;
};

} // namespace

TEST_F(TextPageKeys, KeysScrollByLinePageAndToTheEndsWithinTheText)
{
    struct Step {
        // An initializer_list does not own its elements. These stay alive because the lists are
        // written directly in the initialiser of steps; a Step copied out to outlive that array
        // would point at dead keys.
        std::initializer_list<int> keys;
        int row; // -1: the last row the text scrolls to
    };
    // Stands for limit, which is swapped in at the comparison below; no real row is negative, so
    // the two cannot be confused.
    const int last = -1;
    // The steps build on each other: each starts at the row where the one before it stopped, so
    // inserting or moving one changes what the later ones must expect. With a limit of 30 and a
    // page of 12, Page Down goes from 0 to 12, End to 30 and Page Up back to 18. With a limit of 8
    // and the same page, Page Down stops at 8 and Page Up at 0.
    const Step steps[] = {
        {{Qt::Key_Down}, 1},
        {{Qt::Key_Down}, 2},
        {{Qt::Key_Up}, 1},
        {{Qt::Key_Up, Qt::Key_Up}, 0}, // stops at the start
        {{Qt::Key_PageDown}, page < limit ? page : last},
        {{Qt::Key_End}, last},
        {{Qt::Key_Down}, last},        // stops at the end
        {{Qt::Key_PageUp}, limit - page > 0 ? limit - page : 0},
        {{Qt::Key_Home}, 0},
        {{Qt::Key_End, Qt::Key_PageUp}, limit - page > 0 ? limit - page : 0}, // one frame, in order
        {{Qt::Key_Home, Qt::Key_Down, Qt::Key_Down}, 2},
        {{Qt::Key_Home, Qt::Key_Up}, 0},
    };
    int n = 0;
    for (const Step& s : steps) {
        keys(s.keys);
        EXPECT_EQ(row(), s.row == last ? limit : s.row) << "step " << n;
        ++n;
    }
    EXPECT_EQ(app->iMenuIndex_, MENU_HELP_CONTROLS);
    EXPECT_EQ(app->m_iKeys, 0u) << "scrolling holds no key";
}

// Dragging and keys must move the same row. If the keys kept a position of their own, Up after a
// drag to row 3 would not give 2.
TEST_F(TextPageKeys, KeysGoOnFromWhereTheDragLeftTheText)
{
    frame(); // the page registers its drag area as it is painted
    int x = 0, y = 0;
    ASSERT_TRUE(findButton(GameLoop::TOUCH_TEXT_DRAG, 0, x, y));
    // Dragging up by three lines shows later lines.
    fingerDown(x, y);
    frame();
    // The finger moves in half-line steps with a frame after each, as a real drag would. An odd
    // line height rounds the step down: 15 gives steps of 7, and the last move is at 42 of 45. The
    // release below is therefore placed at exactly three lines.
    for (int dy = 0; dy <= 3 * app->FONT_TEXT_HEIGHT; dy += app->FONT_TEXT_HEIGHT / 2) {
        fingerMove(x, y - dy);
        frame();
    }
    fingerUp(x, y - 3 * app->FONT_TEXT_HEIGHT);
    frame();
    ASSERT_EQ(row(), 3);
    keys({Qt::Key_Up});
    EXPECT_EQ(row(), 2);
    keys({Qt::Key_End});
    EXPECT_EQ(row(), limit);
}

TEST_F(TextPageKeys, AControllersUpAndDownScrollByLinesAndRepeatWhileHeld)
{
    // The repeat runs before the latch inside menuFrame, so a repeated press counts in the same
    // frame.
    auto padFrame = [&] {
        app->inpPadRepeat();
        menuFrame();
    };
    app->inpPadButton(kPadDown, true);
    padFrame();
    EXPECT_EQ(row(), 1) << "a press scrolls one line";
    // The first frame has already run, so this loop brings the total to exactly the delay. With a
    // delay of 10, frames 1 to 10 show row 1, and frames 11 and 12 bring rows 2 and 3.
    for (int i = 1; i < GameLoop::kPadRepeatDelayFrames; ++i)
        padFrame();
    EXPECT_EQ(row(), 1) << "no repeat before the delay";
    padFrame();
    padFrame();
    EXPECT_EQ(row(), 3) << "then a line a frame";
    app->inpPadButton(kPadDown, false);
    padFrame();
    EXPECT_EQ(row(), 3);
    // Up is held for one frame only, and the frame after its release must add nothing: row 3
    // becomes 2 and stays there.
    app->inpPadButton(kPadUp, true);
    padFrame();
    app->inpPadButton(kPadUp, false);
    padFrame();
    EXPECT_EQ(row(), 2);
    EXPECT_EQ(app->iMenuIndex_, MENU_HELP_CONTROLS);
}

namespace {

// The window and its game object on a fixed clock, loaded to the first menu, its frames run as its
// timer runs them.
class WindowMenus : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock is fixed before the game starts, so the times it reads from it depend on the
        // number of frames run, not on the speed of the machine.
        appClockUseFixed(1000);
        // Settings stored by an earlier run would otherwise carry over into the menus tested here.
        QSettings("Orbek", "Vyrnox").clear();
        window.resize(480, 800);
        window.startApp();
        game = g_pGameLoop;
        game->m_pSoundBackend = new FakeBackend();
        // The bound turns a game that never reaches its first menu into a failed assertion below
        // instead of an endless loop.
        while (game->getCurrentPhase() != PHASE_MENU && frames < kLoadingFrames)
            frame();
        ASSERT_EQ(game->getCurrentPhase(), PHASE_MENU);
    }
    // Calls the update directly instead of waiting for a timer. The clock moves on after the
    // update, so the first frame sees 1000 and each later one exactly one interval more.
    void frame()
    {
        window.updateApp();
        appClockAdvance(Widget::kFrameIntervalMs);
        ++frames;
    }
    // The extra frame lets the window run the new menu before a test sends input or reads its
    // touch buttons.
    void show(int menu)
    {
        game->menuSet(menu, kMenuTitleEntry);
        game->applyCurrentPhase();
        frame();
    }
    // sendEvent delivers at once and does not take ownership, so callers can pass an event from
    // their own stack. The frame after it gives the game the chance to act on the input before the
    // test looks.
    void send(QEvent* e)
    {
        QCoreApplication::sendEvent(&window, e);
        frame();
    }
    static constexpr int kLoadingFrames = 30;
    Widget window;
    GameLoop* game = nullptr;
    int frames = 0;
};

} // namespace

TEST_F(WindowMenus, WheelNotchesScrollTheDesktopsLinesAndHeldScrollKeysRepeat)
{
    show(MENU_HELP_CONTROLS);
    const int lines = QApplication::wheelScrollLines();
    // The test scrolls down two notches, so the text must be longer than that, or the end of the
    // page would cut the expected rows short.
    ASSERT_GT(game->menuTextScrollLimit(), 3 * lines) << "the controls page is too short for the test";
    // Qt gives wheel angles in eighths of a degree, and a usual notch of 15 degrees is 120. With
    // three lines a notch, the calls below give rows 3, 3, 6, 3 and 0.
    auto wheel = [&](int eighths) {
        QWheelEvent e(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, eighths), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        send(&e);
        return game->iMenuTextRowIndex_;
    };
    EXPECT_EQ(wheel(-120), lines) << "a notch towards the player shows later lines";
    EXPECT_EQ(wheel(-60), lines) << "half a notch waits for the other half";
    EXPECT_EQ(wheel(-60), 2 * lines);
    EXPECT_EQ(wheel(120), lines);
    // A hundred notches back from one notch down must stop at the first row and not go negative.
    EXPECT_EQ(wheel(120 * 100), 0) << "within the text";

    auto key = [&](QEvent::Type type, int qtKey, bool repeat) {
        QKeyEvent e(type, qtKey, Qt::NoModifier, QString(), repeat);
        send(&e);
    };
    // Imitates a key held down on a system that reports auto-repeat as release and press pairs,
    // both marked as repeats. The first press scrolls from row 0 to 1 and the repeated press to 2;
    // the repeated release must not scroll or block the press after it.
    key(QEvent::KeyPress, Qt::Key_Down, false);
    key(QEvent::KeyRelease, Qt::Key_Down, true);
    key(QEvent::KeyPress, Qt::Key_Down, true);
    key(QEvent::KeyRelease, Qt::Key_Down, false);
    EXPECT_EQ(game->iMenuTextRowIndex_, 2) << "a held Down scrolls on with the key's repeat";
    // Elsewhere a repeat is still no press.
    show(MENU_MAIN);
    // The same press and repeat that scrolled two lines of text may move the selection by one item
    // only.
    key(QEvent::KeyPress, Qt::Key_Down, false);
    key(QEvent::KeyPress, Qt::Key_Down, true);
    key(QEvent::KeyRelease, Qt::Key_Down, false);
    EXPECT_EQ(game->iMenuPos_, kMenuFirstItem + 1);
}

TEST_F(WindowMenus, HoveringOverAnItemSelectsNothing)
{
    show(MENU_MAIN);
    // The main menu's third item, where the painter registered it.
    const int third = kMenuFirstItem + 2;
    // Stays negative when no touch button carries the third item's position, which the assertion
    // after the loop catches.
    int x = -1, y = -1;
    for (int i = 0; i < game->nTouchButtonCount; ++i)
        if (game->nTouchButtonOption[i] == third) {
            // The touch areas use coordinates half the size of the window's, so the middle of the
            // button is doubled. A button at 20 with a width of 200 has its middle at 120 and is
            // hit at 240 in the window.
            x = 2 * (game->nTouchButtonX[i] + game->nTouchButtonW[i] / 2);
            y = 2 * (game->nTouchButtonY[i] + game->nTouchButtonH[i] / 2);
        }
    ASSERT_GE(x, 0);
    // A move event has no button of its own, so that argument stays NoButton; the buttons argument
    // says what is held during the move, and it alone tells hovering from dragging.
    auto move = [&](Qt::MouseButtons buttons) {
        QMouseEvent e(QEvent::MouseMove, QPointF(x, y), Qt::NoButton, buttons, Qt::NoModifier);
        send(&e);
    };
    move(Qt::NoButton);
    EXPECT_EQ(game->iMenuPos_, kMenuFirstItem) << "the pointer passing over an item selected it";
    // The point is the same as before, so only the held button can explain the changed selection.
    move(Qt::LeftButton); // a finger dragged onto it does
    EXPECT_EQ(game->iMenuPos_, third);
}

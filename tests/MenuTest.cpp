// Menu navigation and actions: every action code, the menu stack, wrap-around, hidden items and the first item shown.
#include "MenuFixture.h"
#include "sprites/Sprodel.h"
#include <functional>
#include <memory>
#include <initializer_list>

namespace {

// One row of the action table: the menu is brought up, `arrange` runs, the action is performed,
// and the want fields and `holds` judge what is left.
struct ActionCase {
    const char* name;
    int menu, pos; // shown from the main menu (its NEW GAME item selected) before the action
    // Goes straight to menuDoAction through act(), with no key or touch involved, so a row tests
    // the action itself and not the way an item reaches it.
    int code;
    int wantPhase;
    // The two are tested apart, so a row can name the menu and leave the position open, as the
    // help pages do.
    int wantMenu, wantPos; // -1: not checked
    // Runs after the menu and position are in place, so the values it sets are the ones the action
    // finds. A null function is skipped.
    std::function<void(GameLoop*)> arrange;
    // For effects that phase and menu do not show; it is read after the phase the action asked for
    // has been applied. Null is skipped here too.
    std::function<bool(GameLoop*)> holds;
};

// Starting values are picked so that a wrong effect shows. Select in the sound question stands on
// the second answer with sound off: answering there would switch sound on, so a sound option still
// at 0 proves that select leaves it alone. Stage 3 of 4 steps to 4, and stage 4 of 4 wraps to 0.
// Names must stay distinct after menuCaseName has replaced spaces and punctuation, because
// GoogleTest demands unique test names.
const ActionCase kActions[] = {
    {"0 does nothing", MENU_MAIN, 2, ACT_NONE, PHASE_MENU, MENU_MAIN, 2, nullptr, nullptr},
    {"1 in the sound question goes to the logo, sound unchanged", MENU_SOUND_QUESTION, 3, ACT_SELECT, PHASE_LOGO, -1, -1,
     [](GameLoop* a) { a->changeSoundOption(0); }, [](GameLoop* a) { return a->soundOption == 0; }},
    {"1 elsewhere runs the selected item", MENU_MAIN, 3, ACT_SELECT, PHASE_MENU, MENU_OPTIONS, 2, nullptr, nullptr},
    {"2 in the main menu goes to the title", MENU_MAIN, 4, ACT_BACK, PHASE_SPLASH, MENU_MAIN, 4, nullptr, nullptr},
    {"2 elsewhere pops the menu and its position", MENU_OPTIONS, 3, ACT_BACK, PHASE_MENU, MENU_MAIN, 2, nullptr, nullptr},
    {"3 in the quit question leaves", MENU_QUIT_CONFIRM, 3, ACT_YES, PHASE_EXIT, -1, -1, nullptr, nullptr},
    {"3 in the quit-game question reloads the title and goes there", MENU_QUIT_GAME_CONFIRM, 3, ACT_YES, PHASE_SPLASH,
     MENU_MAIN, 2,
     [](GameLoop* a) {
         // These are the sprites that starting a game drops as well. With them gone beforehand,
         // finding them afterwards proves that the action loaded them.
         for (int k : {8, 10, 12}) {
             delete a->m_SpritesList[k];
             // The check below tests for non-null and nothing else, so a stale pointer left here
             // would pass it without any reload.
             a->m_SpritesList[k] = nullptr;
         }
     },
     [](GameLoop* a) { return a->m_SpritesList[8] && a->m_SpritesList[10] && a->m_SpritesList[12]; }},
    {"3 in other menus does nothing", MENU_OPTIONS, 2, ACT_YES, PHASE_MENU, MENU_OPTIONS, 2, nullptr, nullptr},
    {"4 goes back like 2", MENU_QUIT_CONFIRM, 2, ACT_NO, PHASE_MENU, MENU_MAIN, 2, nullptr, nullptr},
    {"5 toggles the sound", MENU_OPTIONS, 2, ACT_SOUND, PHASE_MENU, MENU_OPTIONS, 2,
     [](GameLoop* a) { a->changeSoundOption(0); }, [](GameLoop* a) { return a->soundOption == 1; }},
    {"7 options", MENU_MAIN, 2, ACT_OPTIONS, PHASE_MENU, MENU_OPTIONS, 2, nullptr, nullptr},
    {"8 help", MENU_MAIN, 2, ACT_HELP, PHASE_MENU, MENU_HELP, 2, nullptr, nullptr},
    {"10 quit question", MENU_MAIN, 2, ACT_QUIT_CONFIRM, PHASE_MENU, MENU_QUIT_CONFIRM, 2, nullptr, nullptr},
    {"11 store question on its first answer", MENU_MAIN, 2, ACT_STORE_CONFIRM, PHASE_MENU, MENU_STORE_CONFIRM, 2, nullptr,
     nullptr},
    {"14 quit-game question", MENU_INGAME, 5, ACT_QUIT_GAME_CONFIRM, PHASE_MENU, MENU_QUIT_GAME_CONFIRM, 2, nullptr,
     nullptr},
    {"15 new game", MENU_MAIN, 2, ACT_NEW_GAME, PHASE_MENU, MENU_NEW_GAME, 2, nullptr, nullptr},
    {"16 starts a game without the title artwork", MENU_NEW_GAME, 2, ACT_START_GAME, PHASE_GAME, -1, -1, nullptr,
     [](GameLoop* a) { return !a->m_SpritesList[8] && !a->m_SpritesList[10] && !a->m_SpritesList[12]; }},
    {"17 steps the stage", MENU_NEW_GAME, 5, ACT_STAGE_STEP, PHASE_MENU, MENU_NEW_GAME, 5,
     [](GameLoop* a) { a->gameMaxLevel = 4, a->gameSelectLevel = 3; }, [](GameLoop* a) { return a->gameSelectLevel == 4; }},
    {"17 wraps after the highest stage", MENU_NEW_GAME, 5, ACT_STAGE_STEP, PHASE_MENU, MENU_NEW_GAME, 5,
     [](GameLoop* a) { a->gameMaxLevel = 4, a->gameSelectLevel = 4; }, [](GameLoop* a) { return a->gameSelectLevel == 0; }},
    {"18 high scores", MENU_MAIN, 2, ACT_HIGH_SCORES, PHASE_MENU, MENU_HIGH_SCORES, 2, nullptr, nullptr},
    {"19 resumes the game", MENU_INGAME, 2, ACT_RESUME, PHASE_GAME, -1, -1,
     [](GameLoop* a) { a->isIngameMenu = true, a->m_iKeys = kActSoftKey1; },
     [](GameLoop* a) { return !a->isIngameMenu && a->m_iKeys == 0; }},
    {"20 first help page", MENU_HELP, 2, 20, PHASE_MENU, 11, -1, nullptr, nullptr},
    {"22 third help page", MENU_HELP, 4, 22, PHASE_MENU, 13, -1, nullptr, nullptr},
    {"24 last help page", MENU_HELP, 6, 24, PHASE_MENU, 15, -1, nullptr, nullptr},
    {"25 about", MENU_HELP, 7, ACT_ABOUT, PHASE_MENU, MENU_ABOUT, -1, nullptr, nullptr},
    {"26 steps the difficulty", MENU_NEW_GAME, 3, ACT_DIFFICULTY_STEP, PHASE_MENU, MENU_NEW_GAME, 3,
     [](GameLoop* a) { a->gameDifficulty = 1; }, [](GameLoop* a) { return a->gameDifficulty == 2; }},
    {"27 toggles the players", MENU_NEW_GAME, 4, ACT_PLAYERS_TOGGLE, PHASE_MENU, MENU_NEW_GAME, 4,
     [](GameLoop* a) { a->gamePlayers = 2; }, [](GameLoop* a) { return a->gamePlayers == 1; }},
    {"30 on the first answer switches sound off", MENU_SOUND_QUESTION, 2, ACT_SOUND_ANSWER, PHASE_LOGO, -1, -1,
     [](GameLoop* a) { a->changeSoundOption(1); }, [](GameLoop* a) { return a->soundOption == 0; }},
    {"30 on the second answer switches sound on", MENU_SOUND_QUESTION, 3, ACT_SOUND_ANSWER, PHASE_LOGO, -1, -1,
     [](GameLoop* a) { a->changeSoundOption(0); }, [](GameLoop* a) { return a->soundOption == 1; }},
    {"40 steps the touch mode and wraps", MENU_OPTIONS, 3, ACT_TOUCH_MODE_STEP, PHASE_MENU, MENU_OPTIONS, 3,
     [](GameLoop* a) { a->touchMode = 2; }, [](GameLoop* a) { return a->touchMode == 0; }},
};

// GoogleTest builds a new fixture for each row and SetUp runs the start-up frames again, so every
// row begins at the sound question.
class MenuActions : public MenuCaseFixture, public ::testing::WithParamInterface<ActionCase> {};

} // namespace

TEST_P(MenuActions, Effect)
{
    const ActionCase& c = GetParam();
    // A failed ASSERT inside arrange() ends arrange() alone. Without this wrapper the action would
    // still run, from the wrong position, and report misleading failures.
    ASSERT_NO_FATAL_FAILURE(arrange(c));
    act(c.code);
    // Uses EXPECT throughout, so one run reports a wrong phase, menu and position together.
    expectOutcome(c);
}

// The names hold spaces and hyphens, which GoogleTest does not accept in a parameter name: "5
// toggles the sound" becomes 5_toggles_the_sound.
INSTANTIATE_TEST_SUITE_P(EveryCode, MenuActions, ::testing::ValuesIn(kActions), menuCaseName<ActionCase>);

TEST_F(MenuFixture, CodesWithoutAnActionChangeNothing)
{
    show(MENU_MAIN);
    // Position 4 is not where the menu opens by itself, so a code that showed the menu afresh
    // would be noticed.
    show(MENU_NEW_GAME, 4);
    const int difficulty = app->gameDifficulty, players = app->gamePlayers, sound = app->soundOption;
    // The codes run one after another with no reset between them, so a change made by one also
    // fails the checks of those after it. The first failure printed names the culprit.
    for (int code : {6, 9, 12, 13, 28, 29, 31, 35, 39, 42, 100, 127}) {
        act(code);
        EXPECT_EQ(app->getCurrentPhase(), PHASE_MENU) << code;
        EXPECT_EQ(app->iMenuIndex_, MENU_NEW_GAME) << code;
        EXPECT_EQ(app->iMenuPos_, 4) << code;
        EXPECT_EQ(app->gameDifficulty, difficulty) << code;
        EXPECT_EQ(app->gamePlayers, players) << code;
        EXPECT_EQ(app->soundOption, sound) << code;
        // The newest stack entry is still the menu left on the way here, so no code pushed another
        // one.
        EXPECT_EQ(app->iMenuLastIndex_[0], MENU_MAIN) << code;
    }
}

TEST_F(MenuFixture, StackPushesFourAndPopsTheOldestAgainThenTheMainMenu)
{
    // The sound question (shown at start-up) and then five more menus: the stack keeps the last four.
    show(MENU_MAIN, 3);
    // Showing a menu pushes the one being left with its current position, so this call stores the
    // main menu at 3. The fifth push, made when the high scores appear, drops the sound question.
    show(MENU_HELP, 4);
    show(MENU_OPTIONS, 2);
    show(MENU_NEW_GAME, 5);
    show(MENU_HIGH_SCORES, 5);
    // Index 0 is the newest entry. The high scores are the current menu and therefore not on the
    // stack.
    EXPECT_EQ(std::vector<int>(app->iMenuLastIndex_, app->iMenuLastIndex_ + 4),
              (std::vector<int>{MENU_NEW_GAME, MENU_OPTIONS, MENU_HELP, MENU_MAIN}));
    // Positions lie in a parallel array and must move together with the menus: entry 2 pairs the
    // help menu with position 4.
    EXPECT_EQ(std::vector<int>(app->iMenuLastPos_, app->iMenuLastPos_ + 4), (std::vector<int>{5, 2, 4, 3}));
    struct Back {
        int menu, pos;
    } expected[] = {{MENU_NEW_GAME, 5}, {MENU_OPTIONS, 2}, {MENU_HELP, 4}, {MENU_MAIN, 3},
                    // The last entry keeps its value as the others move up, so the oldest comes back again.
                    {MENU_MAIN, 3}};
    for (const Back& b : expected) {
        ASSERT_NE(app->iMenuIndex_, MENU_MAIN) << "back in the main menu leaves for the title";
        act(ACT_BACK);
        EXPECT_EQ(app->iMenuIndex_, b.menu);
        EXPECT_EQ(app->iMenuPos_, b.pos);
        if (app->iMenuIndex_ == MENU_MAIN)
            show(MENU_OPTIONS, 3); // keep going from a menu that pops
    }
}

TEST_F(MenuFixture, EmptyStackPopsAsTheMainMenuOnItsFirstItem)
{
    // Both arrays are cleared, since a menu and its position are stored separately.
    for (int i = 0; i < kMenuStackDepth; ++i)
        app->iMenuLastIndex_[i] = app->iMenuLastPos_[i] = kMenuStackEmpty;
    show(MENU_HELP, 5);
    // Showing the help menu has just pushed the sound question into entry 0, so that entry has to
    // be emptied again before going back.
    app->iMenuLastIndex_[0] = app->iMenuLastPos_[0] = kMenuStackEmpty;
    act(ACT_BACK);
    EXPECT_EQ(app->iMenuIndex_, MENU_MAIN);
    // The help menu stood at 5, so a 2 here cannot be a position left over from it.
    EXPECT_EQ(app->iMenuPos_, 2);
    EXPECT_EQ(app->getCurrentPhase(), PHASE_MENU);
}

TEST_F(MenuFixture, BackInTheMainMenuReturnsToTheTitleByKeyAndByItem)
{
    show(MENU_MAIN);
    press(kActSoftKey2);
    EXPECT_EQ(app->getCurrentPhase(), PHASE_SPLASH);
    show(MENU_MAIN, 8); // the back item
    // The second route: the key runs the selected back item, where the first press was the back
    // key itself, whatever item was selected.
    press(kActSoftKey1);
    EXPECT_EQ(app->getCurrentPhase(), PHASE_SPLASH);
}

TEST_F(MenuFixture, StoreItemIsShownFromTheFirstVisitOfTheMainMenu)
{
    const int store = 6;
    // Read from the table of all menus, because the main menu has not been shown yet and menu_
    // holds another one.
    EXPECT_NE(app->menus_[MENU_MAIN][store] & kMenuHidden, 0);
    show(MENU_MAIN);
    EXPECT_EQ(app->menus_[MENU_MAIN][store] & kMenuHidden, 0);
    // Positions 2 to 8 make seven items, the store item included.
    EXPECT_EQ(app->iMenuItemsVisible_, 7);
}

TEST_F(MenuFixture, UpAndDownWrapOverTheItemsOnly)
{
    show(MENU_MAIN);
    EXPECT_EQ(app->iMenuPos_, 2);
    press(kActUp);
    EXPECT_EQ(app->iMenuPos_, 8) << "up from the first item selects the back item, never a soft key";
    press(kActDown);
    EXPECT_EQ(app->iMenuPos_, 2);
    // A full walk down, one item per press, which catches an item that is skipped or visited
    // twice.
    for (int pos = 3; pos <= 8; ++pos) {
        press(kActDown);
        EXPECT_EQ(app->iMenuPos_, pos);
    }
}

TEST_F(MenuFixture, ChallengeDifficultyHidesPlayersAndStageAndTheNextStepShowsThem)
{
    show(MENU_MAIN);
    show(MENU_NEW_GAME, 3);
    // Set directly, which leaves the hidden flags alone; they are expected to change with the
    // first key press.
    app->gameDifficulty = 2;
    // Looked up once for the whole test: hiding sets a flag on the entry and moves nothing, and
    // posOf masks flags out, so these positions stay valid.
    const int players = posOf(78), stage = posOf(65);
    // From 2 the difficulty goes 3, 0, 3, 2, which crosses the wrap between 3 and 0 in both
    // directions.
    struct Step {
        ULONG64 key;
        int difficulty;
        bool hidden;
    } steps[] = {{kActRight, 3, true}, {kActRight, 0, false}, {kActLeft, 3, true}, {kActLeft, 2, false}};
    for (const Step& s : steps) {
        press(s.key);
        EXPECT_EQ(app->gameDifficulty, s.difficulty);
        EXPECT_EQ((app->menu_[players] & kMenuHidden) != 0, s.hidden);
        EXPECT_EQ((app->menu_[stage] & kMenuHidden) != 0, s.hidden);
        // The menu has five items, and challenge hides two of them.
        EXPECT_EQ(app->iMenuItemsVisible_, s.hidden ? 3 : 5);
    }
    act(ACT_DIFFICULTY_STEP); // the tap steps up to 3 as well
    ASSERT_EQ(app->gameDifficulty, 3);
    press(kActDown);
    // Positions 4 and 5 are hidden, so one press goes from 3 to the back item at 6, and the next
    // press must skip them the other way.
    EXPECT_EQ(app->iMenuPos_, posOf(23)) << "down from the difficulty skips the hidden items";
    press(kActUp);
    EXPECT_EQ(app->iMenuPos_, 3);
}

TEST_F(MenuFixture, ValueItemsStepWithLeftAndRight)
{
    show(MENU_MAIN);
    show(MENU_NEW_GAME);
    // Moving the selection directly avoids another show(), which would push a menu onto the stack.
    app->iMenuPos_ = posOf(65);
    // Stages then run from 0 to 2, so both ends of the wrap are one press apart.
    app->gameMaxLevel = 2;
    app->gameSelectLevel = 0;
    press(kActLeft);
    EXPECT_EQ(app->gameSelectLevel, 2) << "left from stage 0 gives the highest";
    press(kActRight);
    EXPECT_EQ(app->gameSelectLevel, 0) << "right from the highest gives 0";
    app->iMenuPos_ = posOf(78);
    app->gamePlayers = 1;
    // With two values, left and right have the same effect: 1 becomes 2, then 2 becomes 1.
    press(kActLeft);
    EXPECT_EQ(app->gamePlayers, 2);
    press(kActRight);
    EXPECT_EQ(app->gamePlayers, 1);

    show(MENU_OPTIONS);
    app->iMenuPos_ = posOf(97);
    app->touchMode = 0;
    // Three modes, so the third press comes back to 0; the left press after the loop wraps from
    // there to 2.
    for (int want : {1, 2, 0}) {
        press(kActRight);
        EXPECT_EQ(app->touchMode, want);
    }
    press(kActLeft);
    EXPECT_EQ(app->touchMode, 2);
    app->iMenuPos_ = posOf(24);
    app->changeSoundOption(0);
    press(kActRight);
    EXPECT_EQ(app->soundOption, 1);
    press(kActLeft);
    EXPECT_EQ(app->soundOption, 0);
}

TEST_F(MenuFixture, SoundKeyTogglesEverywhereButTheSoundQuestion)
{
    app->changeSoundOption(0);
    // SetUp ends in the sound question, so this first press falls in the one menu that ignores the
    // key.
    press(kActSoundOption);
    EXPECT_EQ(app->soundOption, 0);
    show(MENU_MAIN);
    press(kActSoundOption);
    EXPECT_EQ(app->soundOption, 1);
}

TEST_F(MenuFixture, FirstItemShownFollowsTheSelectionThroughALongList)
{
    show(MENU_MAIN);
    show(MENU_HELP);
    app->iMaxSubitemsOnScreen_ = 3; // as on a screen with room for three items
    // Down through items 2..8 and round again, then up from the first to the last.
    struct Move {
        // Key 0 marks the opening row, where nothing is pressed.
        ULONG64 key;
        // With three slots, a start of s shows s to s + 2. Selecting 5 therefore moves the start
        // to 3, and wrapping up to 8 gives 6. Going up to 7 and 6 leaves the start at 6, as both
        // are already in view; only 5 moves it again.
        int pos, start;
    } moves[] = {{0, 2, 2},        {kActDown, 3, 2}, {kActDown, 4, 2}, {kActDown, 5, 3}, {kActDown, 6, 4},
                 {kActDown, 7, 5}, {kActDown, 8, 6}, {kActDown, 2, 2}, {kActUp, 8, 6},   {kActUp, 7, 6},
                 {kActUp, 6, 6},   {kActUp, 5, 5},   {kActUp, 4, 4}};
    for (const Move& m : moves) {
        if (m.key)
            press(m.key);
        // press() does not paint, so the test asks for the first item itself.
        app->computeFirstMenuItem();
        if (app->iStartMenuPos_ == 0 || m.key == 0) // the first call after a fresh start takes the first item
            app->computeFirstMenuItem();
        EXPECT_EQ(app->iMenuPos_, m.pos);
        EXPECT_EQ(app->iStartMenuPos_, m.start) << "selection at " << m.pos;
    }
}

TEST_F(MenuFixture, FirstItemShownCountsOnlyVisibleItems)
{
    show(MENU_MAIN);
    show(MENU_NEW_GAME, 3);
    app->gameDifficulty = 2;
    press(kActRight); // challenge: players and stage hidden, three items left
    app->iMaxSubitemsOnScreen_ = 2;
    // Starts the list at 2, which shows 2 and 3, so the next press has to scroll.
    app->iStartMenuPos_ = 2;
    press(kActDown);
    app->computeFirstMenuItem();
    EXPECT_EQ(app->iMenuPos_, 6);
    // The visible items are 2, 3 and 6. Two slots ending at 6 must begin at 3; counting raw
    // positions would give 5, a hidden item.
    EXPECT_EQ(app->iStartMenuPos_, 3) << "difficulty and back are shown, the hidden items between them skipped";
}

// The settings record holds the sound option, so every change of it (menu item, sound key in the
// menus or the game) is saved at once, as is every change of the touch mode or the language.
// The LANGUAGE item (text 25, action 41, globe icon frame 5) steps through the list by tap and by
// left and right, reloads the pack in place, measures the menu again, saves and stays in the
// options menu; it is measured as the other option items are, with its widest name.
TEST_F(MenuFixture, OptionItemsStepWithLeftAndRightAndEveryChangeIsSaved)
{
    show(MENU_MAIN);
    show(MENU_OPTIONS);
    // What the settings record holds now: loaded into values set apart first.
    auto stored = [&] {
        // Loading overwrites the live settings, so they are copied here and put back before the
        // lambda returns.
        const int sound = app->soundOption, touch = app->touchMode, language = app->iLanguageIndex_;
        // No touch mode or list position used here is 7, so a field that loading did not fill
        // shows up as 7 in the result.
        app->touchMode = 7;
        app->iLanguageIndex_ = 7;
        app->loadSettings();
        const std::vector<int> record{app->soundOption, app->touchMode, app->iLanguageIndex_};
        app->changeSoundOption(sound);
        app->touchMode = touch;
        app->iLanguageIndex_ = language;
        return record;
    };
    app->iMenuPos_ = posOf(24);
    app->changeSoundOption(0);
    press(kActRight);
    // The 0 is the list position of English. Reading the live touch mode in the same expression
    // works because stored() has restored it by the time it returns.
    EXPECT_EQ(stored(), (std::vector<int>{1, app->touchMode, 0})) << "sound";
    app->iMenuPos_ = posOf(97);
    app->touchMode = 1;
    press(kActLeft);
    EXPECT_EQ(stored(), (std::vector<int>{1, 0, 0})) << "touch mode";

    app->iMenuPos_ = posOf(25);
    // Taken before the first step, to compare with the width measured after a switch.
    const int englishWidth = app->iMaxMenuWidth;
    struct Step {
        ULONG64 key;
        // The position in the list and the language's id are different numbers: the settings
        // record keeps the position, while byTxtLanguage_ holds the id. Left from position 0 wraps
        // to 4.
        int position, language;
        const wchar_t* item;
    } steps[] = {{kActRight, 1, LANGUAGE_FRENCH, L"LANGUE"},
                 {kActRight, 2, LANGUAGE_SPANISH, L"IDIOMA"},
                 {kActLeft, 1, LANGUAGE_FRENCH, L"LANGUE"},
                 {kActLeft, 0, LANGUAGE_ENGLISH, L"LANGUAGE"},
                 {kActLeft, 4, LANGUAGE_GERMAN, L"SPRACHE"},
                 {kActLeft, 3, LANGUAGE_ITALIAN, L"LINGUA"},
                 {kActRight, 4, LANGUAGE_GERMAN, L"SPRACHE"}};
    for (const Step& s : steps) {
        press(s.key);
        // The Italian items are the narrowest: the others reach the width cap, as English does.
        if (s.language == LANGUAGE_ITALIAN) {
            EXPECT_NE(app->iMaxMenuWidth, englishWidth) << "the menu is measured again in the new language";
        }
        EXPECT_EQ(app->iLanguageIndex_, s.position);
        EXPECT_EQ(app->byTxtLanguage_, s.language);
        // Text 25 is read again after each step, so its wording shows which pack is really loaded.
        // The converted string is a new array, which the pointer frees.
        std::unique_ptr<wchar_t[]> item(app->txtConvertTextToString(25));
        EXPECT_EQ(std::wstring(item.get()), s.item);
        EXPECT_EQ(app->iMenuIndex_, MENU_OPTIONS) << "the options menu stays";
        EXPECT_EQ(app->getCurrentPhase(), PHASE_MENU);
        EXPECT_EQ(stored()[2], s.position);
    }
    // The loop ended on position 4, the last one, so this step also tests the forward wrap.
    act(ACT_LANGUAGE_STEP); // a tap on the item steps forward, round to the first
    EXPECT_EQ(app->iLanguageIndex_, 0);
    EXPECT_EQ(stored()[2], 0);
}

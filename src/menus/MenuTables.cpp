// The menu tables: every menu's entries with their texts, actions and icons, the three tables of rows made of them, and their run-time copies.
#include "shell/GameLoop.h"
#include <cstddef>
#include <limits>

namespace {
// One entry of a menu: its text, the action it runs and its icon.
struct MenuEntry {
    int text;
    int action = ACT_NONE;
    int icon = kMenuNoIcon;
};

// A text hidden from the start: the store item appears once the main menu has been shown.
constexpr int hiddenAtStart(int text) { return text | kMenuHidden; }

// The soft keys and the item that goes back, shared by most menus.
constexpr MenuEntry kSelectKey = {TXT_SELECT, ACT_SELECT};
constexpr MenuEntry kBackKey = {TXT_BACK, ACT_BACK};
constexpr MenuEntry kNoKey = {TXT_EMPTY};
constexpr MenuEntry kBackItem = {TXT_BACK, ACT_BACK, ICON_BACK};
// The answers of the quit questions.
constexpr MenuEntry kNoAnswer = {TXT_NO, ACT_NO, ICON_NO};
constexpr MenuEntry kYesAnswer = {TXT_YES, ACT_YES, ICON_YES};

// Every menu: its title, its items, then its first and second soft key.
constexpr MenuEntry kSoundQuestion[] = {
    {TXT_SOUND_QUESTION},
    {TXT_NO, ACT_SOUND_ANSWER, ICON_NO},
    {TXT_YES, ACT_SOUND_ANSWER, ICON_SOUND},
    {TXT_SELECT, ACT_SOUND_ANSWER},
    kNoKey,
};
constexpr MenuEntry kMainMenu[] = {
    {TXT_MAIN_MENU_TITLE},
    {TXT_NEW_GAME, ACT_NEW_GAME, ICON_PLAY},
    {TXT_OPTIONS, ACT_OPTIONS, ICON_OPTIONS},
    {TXT_HIGH_SCORE, ACT_HIGH_SCORES, ICON_HIGH_SCORES},
    {TXT_HELP, ACT_HELP, ICON_HELP},
    {hiddenAtStart(TXT_MORE_GAMES), ACT_STORE_CONFIRM, ICON_STORE},
    {TXT_EXIT, ACT_QUIT_CONFIRM, ICON_EXIT},
    kBackItem,
    kSelectKey,
    kBackKey,
};
constexpr MenuEntry kOptionsMenu[] = {
    {TXT_OPTIONS},
    {TXT_SOUND, ACT_SOUND, ICON_SOUND},
    {TXT_CONTROLS, ACT_TOUCH_MODE_STEP, ICON_TOUCH_CONTROLS},
    {TXT_LANGUAGE, ACT_LANGUAGE_STEP, ICON_LANGUAGE},
    kBackItem,
    kSelectKey,
    kBackKey,
};
constexpr MenuEntry kHelpMenu[] = {
    {TXT_HELP},
    {TXT_HELP_TOPIC_1, ACT_HELP_PAGE_FIRST, ICON_BOOK},
    {TXT_HELP_TOPIC_2, ACT_HELP_PAGE_FIRST + 1, ICON_ENEMIES},
    {TXT_HELP_TOPIC_3, ACT_HELP_PAGE_FIRST + 2, ICON_SCORING},
    {TXT_HELP_TOPIC_4, ACT_HELP_PAGE_FIRST + 3, ICON_CONTROLS},
    {TXT_HELP_TOPIC_5, ACT_HELP_PAGE_LAST, ICON_HELP},
    {TXT_ABOUT, ACT_ABOUT, ICON_ABOUT},
    kBackItem,
    kSelectKey,
    kBackKey,
};
constexpr MenuEntry kStoreQuestion[] = {
    {TXT_STORE_QUESTION},
    {TXT_YES, ACT_YES, ICON_STORE_YES},
    {TXT_NO, ACT_NO, ICON_STORE_NO},
    kSelectKey,
    kNoKey,
};
// The quit questions offer no first.
constexpr MenuEntry kQuitQuestion[] = {{TXT_EXIT_QUESTION}, kNoAnswer, kYesAnswer, kSelectKey, kNoKey};
constexpr MenuEntry kQuitGameQuestion[] = {{TXT_QUIT_GAME_QUESTION}, kNoAnswer, kYesAnswer, kSelectKey, kNoKey};
// Its second soft key resumes the game, as its way back.
constexpr MenuEntry kInGameMenu[] = {
    {TXT_INGAME_MENU_TITLE},
    {TXT_RESUME, ACT_RESUME, ICON_PLAY},
    {TXT_OPTIONS, ACT_OPTIONS, ICON_OPTIONS},
    {TXT_HELP, ACT_HELP, ICON_HELP},
    {TXT_QUIT_GAME, ACT_QUIT_GAME_CONFIRM, ICON_EXIT},
    kSelectKey,
    {TXT_BACK, ACT_RESUME},
};
constexpr MenuEntry kNewGameMenu[] = {
    {TXT_NEW_GAME},
    {TXT_START, ACT_START_GAME, ICON_START},
    {TXT_DIFFICULTY, ACT_DIFFICULTY_STEP, ICON_DIFFICULTY},
    {TXT_PLAYER, ACT_PLAYERS_TOGGLE, ICON_PLAYERS},
    {TXT_STAGE_SELECT, ACT_STAGE_STEP, ICON_STAGE},
    kBackItem,
    kSelectKey,
    kBackKey,
};
// The score lines of the first three difficulties; no first soft key.
constexpr MenuEntry kHighScoresMenu[] = {
    {TXT_HIGH_SCORE}, {TXT_EASY}, {TXT_NORMAL}, {TXT_ORIGINAL}, kBackItem, kNoKey, kBackKey,
};
// Text screens: title, text, no first soft key.
constexpr MenuEntry kHelpPage1[] = {{TXT_HELP_TOPIC_1}, {TXT_HELP_HOW_TO_PLAY}, kNoKey, kBackKey};
constexpr MenuEntry kHelpPage2[] = {{TXT_HELP_TOPIC_2}, {TXT_HELP_ENEMIES}, kNoKey, kBackKey};
constexpr MenuEntry kHelpPage3[] = {{TXT_HELP_TOPIC_3}, {TXT_HELP_CAPTURE}, kNoKey, kBackKey};
// The controls page shows help_controls_texts instead of its text.
constexpr MenuEntry kHelpPage4[] = {{TXT_HELP_TOPIC_4}, {TXT_HELP_CONTROLS_PLACEHOLDER}, kNoKey, kBackKey};
constexpr MenuEntry kHelpPage5[] = {{TXT_HELP_TOPIC_5}, {TXT_HELP_CHALLENGING}, kNoKey, kBackKey};
constexpr MenuEntry kAboutPage[] = {{TXT_ABOUT}, {TXT_ABOUT_PAGE}, kNoKey, kBackKey};
// The browser did not start: the notice's one item goes back.
constexpr MenuEntry kBrowserFailedNotice[] = {
    {TXT_BROWSER_FAILED},
    kBackItem,
    {TXT_EMPTY, ACT_SELECT},
    kNoKey,
};

struct MenuDefinition {
    int menu;
    const MenuEntry* entries;
    int count;
};

template <std::size_t N> constexpr MenuDefinition define(int menu, const MenuEntry (&entries)[N])
{
    static_assert(N >= 3, "a menu has a title and two soft keys");
    static_assert(N < kMenuRowEntries, "a menu row holds its count and its entries");
    return {menu, entries, int(N)};
}

// In the order of their ids, from 1; the rows after the last one are empty.
constexpr MenuDefinition kMenus[] = {
    define(MENU_SOUND_QUESTION, kSoundQuestion),
    define(MENU_MAIN, kMainMenu),
    define(MENU_OPTIONS, kOptionsMenu),
    define(MENU_HELP, kHelpMenu),
    define(MENU_STORE_CONFIRM, kStoreQuestion),
    define(MENU_QUIT_CONFIRM, kQuitQuestion),
    define(MENU_QUIT_GAME_CONFIRM, kQuitGameQuestion),
    define(MENU_INGAME, kInGameMenu),
    define(MENU_NEW_GAME, kNewGameMenu),
    define(MENU_HIGH_SCORES, kHighScoresMenu),
    define(MENU_HELP_PAGE_FIRST, kHelpPage1),
    define(MENU_HELP_PAGE_FIRST + 1, kHelpPage2),
    define(MENU_HELP_PAGE_FIRST + 2, kHelpPage3),
    define(MENU_HELP_CONTROLS, kHelpPage4),
    define(MENU_HELP_PAGE_FIRST + 4, kHelpPage5),
    define(MENU_ABOUT, kAboutPage),
    define(MENU_BROWSER_FAILED, kBrowserFailedNotice),
};
constexpr int kMenuCount = int(sizeof kMenus / sizeof kMenus[0]);
static_assert(kMenuCount < kMenuRows, "row 0 and every menu have a row");

// Whether every entry of every menu passes the test.
template <typename Test> constexpr bool everyEntry(Test test)
{
    for (const MenuDefinition& d : kMenus)
        for (int i = 0; i < d.count; ++i)
            if (!test(d.entries[i]))
                return false;
    return true;
}

constexpr bool menusInIdOrder()
{
    for (int i = 0; i < kMenuCount; ++i)
        if (kMenus[i].menu != i + 1)
            return false;
    return true;
}

static_assert(menusInIdOrder(), "menu k is the k-th definition");
static_assert(everyEntry([](const MenuEntry& e) {
                  const int id = e.text & kMenuTextIdMask;
                  return id >= 0 && id < TXT_STRING_COUNT && (e.text & ~(kMenuTextIdMask | kMenuHidden)) == 0;
              }),
              "every entry's text is a text of the pack, hidden or not");
static_assert(everyEntry([](const MenuEntry& e) {
                  return e.action >= ACT_NONE && e.action <= std::numeric_limits<signed char>::max();
              }),
              "every action code fits the action rows");
static_assert(everyEntry([](const MenuEntry& e) { return e.icon >= kMenuNoIcon && e.icon < ICON_FRAME_COUNT; }),
              "every icon is a frame of the menu icon sprite");

constexpr const MenuDefinition* definitionOf(int row)
{
    return row >= 1 && row <= kMenuCount ? &kMenus[row - 1] : nullptr;
}

// One field of the entries as a table of rows: row r holds menu r's count, then that field of each of
// its entries; rows without a menu hold the count 0.
template <typename T, typename Field> constexpr GameLoop::MenuRows<T> rowsOf(Field field)
{
    GameLoop::MenuRows<T> rows{};
    for (int r = 0; r < kMenuRows; ++r) {
        const MenuDefinition* d = definitionOf(r);
        const int count = d ? d->count : 0;
        rows[r][0] = T(count);
        for (int i = 1; i <= count; ++i)
            rows[r][i] = T(field(d->entries[i - 1]));
    }
    return rows;
}

// The run-time copy of a table: row r gets its count + 1 entries.
template <typename T> T** newRows(const GameLoop::MenuRows<T>& table)
{
    T** rows = new T*[kMenuRows];
    for (int r = 0; rows && r < kMenuRows; ++r) {
        const int count = int(table[r][0]);
        rows[r] = new T[count + 1];
        for (int i = 0; rows[r] && i <= count; ++i)
            rows[r][i] = table[r][i];
    }
    return rows;
}

template <typename T> void freeRows(T**& rows)
{
    if (!rows)
        return;
    for (int r = 0; r < kMenuRows; ++r)
        delete[] rows[r];
    delete[] rows;
    rows = nullptr;
}

int* newStack()
{
    int* stack = new int[kMenuStackDepth];
    for (int i = 0; stack && i < kMenuStackDepth; ++i)
        stack[i] = kMenuStackEmpty;
    return stack;
}

template <typename T> void freeArray(T*& a)
{
    delete[] a;
    a = nullptr;
}
}

constexpr GameLoop::MenuRows<int> GameLoop::initialMenus_ = rowsOf<int>([](const MenuEntry& e) { return e.text; });
constexpr GameLoop::MenuRows<signed char> GameLoop::initialMenuActions_ =
    rowsOf<signed char>([](const MenuEntry& e) { return e.action; });
constexpr GameLoop::MenuRows<signed char> GameLoop::initialMenuIcons_ =
    rowsOf<signed char>([](const MenuEntry& e) { return e.icon; });

void GameLoop::menuInit() { initMenuVars(); }

void GameLoop::initMenuVars()
{
    freeMenuVars();
    menus_ = newRows(initialMenus_);
    menuActions_ = newRows(initialMenuActions_);
    menuIcons_ = newRows(initialMenuIcons_);
    iPreviousMenuIndex_ = -1;
    iMenuIndex_ = -1;
    iMenuPos_ = -1;
    soundOption = 0;
    iLanguageIndex_ = 0;
    iMenuTextData_ = new int[2 * kMenuTextRowsMax];
    iMenuTextSingleData_ = new int[1];
    iMenuLastIndex_ = newStack();
    iMenuLastPos_ = newStack();
}

void GameLoop::freeMenuVars()
{
    freeArray(iMenuTextData_);
    freeArray(iMenuTextSingleData_);
    freeRows(menus_);
    freeRows(menuActions_);
    freeRows(menuIcons_);
    freeArray(iMenuLastPos_);
    freeArray(iMenuLastIndex_);
    menu_ = nullptr;
}

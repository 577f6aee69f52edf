// The menus' numbers named once: menu ids and types, actions, item texts the logic looks for, layout, icon frames.
#pragma once
#include "shell/Types.h"
#include <array>
#include "text/TextIds.h"

// Menus: rows of the menu tables.
enum {
    MENU_SOUND_QUESTION = 1,
    MENU_MAIN = 2,
    MENU_OPTIONS = 3,
    MENU_HELP = 4,
    MENU_STORE_CONFIRM = 5,
    MENU_QUIT_CONFIRM = 6,
    MENU_QUIT_GAME_CONFIRM = 7,
    MENU_INGAME = 8,
    MENU_NEW_GAME = 9,
    MENU_HIGH_SCORES = 10,
    MENU_HELP_PAGE_FIRST = 11, // help pages 11 to 15, one per help topic
    MENU_HELP_CONTROLS = 14,
    MENU_ABOUT = 16,
    MENU_BROWSER_FAILED = 17
};

// Menu types (menuType).
enum { MENU_TYPE_SELECT = 0, MENU_TYPE_TEXT = 1, MENU_TYPE_CONFIRM = 3 };

// Action codes of the menu entries (menuDoAction); every other code does nothing.
enum {
    ACT_NONE = 0,
    ACT_SELECT = 1,
    ACT_BACK = 2,
    ACT_YES = 3,
    ACT_NO = 4,
    ACT_SOUND = 5,
    ACT_OPTIONS = 7,
    ACT_HELP = 8,
    ACT_QUIT_CONFIRM = 10,
    ACT_STORE_CONFIRM = 11,
    ACT_QUIT_GAME_CONFIRM = 14,
    ACT_NEW_GAME = 15,
    ACT_START_GAME = 16,
    ACT_STAGE_STEP = 17,
    ACT_HIGH_SCORES = 18,
    ACT_RESUME = 19,
    ACT_HELP_PAGE_FIRST = 20, // 20 to 24 show help pages 11 to 15
    ACT_HELP_PAGE_LAST = 24,
    ACT_ABOUT = 25,
    ACT_DIFFICULTY_STEP = 26,
    ACT_PLAYERS_TOGGLE = 27,
    ACT_SOUND_ANSWER = 30,
    ACT_TOUCH_MODE_STEP = 40,
    // The language item: the game's own addition to the options menu.
    ACT_LANGUAGE_STEP = 41
};

// The menu tables: rows of entry 0 = count N, entry 1 = title, 2 .. N-2 items, N-1 and N soft keys.
constexpr int kMenuRows = 30;
constexpr int kMenuRowEntries = 13;
constexpr int kMenuTitleEntry = 1;
constexpr int kMenuFirstItem = 2;
// A text id carries this flag while its entry is hidden; the id is the low 12 bits.
constexpr int kMenuHidden = 0x1000;
constexpr int kMenuTextIdMask = 0xFFF;
constexpr int kMenuNoIcon = -1;

// The menu stack keeps this many previous menus; popping an empty entry leads here.
constexpr int kMenuStackDepth = 4;
constexpr int kMenuStackEmpty = -1;
constexpr int kMenuPopDefault = MENU_MAIN;

// Text screens: at most this many rows, each a pair (text id, line of that text).
constexpr int kMenuTextRowsMax = 104;

// Item texts the navigation and the painter recognise an entry by.
constexpr TextId ITEM_TEXT_SOUND = TXT_SOUND;
constexpr TextId ITEM_TEXT_LANGUAGE = TXT_LANGUAGE;
constexpr TextId ITEM_TEXT_PLAYERS = TXT_PLAYER;
constexpr TextId ITEM_TEXT_STAGE = TXT_STAGE_SELECT;
constexpr TextId ITEM_TEXT_DIFFICULTY = TXT_DIFFICULTY;
constexpr TextId ITEM_TEXT_TOUCH_MODE = TXT_CONTROLS;
constexpr TextId ITEM_TEXT_STORE = TXT_MORE_GAMES;

// Layout of the item list: every item takes a slot of 40 pixels.
constexpr int kMenuSlotHeight = 40;
// Besides its font's height, a select menu's title takes this much of the height between the top and
// bottom furniture; the item column may fill the rest.
constexpr int kMenuTitleRoom = 22;
// Each scroll arrow takes its height and this much more from the item column.
constexpr int kScrollArrowMargin = 2;

// Hold-to-repeat of the starting-stage arrows: the first repeat after this long, then this often.
constexpr long kStageRepeatFirstMs = 200;
constexpr long kStageRepeatNextMs = 100;

// The challenging-stages difficulty hides the two items after the difficulty item: players and stage.
constexpr int kChallengeHiddenItems = 2;
constexpr int kTouchModeCount = 3;

// Action masks the menus query (the same mask serves the normal and the rotated key layout).
constexpr ULONG64 kActUp = 0x20004;
constexpr ULONG64 kActDown = 0x40100;
constexpr ULONG64 kActLeft = 0x8010;
constexpr ULONG64 kActRight = 0x10040;
constexpr ULONG64 kActSoftKey1 = 0x1000;
constexpr ULONG64 kActSoftKey2 = 0x2000;
constexpr ULONG64 kActSelect = 0x5020;
constexpr ULONG64 kActSoundOption = 0x800;
// The desktop's way back (Escape, a controller's B): the bit just above the key table's 49 bits, so
// that no handset key or touch button raises it.
constexpr ULONG64 kActWayBack = ULONG64(1) << 49;

// Frames of the menu icon sprite (sprite-list entry 2); the frames between them are empty.
enum {
    ICON_PLAYERS = 0,
    ICON_START = 1,
    ICON_STAGE = 2,
    ICON_DIFFICULTY = 3,
    ICON_STORE = 4,
    ICON_LANGUAGE = 5,
    ICON_PLAY = 9, // a new game, or back into the paused one
    ICON_HIGH_SCORES = 11,
    ICON_BOOK = 12, // the help topics' own icons, 12 to 15
    ICON_ENEMIES = 13,
    ICON_SCORING = 14,
    ICON_CONTROLS = 15,
    ICON_HELP = 16,
    ICON_ABOUT = 17,
    ICON_SOUND = 27,
    ICON_YES = 32,
    ICON_NO = 35,
    ICON_BACK = 36,
    ICON_TOUCH_CONTROLS = 37,
    ICON_FRAME_COUNT = 38,
    // Icons that serve a second item.
    ICON_OPTIONS = ICON_SOUND,
    ICON_EXIT = ICON_NO,
    ICON_STORE_YES = ICON_DIFFICULTY,
    ICON_STORE_NO = ICON_STORE
};

// Frames of the arrow sprite (sprite-list entry 14).
enum { ARROW_LEFT = 0, ARROW_RIGHT = 1, ARROW_UP = 2, ARROW_DOWN = 3, ARROW_BACK = 4 };

// Language ids of the text package (the language list gives their order in the options menu).
enum {
    LANGUAGE_ENGLISH = 0,
    LANGUAGE_FRENCH = 1,
    LANGUAGE_ITALIAN = 2,
    LANGUAGE_GERMAN = 3,
    LANGUAGE_SPANISH = 4,
    LANGUAGE_COUNT = 5 // also the length of the language list
};

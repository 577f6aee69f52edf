// Text ids of the string packs (one name per text) and the special words the texts may hold.
#pragma once

// Texts of a string pack, by id: one type, so that every text id compares with every other.
enum TextId : int {
    TXT_TAP_TO_START = 0,        // title-screen prompt
    TXT_PAUSED = 1,              // pause message
    TXT_GAME_NAME = 6,           // the game's name, also special word 0
    TXT_YES = 15,
    TXT_NO = 16,
    TXT_OPTIONS = 18,
    TXT_HELP = 19,
    TXT_SELECT = 21,             // the select soft-key label
    TXT_BACK = 23,
    TXT_SOUND = 24,
    TXT_LANGUAGE = 25,           // options-menu item
    TXT_QUIT_GAME_QUESTION = 30, // before abandoning the running game for the title (menu 7)
    TXT_ABOUT = 31,
    TXT_ABOUT_PAGE = 33,         // uses the game's name and the version
    TXT_ON = 34,
    TXT_OFF = 35,
    TXT_SOUND_QUESTION = 39,     // the start-up sound question
    TXT_MAIN_MENU_TITLE = 40,
    TXT_NEW_GAME = 41,
    TXT_HIGH_SCORE = 42,         // menu item and score-panel label
    TXT_EXIT = 43,
    TXT_HELP_TOPIC_1 = 44,       // help topic titles, 44 to 48
    TXT_HELP_TOPIC_2 = 45,
    TXT_HELP_TOPIC_3 = 46,
    TXT_HELP_TOPIC_4 = 47,
    TXT_HELP_TOPIC_5 = 48,
    TXT_EXIT_QUESTION = 49,      // before leaving the application (menu 6)
    TXT_HELP_HOW_TO_PLAY = 51,   // help pages
    TXT_HELP_ENEMIES = 52,       // enemies and scoring
    TXT_HELP_CAPTURE = 53,       // the capture beam and the double ship
    TXT_HELP_CHALLENGING = 55,   // challenging stages and extra ships
    TXT_HELP_CONTROLS_PLACEHOLDER = 56,
    TXT_HELP_CONTROLS = 59,      // the only controls text ever laid out
    TXT_HELP_CONTROLS_SECOND = 60, // shown by no screen
    TXT_READY = 63,
    TXT_GAME_OVER = 64,
    TXT_STAGE_SELECT = 65,       // the new-game menu's stage item
    TXT_START = 66,
    TXT_INGAME_MENU_TITLE = 67,
    TXT_RESUME = 69,
    TXT_QUIT_GAME = 70,
    TXT_RESULTS = 72,
    TXT_SHOTS_FIRED = 73,
    TXT_NUMBER_OF_HITS = 74,
    TXT_HIT_MISS_RATIO = 75,
    TXT_CHALLENGING_STAGE = 76,
    TXT_STAGE = 77,
    TXT_PLAYER = 78,
    TXT_PTS = 79,
    TXT_PERFECT = 80,
    TXT_CHALLENGE_HITS = 81,     // number of hits on the challenging-stage result
    TXT_SPECIAL = 82,
    TXT_BONUS = 83,
    TXT_FIGHTER_CAPTURED = 84,
    TXT_UP = 85,                 // as in 1UP
    TXT_DIFFICULTY = 86,
    TXT_EASY = 87,
    TXT_NORMAL = 88,
    TXT_ORIGINAL = 89,
    TXT_CHALLENGE = 90,          // difficulty 3, also the widest value of its item
    TXT_EMPTY = 91,              // empty in every pack
    TXT_CONTROLS = 97,
    TXT_FOLLOW = 98,
    TXT_SWIPE = 99,
    TXT_SLIDER = 100,
    TXT_MORE_GAMES = 101,
    TXT_STORE_QUESTION = 102,
    TXT_BROWSER_FAILED = 103,
    TXT_STRING_COUNT = 104       // texts of a pack: ids 0 to 103
};

// Special words: the byte after the marker in a pack's text.
enum {
    SPECIAL_WORD_GAME_NAME = 0,  // the text TXT_GAME_NAME of the current pack
    SPECIAL_WORD_VERSION = 9,    // the first line of the version resource
    SPECIAL_WORD_COUNT = 12      // words 1 to 8, 10 and 11 are empty
};

// Special texts: the texts of a pack that may hold special words.
enum { TXT_SPECIAL_TEXT_SLOTS = 10 };

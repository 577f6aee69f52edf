// The handset's key codes that the desktop's keys and controllers stand in for, and the desktop's own requests.
#pragma once

enum HandsetKey {
    HK_UP = 0xE023,       // bit 2: up in menus
    HK_LEFT = 0xE025,     // bit 4: left in menus, ship movement
    HK_FIRE = 0xE026,     // bit 5: fire in the game, select in menus
    HK_RIGHT = 0xE027,    // bit 6: right in menus, ship movement
    HK_DOWN = 0xE029,     // bit 8: down in menus
    HK_SOUND = 0xE02B,    // bit 11: cycles the sound option
    HK_SOFT_LEFT = 0xE036, // bit 12: first soft key, opens the in-game menu
    HK_SOFT_RIGHT = 0xE037 // bit 13: second soft key, back in menus
};

// What a desktop key or button asks for where no handset key does the same: negative, so that no
// code of the key table can be taken for one. The text page's scroll requests run from
// DK_LINE_UP to DK_END.
enum DesktopRequest {
    DK_NONE = 0,
    DK_WAY_BACK = -1,  // the menu's way back: a question's NO answer, elsewhere the second soft key
    DK_LINE_UP = -2,   // text pages: one line towards the start
    DK_LINE_DOWN = -3, // one line towards the end
    DK_PAGE_UP = -4,   // the lines the page shows
    DK_PAGE_DOWN = -5,
    DK_HOME = -6,      // the text's start
    DK_END = -7        // the text's end
};

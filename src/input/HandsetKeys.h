// The handset's key codes that the desktop keyboard stands in for (rows of the key table).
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

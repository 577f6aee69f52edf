// The sound identifiers of the game's twenty sound effects, and the numbers the sound player reads from them.
#pragma once

// The game's sound events; the low nine bits are the element of the sound package.
enum {
    SND_GAME_START = 0x4000,
    SND_GAME_OVER = 0x4001,
    SND_PLAYER_SHOT = 0x4002,
    SND_CHALLENGE_START = 0x4003,
    SND_CHALLENGE_PERFECT = 0x4004,
    SND_CHALLENGE_RESULT = 0x4005,
    SND_CAPTURED_SHIP_DESTROYED = 0x4006,
    SND_SHIP_CAPTURED_MESSAGE = 0x4007,
    SND_SHIP_RELEASED = 0x4008,
    SND_PLAYER_DESTROYED = 0x4009,
    SND_KIND2_DESTROYED = 0x400A,
    SND_COMMON_DESTROYED = 0x400B,
    SND_BOSS_HIT = 0x400C,
    SND_BOSS_DESTROYED = 0x400D,
    SND_DIVE = 0x400E,
    SND_BEAM = 0x400F,
    SND_BADGE = 0x4010,
    SND_EXTRA_SHIP = 0x4011,
    SND_SHIP_CAUGHT = 0x4012,
    SND_TRANSFORM = 0x4013
};

enum {
    SND_FIRST = SND_GAME_START,
    SND_COUNT = 20, // elements of the sound package, one per identifier
    SND_ELEMENT_MASK = 0x1FF, // identifier -> element index
    SND_MUSIC_BIT = 0x8000 // marks a music identifier; none of the game's sounds has it
};

// Named object states, object kinds, attack kinds and attack steps of the object table.
#pragma once

// Object states (OBJ_STATE).
enum {
    ST_FORMATION = 0,
    ST_ENTRY_PATH = 1,
    ST_ENTRY_ENDED = 2,
    ST_EXTRA_LEAVING = 3,
    ST_ARRIVED = 4,
    ST_STRAIGHT = 5,
    ST_STRAIGHT_AGAIN = 6, // a straight move processed once more on arrival
    ST_HOMING = 7,
    ST_HOLD = 8,
    ST_MORPH_BLINK = 9,
    ST_LEAVING = 10,
    ST_ATTACKING = 11,
    ST_RETURNED = 12,
    ST_CAPTURED = 13,
    ST_CHALLENGE_PATH = 14,
    ST_RELEASED = -1,
    ST_EXPLODING = -2,
    ST_DESTROYED = -3,
    ST_INACTIVE = -4,
    ST_GONE = -5
};

// Object kinds (OBJ_KIND, rows of `object_base`).
enum {
    KIND_NONE = -1, // an extra that sits out the stage
    KIND_BOSS = 0,
    KIND_BOSS_HIT = 1,
    KIND_COMMON2 = 2,
    KIND_COMMON3 = 3,
    KIND_SHIP = 4,
    KIND_CAPTURED = 5,
    // The enemies that only fly in challenging stages.
    KIND_CHALLENGER_A = 6,
    KIND_CHALLENGER_B = 7,
    KIND_CHALLENGER_C = 11,
    KIND_MORPHED = 8, // 8, 9, 10: the three transformation types
    KIND_MORPHING_ROW = 12 // the row of a transforming enemy's frames and distances
};

// Attack kinds (OBJ_DIVE).
enum {
    DIVE_NONE = 0,
    DIVE_COPY = 0, // a transformation copy
    DIVE_CAPTURE = 1,
    DIVE_KIND3 = 2,
    DIVE_ESCORTED = 3, // a boss with escorts, or a freed captured ship
    DIVE_ESCORT = 4,
    DIVE_KIND2 = 5,
    DIVE_CAPTOR = 6 // a boss that has just captured the player's ship
};

// Steps of an attack (OBJ_DIVE_STEP).
enum {
    STEP_AIM = 0,
    STEP_PATH = 1,
    STEP_END = 2,
    STEP_BEAM_OPEN = 3,
    STEP_BEAM_HOLD = 4,
    STEP_BEAM_CLOSE = 5,
    STEP_RESTART = 6,
    STEP_COPIES = 7
};

// The ship's explosion, in the game effects sprite: each frame stays SHIP_EXPLOSION_TICKS + 1 frames.
enum { SHIP_EXPLOSION_FIRST = 22, SHIP_EXPLOSION_LAST = 25, SHIP_EXPLOSION_TICKS = 4 };

// Frame offsets from a kind's first frame.
enum {
    FRAME_UPRIGHT = 1,
    FRAME_FACING_RIGHT = 10,
    FRAME_BEAM = 13,
    FRAME_FACING_LEFT = 16,
    FRAME_DIRECTIONS = 24
};

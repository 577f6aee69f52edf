// Named indices of the game record, the object rows, the enemy bullets and the score pop-ups.
#pragma once

// Indices of `data_game`; indices not named here are never used.
enum {
    DG_FRAME = 1,
    DG_STATE = 2,
    DG_NEXT_STATE = 3,
    DG_LOAD_PERCENT = 11,
    DG_VIEW_X = 13,
    DG_VIEW_Y = 14,
    DG_STAR_SCROLL = 20,
    DG_STAR_DIR = 21,
    DG_STAR_TWINKLE = 22,
    DG_PLAYER_HOME_X = 23,
    DG_PLAYER_ROW_Y = 24,
    DG_PLAYER_X = 25,
    DG_PLAYER_Y = 26,
    DG_PLAYER_STATE = 27,
    DG_STAGE_KIND = 28,
    DG_PLAYER_SPIN = 29,
    DG_PLAYER_FRAME = 30,
    DG_SHOT1_X = 31,
    DG_SHOT1_Y = 32,
    DG_SHOT1_DIR = 33,
    DG_SHOT2_X = 34,
    DG_SHOT2_Y = 35,
    DG_SHOT2_DIR = 36,
    DG_PARTNER_SLOT = 37,
    DG_PLAYER_WIDTH = 38,
    DG_SCORE = 39,
    DG_SCORE_BEFORE = 40,
    DG_HIGH_SCORE = 41,
    DG_LIVES = 42,
    DG_SHOTS_FIRED = 43,
    DG_HITS = 44,
    DG_FIRE_REQUEST = 45,
    DG_PLAYER_BASE = 46,
    DG_PLAYER_SPEED = 47,
    DG_EXPLODE_TICK = 49,
    DG_PLAYER_TIMER = 50,
    DG_CAPTURED_SLOT = 51,
    DG_DOCK_TIMEOUT = 52,
    DG_DOCK_DELAY = 53,
    DG_FIRE_LIMIT_Y = 54,
    DG_DIVERS = 55,
    DG_ATTACK_TIMER = 56,
    DG_ATTACK_TURN = 57,
    DG_ATTACK_HOLD = 58,
    DG_BEAM_SLOT = 59,
    DG_BEAM_HEIGHT = 60,
    DG_BOSS_KILL_PAUSE = 61,
    DG_STATE_TIMER = 62,
    DG_BANNER = 63,
    DG_BANNER_TIMER = 64,
    DG_LEVEL = 66,
    DG_STAGE_ROW = 67,
    DG_ICON_SHOWN = 68,
    DG_FORM_ANIM = 69,
    DG_FORM_ANIM_TIMER = 70,
    DG_PATH_SPACING = 75,
    DG_ENTRY_ROW = 80,
    DG_ENTRY_COUNT = 81,
    DG_ENTRY_TIMER = 82,
    DG_ENTRY_STATE = 83,
    DG_BONUS_HITS = 84,
    DG_GROUP_KILLS = 85,
    DG_GROUP_LAST_SLOT = 86,
    DG_FINAL_ASSAULT = 87,
    DG_ENTRY_SHOTS = 88,
    DG_SHOTS_PER_DIVE = 89,
    DG_SWAY_DIR = 90,
    DG_BREATH = 91,
    DG_FORM_TIMER = 92,
    DG_SWAY = 93,
    DG_FORM_MODE = 94,
    DG_RESULT_STEP = 95,
    DG_ENTRY_INTERVAL = 96,
    DG_REMAINING = 97,
    DG_MORPH_STATE = 98,
    DG_END_DELAY = 99,
    DG_GROUP_LEFT = 100,
    DG_NEXT_DIVER = 101,
    DG_FIRE_STOP = 102,
    DG_LAST_SHOTS = 103,
    DG_RESPAWN_DELAY = 105,
    DG_RECORD_SIZE = 128
};

// Game states (DG_STATE).
enum {
    GS_NOT_READY = 8,
    GS_NEXT_STAGE = -7,
    GS_STAGE_START = -5,
    GS_PAUSE = -6,
    GS_START_PAUSE = -9,
    GS_BADGES = -11,
    GS_TO_ENTRY = -4,
    GS_ENTRY = -2,
    GS_CHALLENGE_ENTRY = -3,
    GS_PLAY = -1,
    GS_CHALLENGE_RESULT = -10,
    GS_GAME_OVER_PAUSE = -8,
    GS_RESULTS = 2,
    GS_BOX = 0 // the overlay draws a framed box instead of its messages
};

// Player states (DG_PLAYER_STATE).
enum {
    PS_CONTROL = 0,
    PS_NOT_ON_SCREEN = -6,
    PS_RESET = 15,
    PS_RISING = 5,
    PS_HIT = -3,
    PS_EXPLODING = -2,
    PS_WAITING = -5,
    PS_SHIP_LOST = 8,
    PS_PULLED_UP = 13,
    PS_DOCKING = -4,
    PS_SWITCH = 16,
    PS_RETURN = 17,
    PS_LEAVE = 18,
    PS_READY = 19
};

// Stage kinds (DG_STAGE_KIND).
enum { STAGE_KIND_NORMAL = -2, STAGE_KIND_CHALLENGE = -3 };

// Attack turns (DG_ATTACK_TURN): the first and second attack of a life, then turns 0..3 in rotation.
enum { ATTACK_TURN_FIRST = -2, ATTACK_TURN_SECOND = -1, ATTACK_TURN_CAPTURE = 1, ATTACK_TURNS = 4 };

// Formation motion (DG_FORM_MODE): swaying while the enemies fly in, breathing once they are home.
enum { FORM_SWAY = -2, FORM_BREATH = -1 };

// The stage's one transformation (DG_MORPH_STATE).
enum { MORPH_NOT_YET = 0, MORPH_RUNNING = 1, MORPH_DONE = 2 };

// Fields of an `object_game` row (fields 1 and 5 are not used).
enum {
    OBJ_KIND = 0,
    OBJ_STATE = 2,
    OBJ_X = 3,
    OBJ_Y = 4,
    OBJ_FRAME = 6,
    OBJ_VISIBLE = 7,
    OBJ_SPEED = 8,
    OBJ_PATH = 9,
    OBJ_PATH_POS = 10,
    OBJ_HOLD = 11,
    OBJ_SHOTS = 12,
    OBJ_FIRE_DELAY = 13,
    OBJ_TARGET_X = 14,
    OBJ_TARGET_Y = 15,
    OBJ_AFTER_STATE = 16,
    OBJ_AFTER_FRAME = 17,
    OBJ_MOVE_STEPS = 18,
    OBJ_DIVE = 19,
    OBJ_DIVE_STEP = 20,
    OBJ_CAN_FIRE = 21,
    OBJ_X_EVERY = 22,
    OBJ_Y_EVERY = 23,
    OBJ_ESCORTS = 24,
    OBJ_HIT = 25,
    OBJ_FOLLOW = 26,
    OBJ_FOLLOW_SIDE = 27,
    OBJ_BASE_X = 28,
    OBJ_BASE_Y = 29,
    OBJ_MORPH = 30,
    OBJ_MORPH_TIMER = 31,
    OBJ_SPAWNS = 32,
    OBJ_PARENT = 33,
    OBJ_FIELDS = 34
};

// Slots of the object table.
enum {
    OBJECT_SLOTS = 64,
    FORMATION_SLOTS = 40, // slots 0..39: formation slot = object slot
    PARTNER_SLOT_FIRST = 40, // slots 40..43: the ships paired with the bosses of slots 0..3
    EXTRA_SLOT_FIRST = 44 // slots 44..63: extras without a formation slot, and transformation copies
};

// Fields of an `object_bullet` row; BUL_Y of -1 marks a free row.
enum { BUL_X = 0, BUL_Y = 1, BUL_STEPS = 2, BUL_X_EVERY = 3, BUL_TARGET_X = 4, BUL_FIELDS = 5, BULLET_ROWS = 64 };

// Fields of an `object_effect` row (score pop-ups); FX_TIMER of -1 marks a free row.
enum { FX_TIMER = 0, FX_FRAME = 1, FX_X = 2, FX_Y = 3, FX_FIELDS = 4, EFFECT_ROWS = 10 };

// The message the overlay shows for each value of DG_BANNER.
enum {
    BANNER_STAGE_START = -2,
    BANNER_CHALLENGE_START = -3,
    BANNER_FIRST_STAGE = -6,
    BANNER_GAME_OVER = -8,
    BANNER_RESULTS = 2, // the results screen, which shows no message
    BANNER_CHALLENGE_RESULT = -10,
    BANNER_SHIP_CAUGHT = 13,
    BANNER_READY = 15,
    BANNER_PLAYER_READY = 20
};

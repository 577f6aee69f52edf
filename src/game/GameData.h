// The game data element's tables and their integer geometry, shared by the game and the asset compiler.
#pragma once
#include <cstdint>

// The 46 tables of the element, in element order.
enum {
    GT_SPRITE_MISC = 0,
    GT_SPRITE_RECTS = 1, // read and discarded
    GT_OBJECT_BASE = 2,
    GT_OBJECT_HOME = 3,
    GT_TRIG = 4,
    GT_STAGE_INFO = 5,
    GT_STAGE_SETUP = 6, // set-ups 0..10 are tables 6..16
    GT_CHSTAGE_ADJUST = 17,
    GT_PATH = 18, // path table p (paths 2p and 2p + 1) is table 18 + p
    GT_COUNT = 46
};

enum {
    STAGE_SETUPS = 11, // stored set-ups 0..2 (normal stages) and 3..10 (challenging stages)
    STAGE_SETUP_WORK = 11, // the working copy of the current stage
    STAGE_SETUP_ENTRIES = 12,
    FIRST_CHALLENGE_SETUP = 3,
    PATH_TABLES = 28,
    PATHS = 2 * PATH_TABLES, // built paths 0..55: each table's path and its mirror
    PATH_SLOTS = 64, // entries of `data_anim`
    FIRST_CHALLENGE_PATH = 24,
    FORMATION_ROWS = 44, // `object_home`: slots 0..39 and the captured ships above bosses 0..3
    BREATH_STEPS = 30,
    OBJECT_HOME_VALUES = 1 + 2 * BREATH_STEPS,
    OBJECT_KINDS = 13, // `object_base` rows; row 12 describes a transforming enemy
    TRIG_ROWS = 25,
    STAGE_ROWS = 31,
    SETUP_ROWS = 10,
    SETUP_COLUMNS = 13,
    CHALLENGE_SETUPS = 8,
    STAR_COUNT = 128,
    DESIGN_WIDTH = 240 // the field the formation and attack distances are laid out for
};

// Columns of `object_base`.
enum { OB_FIRST_FRAME, OB_POINTS_FORMATION, OB_POINTS_ATTACK, OB_SIDE_DISTANCE, OB_DEPTH };
// Stored columns of `object_home` (the loaded rows hold the side and 30 breathing steps instead).
enum { OH_SIDE, OH_X1, OH_Y1, OH_X2, OH_Y2 };
// Columns of `trig_table`: 10000 x sine, cosine and tangent of direction d = (d - 1) x 15 degrees.
enum { TRIG_SIN, TRIG_COS, TRIG_TAN, TRIG_SPARE };
// Columns of `stage_info`.
enum {
    SI_DIVE_SHOTS = 0,
    SI_ENTRY_SHOTS = 4,
    SI_EXTRAS = 5,
    SI_RETURN_HOLD = 10,
    SI_BEAM_TIME = 11,
    SI_ASSAULT_LIMIT = 12,
    SI_FAST_ENTRY = 13,
    SI_FAST_RETURN = 14,
    SI_MAX_ATTACKERS = 15,
    SI_GROUP_BONUS = 16,
    SI_COLUMNS = 17
};
// Columns of a `stage_setup` row.
enum {
    SS_PATH = 0,
    SS_FIRE_DELAY = 2,
    SS_START_X = 3,
    SS_START_Y = 4,
    SS_SINGLE_FILE = 5,
    SS_KIND = 6,
    SS_SLOTS = 7, // 7..10, the four regular members in launch order
    SS_EXTRA_SLOTS = 11 // 11, 12
};
// Columns of `chstage_adjust`: the spacing of the first and of the second path pair, and the
// addition to the launch interval.
enum { CA_SPACING_A, CA_SPACING_B, CA_INTERVAL };
// Columns of a path table's control point.
enum { PC_X, PC_Y, PC_DIR, PC_COLUMNS };
// A point while a path is built: x and y in 1/512 pixel and the direction shown there.
enum { PT_X, PT_Y, PT_DIR, PT_INTS };
// A built step of `data_anim`: pixels to add and the direction to show after the step.
enum { ANIM_DX, ANIM_DY, ANIM_DIR, ANIM_STEP_VALUES };

// The two runs of the element's tables: the stored set-ups and the path tables.
inline bool isStageSetupTable(int table) { return table >= GT_STAGE_SETUP && table < GT_STAGE_SETUP + STAGE_SETUPS; }
inline bool isPathTable(int table) { return table >= GT_PATH && table < GT_PATH + PATH_TABLES; }

// The bit widths of the columns of one table; rows 0 = a path table, whose row count varies.
struct GameTableShape {
    int rows;
    int columns;
    int widths[SI_COLUMNS];
};

inline GameTableShape gameTableShape(int table)
{
    static const GameTableShape kSpriteMisc = {95, 5, {2, 8, 8, 8, 8}};
    static const GameTableShape kSpriteRects = {304, 3, {2, 8, 8}};
    static const GameTableShape kObjectBase = {13, 5, {9, 9, 10, 8, 8}};
    static const GameTableShape kObjectHome = {44, 5, {1, 8, 7, 8, 7}};
    static const GameTableShape kTrig = {25, 4, {32, 32, 16, 16}};
    static const GameTableShape kStageInfo = {31, 17, {3, 3, 3, 3, 3, 2, 2, 2, 2, 2, 8, 8, 4, 1, 1, 3, 5}};
    // Path, unused, fire delay, start x and y (negative, so 32 bits), single file, kind, six slots.
    static const GameTableShape kStageSetup = {10, 13, {6, 1, 4, 32, 32, 1, 4, 6, 6, 6, 6, 6, 6}};
    static const GameTableShape kChstageAdjust = {8, 3, {8, 8, 32}};
    static const GameTableShape kPath = {0, 3, {32, 32, 5}};
    switch (table) {
    case GT_SPRITE_MISC: return kSpriteMisc;
    case GT_SPRITE_RECTS: return kSpriteRects;
    case GT_OBJECT_BASE: return kObjectBase;
    case GT_OBJECT_HOME: return kObjectHome;
    case GT_TRIG: return kTrig;
    case GT_STAGE_INFO: return kStageInfo;
    case GT_CHSTAGE_ADJUST: return kChstageAdjust;
    default: return isStageSetupTable(table) ? kStageSetup : kPath;
    }
}

// The game relies on these ranges of the stored values.
enum {
    MAX_DESIGN_COORD = 4096, // |x| and |y| of path control points and set-up starts
    MIN_PATH_POINTS = 3,
    MAX_PATH_POINTS = 1 << 16, // bound on a built path's points, whatever the screen size
    MIN_SPACING_VALUE = 15, // `chstage_adjust` spacings give value x 7 / 100 pixels, at least 1
    MAX_SPACING_VALUE = 1000
};

// Direction d shown as a heading of (d - 1) x 15 degrees counter-clockwise from straight up.
inline int mirrorDirection(int dir) { return (25 - dir) % 24 + 1; }

// Path control points in design units become 1/512 pixel: x by W / 226, y by (H - 106) / 350.
inline int pathScaleX(int w) { return w * 512 / 226; }
inline int pathScaleY(int h) { return (h * 512 - 54272) / 350; }

inline int challengeSpacing(int value) { return value * 7 / 100; }

// Set-up start points; a stored x of 1 is a follower's side flag and stays 1.
inline int setupScaleX(int x, int w) { return x == 1 ? 1 : static_cast<int>(int64_t(x) * (w * 1000 / 226) / 1000); }
inline int setupScaleY(int y, int h, bool challenge)
{
    const int scale = challenge ? h * 1000 / 350 : (h - 106) * 1000 / 350;
    return static_cast<int>(int64_t(y) * scale / 1000);
}

// The formation's vertical offset: what is subtracted from every stored slot y.
inline int formationBase(int fontMenuHeight, int h, int smallestY1)
{
    const int b = fontMenuHeight - h + 350;
    return b < smallestY1 ? b : smallestY1;
}

// One coordinate of breathing step s (0..29) between the closed (a) and the open (b) formation,
// with the screen offset added; step 29 is the open position itself.
inline int formationStep(int a, int b, int offset, int s)
{
    if (s == BREATH_STEPS - 1)
        return b + offset;
    return ((a + offset) * 1000 + s * ((b - a) * 1000 / 30)) / 1000;
}

// The direction halfway between two path directions.
inline int splineDirection(int dir1, int dir2)
{
    const int diff = dir1 - dir2;
    if (diff > 12 || diff < -12) {
        const int f = (dir2 + 12) % 24 - (dir1 + 12) % 24;
        return dir1 >= dir2 ? (dir1 + f / 2) % 25 : (dir2 - f / 2) % 25;
    }
    return (dir1 + (dir2 - dir1) / 2) % 25;
}

// One step of the four-point subdivision between p1 and p2: the midpoint, weighted 9/16 and -1/16,
// is appended at path[count] when it lies `spacing512` or more from p1. The sums are taken in
// 64 bits: 5625 times two coordinates in 1/512 pixel leaves 32 bits on a 400-pixel screen.
inline int splineMidpoint(int spacing512, int** path, int& count, int x0, int y0, int x1, int y1, int x2, int y2,
                          int x3, int y3, int dir1, int dir2)
{
    const int64_t mx = (5625 * int64_t(x1) + 5625 * int64_t(x2) - 625 * int64_t(x0) - 625 * int64_t(x3)) / 10000;
    const int64_t my = (5625 * int64_t(y1) + 5625 * int64_t(y2) - 625 * int64_t(y0) - 625 * int64_t(y3)) / 10000;
    const int64_t ex = mx > x1 ? mx - x1 : x1 - mx;
    const int64_t ey = my > y1 ? my - y1 : y1 - my;
    const int64_t e = ex > ey ? ex : ey;
    const int result = e > INT32_MAX ? INT32_MAX : static_cast<int>(e);
    if (result < spacing512)
        return result;
    path[count][PT_X] = static_cast<int>(mx);
    path[count][PT_Y] = static_cast<int>(my);
    path[count][PT_DIR] = splineDirection(dir1, dir2);
    ++count;
    return result;
}

// Subdivides the n points (PT_INTS each) in passes until no inserted midpoint lies more than
// `spacing512` from the point before it. Each pass gets a fresh list of 2n - 1 points, so the
// midpoint step can never write past it; `midpoint` has the signature of splineMidpoint without
// the spacing. Returns a new[] array of `count` points, or null when the path would exceed
// maxPoints or memory runs out.
template <typename Midpoint>
int* subdividePath(const int* points, int n, int spacing512, int maxPoints, int& count, Midpoint midpoint)
{
    count = 0;
    if (n < 2 || n > maxPoints)
        return nullptr;
    int* current = new int[n * PT_INTS];
    if (!current)
        return nullptr;
    for (int i = 0; i < n * PT_INTS; ++i)
        current[i] = points[i];
    int largest = 0;
    do {
        const int capacity = 2 * n - 1;
        int* next = new int[capacity * PT_INTS];
        int** rows = new int*[capacity];
        if (!next || !rows) {
            delete[] next;
            delete[] rows;
            delete[] current;
            return nullptr;
        }
        for (int i = 0; i < capacity; ++i)
            rows[i] = next + i * PT_INTS;
        int m = 0;
        largest = 0;
        for (int i = 0; i + 1 < n; ++i) {
            const int* a = current + (i > 0 ? i - 1 : 0) * PT_INTS;
            const int* b = current + i * PT_INTS;
            const int* c = current + (i + 1) * PT_INTS;
            const int* d = current + (i + 2 < n ? i + 2 : n - 1) * PT_INTS;
            for (int k = 0; k < PT_INTS; ++k)
                rows[m][k] = b[k];
            ++m;
            const int r = midpoint(rows, m, a[PT_X], a[PT_Y], b[PT_X], b[PT_Y], c[PT_X], c[PT_Y], d[PT_X], d[PT_Y],
                                   b[PT_DIR], c[PT_DIR]);
            if (r > largest)
                largest = r;
        }
        for (int k = 0; k < PT_INTS; ++k)
            rows[m][k] = current[(n - 1) * PT_INTS + k];
        ++m;
        delete[] rows;
        delete[] current;
        current = next;
        n = m;
        if (n > maxPoints) {
            delete[] current;
            return nullptr;
        }
    } while (largest > spacing512);
    count = n;
    return current;
}

// The built steps of subdivided points: whole-pixel differences (each coordinate truncated toward
// zero first) and the direction of the point reached. Writes n - 1 steps of ANIM_STEP_VALUES into
// steps; false when a step does not fit 16 bits.
inline bool pathSteps(const int* points, int n, short* steps)
{
    for (int i = 1; i < n; ++i) {
        const int* p = points + (i - 1) * PT_INTS;
        const int* q = points + i * PT_INTS;
        const int dx = q[PT_X] / 512 - p[PT_X] / 512;
        const int dy = q[PT_Y] / 512 - p[PT_Y] / 512;
        if (dx < INT16_MIN || dx > INT16_MAX || dy < INT16_MIN || dy > INT16_MAX)
            return false;
        short* s = steps + (i - 1) * ANIM_STEP_VALUES;
        s[ANIM_DX] = static_cast<short>(dx);
        s[ANIM_DY] = static_cast<short>(dy);
        s[ANIM_DIR] = static_cast<short>(q[PT_DIR]);
    }
    return true;
}

// The mirror image of n - 1 built steps: dx negated, the direction mirrored left to right.
inline void mirrorSteps(const short* steps, int count, short* mirrored)
{
    for (int i = 0; i < count; ++i) {
        const short* s = steps + i * ANIM_STEP_VALUES;
        short* m = mirrored + i * ANIM_STEP_VALUES;
        m[ANIM_DX] = static_cast<short>(-s[ANIM_DX]);
        m[ANIM_DY] = s[ANIM_DY];
        m[ANIM_DIR] = static_cast<short>(mirrorDirection(s[ANIM_DIR]));
    }
}

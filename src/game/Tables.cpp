// The game tables: initGame, and the decoding, checking and scaling of the game data element.
#include "game/GameData.h"
#include "game/GameRecord.h"
#include "game/TableReader.h"
#include "resources/ResourceManager.h"
#include "shell/GameLoop.h"
#include "shell/MathUtils.h"
#include "sprites/Sprodel.h"
#include "shell/Log.h"
#include <QDebug>
#include <algorithm>
#include <climits>

namespace {

// The largest logical screen side the tables are scaled for (X11's window limit).
constexpr int kMaxScreenSide = 32767;

// The loading progress: the share shown when the element is read, the share decoding its tables
// moves through, and the whole, shown once every table is in.
constexpr int kLoadPercentTablesStart = 14;
// Added in proportion to the table number, so decoding stays below 14 + 66 = 80 even at the last
// table. The step from there to 100 comes when initGame succeeds.
constexpr int kLoadPercentTablesSpan = 66;
constexpr int kLoadPercentDone = 100;

// A table of rows x columns values in one block, addressed by row pointers.
template <typename T> T** newRowTable(int rows, int columns)
{
    // The cells lie in one block, so table[0] addresses the whole table: callers fill it with a
    // single index, and deleteRowTable frees it through that pointer. There must be at least one
    // row. The cells start out unset.
    T** table = new T*[rows];
    T* cells = new T[rows * columns];
    if (!table || !cells) {
        delete[] table;
        delete[] cells;
        return nullptr;
    }
    for (int r = 0; r < rows; ++r)
        table[r] = cells + r * columns;
    return table;
}

// Takes the pointer by reference and clears it, so a second call on the same table does nothing.
template <typename T> void deleteRowTable(T**& table)
{
    if (!table)
        return;
    // The cell block goes first, because its address is kept in the row array that the next line
    // releases.
    delete[] table[0];
    delete[] table;
    table = nullptr;
}

// Enemies fire only above 11/350 of the screen height for each pixel of the ship cell.
constexpr int kFireLimitPerCell = 11;
// With a cell of 20 pixels on a screen 320 high, 20 * 11 * 320 / 350 gives a limit of 201.
constexpr int kFireLimitScale = 350;

// Taken in 64 bits: the product passes INT_MAX for a large sprite on a screen taller than about
// 5,900 pixels. A limit beyond the int range stops at its edge.
int fireLimitY(int cell, int screenHeight)
{
    // Widening the first factor makes the whole product 64-bit. The division comes last because 11
    // / 350 alone would be 0 in whole numbers.
    const long long limit = static_cast<long long>(cell) * kFireLimitPerCell * screenHeight / kFireLimitScale;
    return static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, limit)));
}

// For values that have been shifted to the screen size. The check must come before the cast to
// short, which would silently change a value that does not fit.
bool fitsShort(int v) { return v >= INT16_MIN && v <= INT16_MAX; }

// Checks one column of a decoded table against the values the game can use.
bool columnInRange(int table, const int* values, int rows, int columns, int column, int low, int high)
{
    // The values lie row by row, so a column is walked in steps of `columns`. Both limits are
    // allowed values, and the first bad one ends the check.
    for (int r = 0; r < rows; ++r) {
        const int v = values[r * columns + column];
        if (v < low || v > high) {
            qCDebug(lcVyrnox, "game data table %d row %d column %d: %d lies outside %d..%d", table, r, column, v, low, high);
            return false;
        }
    }
    return true;
}

bool allInRange(int table, const int* values, int rows, int columns, int low, int high)
{
    for (int c = 0; c < columns; ++c)
        if (!columnInRange(table, values, rows, columns, c, low, high))
            return false;
    return true;
}

// A shape with 0 rows marks a table of free length, a path, which needs only a minimum number of
// points. The column count must match exactly in either case, as later code indexes the columns by
// fixed numbers.
bool shapeMatches(int table, int rows, int columns)
{
    const GameTableShape shape = gameTableShape(table);
    if (columns == shape.columns && (shape.rows ? rows == shape.rows : rows >= MIN_PATH_POINTS))
        return true;
    if (shape.rows)
        qCDebug(lcVyrnox, "game data table %d: %d x %d values, the game needs %d x %d", table, rows, columns, shape.rows,
               shape.columns);
    else
        qCDebug(lcVyrnox, "game data table %d: %d x %d values, a path needs %d columns and at least %d points", table, rows,
               columns, shape.columns, MIN_PATH_POINTS);
    return false;
}

// A short table copied as stored, every value checked to fit.
short** storedShortTable(int table, const int* values, int rows, int columns)
{
    // Null means either a value out of range or no memory; the caller treats both as a refused
    // table. A table that is returned belongs to the caller.
    if (!allInRange(table, values, rows, columns, INT16_MIN, INT16_MAX))
        return nullptr;
    short** t = newRowTable<short>(rows, columns);
    if (!t)
        return nullptr;
    for (int i = 0; i < rows * columns; ++i)
        t[0][i] = static_cast<short>(values[i]);
    return t;
}

int** storedIntTable(const int* values, int rows, int columns)
{
    int** t = newRowTable<int>(rows, columns);
    if (!t)
        return nullptr;
    for (int i = 0; i < rows * columns; ++i)
        t[0][i] = values[i];
    return t;
}

// The straight-move planner picks the first row whose tangent is closest to the wanted one and
// divides by that row's cosine, so every row it can pick needs a cosine.
bool trigTableUsable(const int* values)
{
    // Row 0 is left out of the check. A row that repeats an earlier tangent can never be picked,
    // so its cosine may be 0: with tangents 0, 17, 17 in rows 1 to 3, rows 1 and 2 need a cosine
    // and row 3 does not.
    for (int d = 1; d < TRIG_ROWS; ++d) {
        const int* row = values + d * 4;
        bool firstOfItsTangent = true;
        for (int e = 1; e < d; ++e)
            firstOfItsTangent = firstOfItsTangent && values[e * 4 + TRIG_TAN] != row[TRIG_TAN];
        if (firstOfItsTangent && row[TRIG_COS] == 0) {
            qCDebug(lcVyrnox, "game data table %d row %d: the tangent %d can be picked but the cosine is 0", GT_TRIG, d,
                   row[TRIG_TAN]);
            return false;
        }
    }
    return true;
}

bool setupValuesUsable(int table, const int* v)
{
    const int rows = SETUP_ROWS, cols = SETUP_COLUMNS;
    if (!columnInRange(table, v, rows, cols, SS_PATH, 0, PATHS - 1)
        || !columnInRange(table, v, rows, cols, SS_FIRE_DELAY, 0, 255)
        || !columnInRange(table, v, rows, cols, SS_START_X, -MAX_DESIGN_COORD, MAX_DESIGN_COORD)
        || !columnInRange(table, v, rows, cols, SS_START_Y, -MAX_DESIGN_COORD, MAX_DESIGN_COORD)
        || !columnInRange(table, v, rows, cols, SS_SINGLE_FILE, 0, 1)
        || !columnInRange(table, v, rows, cols, SS_KIND, 0, OBJECT_KINDS - 2))
        return false;
    // The columns from SS_SLOTS to the end of the row each hold a formation slot number, so each
    // must be a valid index below OBJECT_SLOTS.
    for (int c = SS_SLOTS; c < SETUP_COLUMNS; ++c)
        if (!columnInRange(table, v, rows, cols, c, 0, OBJECT_SLOTS - 1))
            return false;
    return true;
}

} // namespace

// Prepares the record, the stars and the tables for a new game. The layout values go into
// data_game before the tables are decoded, because storing a stage set-up reads the player's row
// from there. False means no game can start.
bool GameLoop::initGame()
{
    if (!data_game || !m_pRM) {
        qCDebug(lcVyrnox, "initGame: the game record or the resource reader is missing");
        return false;
    }
    const int difficulty = gameDifficulty;
    // Indexed by the difficulty and without an entry for the challenge mode, so each use stands
    // behind a range check. In challenge mode the high scores keep the values they had.
    const int highscores[DIFFICULTY_CHALLENGE] = {gameHighscoreEasy, gameHighscoreNormal, gameHighscoreOriginal};
    if (difficulty >= DIFFICULTY_EASY && difficulty < DIFFICULTY_CHALLENGE) {
        gameHighscorePlayer1 = highscores[difficulty];
        gameHighscorePlayer2 = highscores[difficulty];
    }

    ignorePaint = true;
    const int w = m_nScreenWidth;
    const int h = m_nScreenHeight;
    Sprodel* effects = m_SpritesList ? m_SpritesList[4] : nullptr;
    Sprodel* bars = m_SpritesList ? m_SpritesList[16] : nullptr;
    if (!effects || !bars)
        qCDebug(lcVyrnox, "initGame: sprite sets 4 and 16 are not loaded; the player's row ignores the badge and panel");
    const int badgeHeight = effects ? effects->getFrameHeight(35) : 0;
    const int panelHeight = bars ? bars->getFrameHeight(1) : 0;
    // The ship cell is taken as square, so spriteHeight also serves as its width: a screen 240
    // wide with a cell of 32 puts the ship at 104.
    data_game[DG_PLAYER_HOME_X] = (w - spriteHeight) / 2;
    // Must be set before gameTablesDecode, since gameStoreStageSetup limits the enemies' starts by
    // it. With a height of 480, a cell of 32, a badge of 16 and a panel of 20, the row is 480 - 32
    // - 16 - 20 - 35 = 377. A missing sprite set counts as height 0.
    data_game[DG_PLAYER_ROW_Y] = h - spriteHeight - badgeHeight - panelHeight - 35;
    data_game[DG_FIRE_LIMIT_Y] = fireLimitY(spriteHeight, h);

    delete[] stage_icon;
    stage_icon = nullptr;
    stage_icon_len = 0;
    if (difficulty >= DIFFICULTY_EASY && difficulty < DIFFICULTY_CHALLENGE)
        data_game[DG_HIGH_SCORE] = highscores[difficulty];

    initStars();

    data_game[DG_LOAD_PERCENT] = kLoadPercentTablesStart;
    m_pRM->resManagerInit("ns", 1, aryPACKAGE_RES);
    int length = 0;
    byte* element = m_pRM->resManagerRead(0, &length);
    // Closed before the result is looked at, so a failed read leaves nothing open.
    m_pRM->resManagerClose();
    if (!element) {
        qCDebug(lcVyrnox, "initGame: the game data element cannot be read; no game starts");
        // Tables from an earlier game are dropped here too. gameTablesDecode does the same on its
        // own failures, so a failed load never leaves a mix of old and new tables.
        gameTablesFree();
        return false;
    }
    const bool decoded = gameTablesDecode(element, static_cast<uint32_t>(length));
    // The element is ours to release. The decoded tables hold their own copies, so it can go
    // before the result is checked.
    delete[] element;
    if (!decoded) {
        qCDebug(lcVyrnox, "initGame: the game data element is damaged; no game starts");
        return false;
    }

    data_game[DG_LOAD_PERCENT] = kLoadPercentDone;
    data_game[DG_LEVEL] = difficulty == DIFFICULTY_CHALLENGE ? 0 : gameSelectLevel;
    enemyBulletSpeed = difficulty == DIFFICULTY_EASY ? 3 : 5;
    // While this is false, the first change of turn in switchPlayers starts a fresh game for
    // player 2 instead of restoring a saved one.
    player2Started = false;
    return true;
}

// Loads all tables or none: the old ones go first, and a refusal part way through frees those
// already stored. It needs the screen size, the ship cell and the player's row to be set, as the
// tables are fitted to them while being stored.
bool GameLoop::gameTablesDecode(const byte* data, uint32_t length)
{
    gameTablesFree();
    if (!data_game) {
        qCDebug(lcVyrnox, "game data: no game record to load into");
        return false;
    }
    if (m_nScreenWidth < 1 || m_nScreenWidth > kMaxScreenSide || m_nScreenHeight < 1
        || m_nScreenHeight > kMaxScreenSide) {
        qCDebug(lcVyrnox, "game data: cannot lay out the tables for a %d x %d screen", m_nScreenWidth, m_nScreenHeight);
        return false;
    }
    TableReader reader(data, length);
    int count = 0;
    if (!reader.readTableCount(count))
        return false;
    if (count != GT_COUNT) {
        qCDebug(lcVyrnox, "game data: %d tables, the game needs %d", count, GT_COUNT);
        return false;
    }
    // A table is known only by its place in the element, so the order is fixed. Header and values
    // must be read in turn, because reading the values is what moves the reader on to the next
    // table.
    for (int t = 0; t < GT_COUNT; ++t) {
        int rows = 0, columns = 0;
        if (!reader.readTableHeader(rows, columns) || !shapeMatches(t, rows, columns)) {
            gameTablesFree();
            return false;
        }
        int* values = new int[rows * columns];
        if (!values) {
            qCDebug(lcVyrnox, "game data table %d: out of memory", t);
            gameTablesFree();
            return false;
        }
        reader.readTableValues(values);
        // The values are released right after this call whatever the outcome, so nothing that
        // stores a table may keep a pointer to them.
        const bool stored = gameStoreTable(t, rows, values);
        delete[] values;
        if (!stored) {
            gameTablesFree();
            return false;
        }
        // Table 0 is skipped because the formula would give 14 again, the share initGame has
        // already set.
        if (t >= 1)
            data_game[DG_LOAD_PERCENT] = kLoadPercentTablesStart + t * kLoadPercentTablesSpan / GT_COUNT;
    }
    return true;
}

// Checks one table, fits it to the screen and stores it in its member. On failure a partly filled
// table may stay in the member; the caller then frees everything with gameTablesFree.
bool GameLoop::gameStoreTable(int table, int rows, const int* v)
{
    const int w = m_nScreenWidth;
    const int h = m_nScreenHeight;
    const int columns = gameTableShape(table).columns;
    switch (table) {
    case GT_SPRITE_MISC:
        sprite_misc = storedShortTable(table, v, rows, columns);
        // The length follows the pointer, so a table that could not be stored has length 0.
        sprite_misc_len = sprite_misc ? rows : 0;
        return sprite_misc != nullptr;
    // Accepted without being kept. Its shape was checked and its values were read, so the reader
    // already stands at the next table.
    case GT_SPRITE_RECTS:
        return true;
    case GT_OBJECT_BASE: {
        object_base = storedShortTable(table, v, rows, columns);
        if (!object_base)
            return false;
        object_base_len = rows;
        for (int k = 0; k < rows; ++k) {
            // Half of the extra screen width is added to each stored distance: a screen 80 pixels
            // wider than DESIGN_WIDTH adds 40. A narrower screen takes some away.
            const int distance = object_base[k][OB_SIDE_DISTANCE] + (w - DESIGN_WIDTH) / 2;
            if (!fitsShort(distance)) {
                qCDebug(lcVyrnox, "game data table %d row %d: attack distance %d does not fit the screen", table, k, distance);
                return false;
            }
            object_base[k][OB_SIDE_DISTANCE] = static_cast<short>(distance);
        }
        return true;
    }
    case GT_OBJECT_HOME: {
        if (!columnInRange(table, v, rows, columns, OH_SIDE, 0, 1)
            || !allInRange(table, v, rows, columns, -MAX_DESIGN_COORD, MAX_DESIGN_COORD))
            return false;
        // Each row of two end points is expanded into one position per breathing step, so the
        // table kept has a different width from the table read.
        object_home = newRowTable<short>(rows, OBJECT_HOME_VALUES);
        if (!object_home)
            return false;
        object_home_len = rows;
        // The smallest first y over all slots is needed before any slot can be placed, hence the
        // separate pass. One base then serves the whole formation.
        int smallestY1 = v[OH_Y1];
        for (int s = 1; s < rows; ++s)
            smallestY1 = min(smallestY1, v[s * columns + OH_Y1]);
        const int base = formationBase(FONT_MENU_HEIGHT, h, smallestY1);
        const int c = (w - DESIGN_WIDTH) / 2;
        for (int s = 0; s < rows; ++s) {
            const int* row = v + s * columns;
            object_home[s][0] = static_cast<short>(row[OH_SIDE]);
            for (int b = 0; b < BREATH_STEPS; ++b) {
                const int x = formationStep(row[OH_X1], row[OH_X2], c, b);
                const int y = formationStep(row[OH_Y1], row[OH_Y2], -base, b);
                if (!fitsShort(x) || !fitsShort(y)) {
                    qCDebug(lcVyrnox, "game data table %d row %d: slot (%d, %d) does not fit the screen", table, s, x, y);
                    return false;
                }
                // Index 0 holds the side, and the x, y pairs follow: step 0 lies at 1 and 2, step
                // 3 at 7 and 8.
                object_home[s][2 * b + 1] = static_cast<short>(x);
                object_home[s][2 * b + 2] = static_cast<short>(y);
            }
        }
        return true;
    }
    case GT_TRIG:
        if (!columnInRange(table, v, rows, columns, TRIG_SIN, -10000, 10000)
            || !columnInRange(table, v, rows, columns, TRIG_COS, -10000, 10000)
            || !columnInRange(table, v, rows, columns, TRIG_TAN, 0, 1000000) || !trigTableUsable(v))
            return false;
        trig_table = storedIntTable(v, rows, columns);
        trig_table_len = trig_table ? rows : 0;
        return trig_table != nullptr;
    case GT_STAGE_INFO:
        if (!allInRange(table, v, rows, columns, 0, INT16_MAX))
            return false;
        stage_info = storedIntTable(v, rows, columns);
        stage_info_len = stage_info ? rows : 0;
        return stage_info != nullptr;
    case GT_CHSTAGE_ADJUST:
        if (!columnInRange(table, v, rows, columns, CA_SPACING_A, MIN_SPACING_VALUE, MAX_SPACING_VALUE)
            || !columnInRange(table, v, rows, columns, CA_SPACING_B, MIN_SPACING_VALUE, MAX_SPACING_VALUE)
            || !columnInRange(table, v, rows, columns, CA_INTERVAL, 0, 1000))
            return false;
        chstage_adjust = storedIntTable(v, rows, columns);
        chstage_adjust_len = chstage_adjust ? rows : 0;
        return chstage_adjust != nullptr;
    // Stage set-ups and paths take up ranges of table numbers rather than single ones, so they are
    // recognised by a test instead of a case.
    default:
        if (isStageSetupTable(table))
            return gameStoreStageSetup(table, rows, v);
        if (isPathTable(table))
            return gameStorePathTable(table, rows, v);
        qCDebug(lcVyrnox, "game data table %d: the game has no such table", table);
        return false;
    }
}

bool GameLoop::gameStoreStageSetup(int table, int rows, const int* v)
{
    const int w = m_nScreenWidth;
    const int h = m_nScreenHeight;
    const int columns = gameTableShape(table).columns;
    const int k = table - GT_STAGE_SETUP;
    if (!setupValuesUsable(table, v))
        return false;
    int** setup = newRowTable<int>(rows, columns);
    if (!setup)
        return false;
    // Stored in the member at once, so that gameTablesFree finds the table if a later step fails.
    stage_setup[k] = setup;
    stage_setup_len[k][0] = rows;
    stage_setup_len[k][1] = columns;
    const bool challenge = k >= FIRST_CHALLENGE_SETUP;
    int lowest = INT32_MIN;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c)
            setup[r][c] = v[r * columns + c];
        setup[r][SS_START_X] = setupScaleX(setup[r][SS_START_X], w);
        setup[r][SS_START_Y] = setupScaleY(setup[r][SS_START_Y], h, challenge);
        // Taken after scaling, because the limit below is in screen pixels. y grows downwards, so
        // the largest value is the lowest start.
        lowest = max(lowest, setup[r][SS_START_Y]);
    }
    // No start may lie below the row above the player's ship.
    const int limit = data_game[DG_PLAYER_ROW_Y] - spriteHeight;
    // All rows move up by the same amount, which keeps their distances from each other. With a
    // limit of 300 and starts at 100 and 320, the excess is 20 and they become 80 and 300.
    if (lowest > limit)
        for (int r = 0; r < rows; ++r)
            setup[r][SS_START_Y] -= lowest - limit;
    // The last set-up also brings the working table, made in the same shape. Its cells are not
    // filled here; copyPlayerGame later saves and restores it for each player's turn.
    if (k == STAGE_SETUPS - 1) {
        stage_setup[STAGE_SETUP_WORK] = newRowTable<int>(rows, columns);
        if (!stage_setup[STAGE_SETUP_WORK])
            return false;
        stage_setup_len[STAGE_SETUP_WORK][0] = rows;
        stage_setup_len[STAGE_SETUP_WORK][1] = columns;
    }
    return true;
}

bool GameLoop::gameStorePathTable(int table, int rows, const int* v)
{
    const int columns = gameTableShape(table).columns;
    if (!columnInRange(table, v, rows, columns, PC_X, -MAX_DESIGN_COORD, MAX_DESIGN_COORD)
        || !columnInRange(table, v, rows, columns, PC_Y, -MAX_DESIGN_COORD, MAX_DESIGN_COORD)
        || !columnInRange(table, v, rows, columns, PC_DIR, 1, 24))
        return false;
    // Only the first point is tested. It exists because shapeMatches has already refused paths
    // with too few points.
    if (v[PC_X] != 0 || v[PC_Y] != 0) {
        qCDebug(lcVyrnox, "game data table %d: a path starts at (0, 0), not (%d, %d)", table, v[PC_X], v[PC_Y]);
        return false;
    }
    // The path tables are given even numbers: the first is built as 0, the second as 2, the third
    // as 4.
    return gameBuildPath(2 * (table - GT_PATH), v, rows);
}

// Can be called at any time and more than once, since each pointer is cleared and each length set
// to 0 along with it. Decoding starts with it and falls back on it when a table is refused.
void GameLoop::gameTablesFree()
{
    deleteRowTable(sprite_misc);
    sprite_misc_len = 0;
    deleteRowTable(object_base);
    object_base_len = 0;
    deleteRowTable(object_home);
    object_home_len = 0;
    deleteRowTable(trig_table);
    trig_table_len = 0;
    deleteRowTable(stage_info);
    stage_info_len = 0;
    for (int k = 0; k < STAGE_SETUP_ENTRIES; ++k) {
        deleteRowTable(stage_setup[k]);
        stage_setup_len[k][0] = 0;
        stage_setup_len[k][1] = 0;
    }
    deleteRowTable(chstage_adjust);
    chstage_adjust_len = 0;
    // The paths are plain arrays without row pointers, so they are deleted directly and not
    // through deleteRowTable.
    for (int d = 0; d < PATH_SLOTS; ++d) {
        delete[] data_anim[d];
        data_anim[d] = nullptr;
        data_anim_len[d] = 0;
    }
}

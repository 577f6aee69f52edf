// The flight paths: control points scaled to the screen, spline subdivision, built steps and mirrors.
#include "game/GameData.h"
#include "game/GameRecord.h"
#include "shell/GameLoop.h"
#include "shell/Log.h"
#include <QDebug>

// Path coordinates hold 512 units per pixel, so the spacing is multiplied by 512 to match them.
int GameLoop::buildSpline(int** path, int& count, int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3,
                          int dir1, int dir2)
{
    return splineMidpoint(data_game[DG_PATH_SPACING] * 512, path, count, x0, y0, x1, y1, x2, y2, x3, y3, dir1, dir2);
}

// Builds the path into entry `path` and its mirror image into `path + 1`. A false result means
// that the lengths of both entries were left as they were.
bool GameLoop::gameBuildPath(int path, const int* control, int points)
{
    int* scaled = new int[points * PT_INTS];
    if (!scaled) {
        qCDebug(lcVyrnox, "path %d: out of memory", path);
        return false;
    }
    const int sx = pathScaleX(m_nScreenWidth);
    const int sy = pathScaleY(m_nScreenHeight);
    for (int i = 0; i < points; ++i) {
        scaled[i * PT_INTS + PT_X] = control[i * PC_COLUMNS + PC_X] * sx;
        scaled[i * PT_INTS + PT_Y] = control[i * PC_COLUMNS + PC_Y] * sy;
        scaled[i * PT_INTS + PT_DIR] = control[i * PC_COLUMNS + PC_DIR];
    }
    if (path < FIRST_CHALLENGE_PATH) {
        data_game[DG_PATH_SPACING] = 1;
    } else {
        // Four path numbers share a row of chstage_adjust, and each path shares its column with
        // its mirror: offset 6 gives row 1, column 1. The spacing must be stored before
        // subdividing, because buildSpline reads it back from data_game.
        const int pair = (path - FIRST_CHALLENGE_PATH) % 4 / 2;
        data_game[DG_PATH_SPACING] = challengeSpacing(chstage_adjust[(path - FIRST_CHALLENGE_PATH) / 4][pair]);
    }
    int n = 0;
    int* built = subdividePath(scaled, points, data_game[DG_PATH_SPACING] * 512, MAX_PATH_POINTS, n,
                               [this](int** p, int& c, int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3,
                                      int d1, int d2) { return buildSpline(p, c, x0, y0, x1, y1, x2, y2, x3, y3, d1, d2); });
    delete[] scaled;
    if (!built) {
        qCDebug(lcVyrnox, "path %d: more than %d points on a %d x %d screen, or out of memory", path, MAX_PATH_POINTS,
               m_nScreenWidth, m_nScreenHeight);
        return false;
    }
    // The attack depth of kinds 2 and 12 puts the lowest point of their attack path just below
    // the player's ship.
    if (path == 10 || path == 12) {
        // Y grows downwards, so the lowest point on the screen is the largest y, here in whole
        // pixels.
        int lowest = built[PT_Y] / 512;
        for (int i = 1; i < n; ++i)
            lowest = built[i * PT_INTS + PT_Y] / 512 > lowest ? built[i * PT_INTS + PT_Y] / 512 : lowest;
        // With the player row at 280, a sprite height of 16 and a lowest point of 250, the depth
        // is 280 + 16 + 8 - 250 = 54.
        const int depth = data_game[DG_PLAYER_ROW_Y] + spriteHeight + spriteHeight / 2 - lowest;
        // The table stores the depth as a short, so a value outside that range is refused instead
        // of being cut off.
        if (depth < INT16_MIN || depth > INT16_MAX) {
            qCDebug(lcVyrnox, "path %d: attack depth %d does not fit the screen", path, depth);
            delete[] built;
            return false;
        }
        object_base[path == 10 ? 2 : 12][OB_DEPTH] = static_cast<short>(depth);
    }
    // A step joins two neighbouring points, so 5 points make 4 steps.
    const int steps = n - 1;
    data_anim[path] = new short[steps * ANIM_STEP_VALUES];
    data_anim[path + 1] = new short[steps * ANIM_STEP_VALUES];
    const bool stored = data_anim[path] && data_anim[path + 1] && pathSteps(built, n, data_anim[path]);
    delete[] built;
    if (!stored) {
        qCDebug(lcVyrnox, "path %d: its %d steps cannot be stored", path, steps);
        return false;
    }
    // The mirror is derived from the stored steps, so it can only follow a successful pathSteps
    // and has the same length.
    mirrorSteps(data_anim[path], steps, data_anim[path + 1]);
    data_anim_len[path] = steps;
    data_anim_len[path + 1] = steps;
    return true;
}

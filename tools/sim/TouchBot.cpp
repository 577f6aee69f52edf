// A simple player for the headless runner that plays by pointer events alone, like a finger on the screen.
#include "TouchBot.h"
#include "game/GameRecord.h"
#include "game/ObjectStates.h"
#include "shell/GameLoop.h"
#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {
// How far above the ship's row a bullet or a diving enemy makes the bot step aside.
const int kBulletWarning = 72;
const int kDiverWarning = 56;
const int kDodge = 22;
// Outside the game a menu item is tapped this often (its action follows a blink of seven frames).
const int kMenuTapInterval = 12;

bool isTarget(const int* row)
{
    const int state = row[OBJ_STATE];
    const int kind = row[OBJ_KIND];
    return state >= ST_FORMATION && kind != KIND_SHIP && kind != KIND_CAPTURED;
}
}

TouchBot::TouchBot(uint32_t seed) : m_state(seed * 2654435761u + 0x9E3779B9u)
{
    if (m_state == 0)
        m_state = 1;
}

uint32_t TouchBot::random(uint32_t range)
{
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    return range ? m_state % range : 0;
}

std::vector<ScriptEvent> TouchBot::eventsBeforeFrame(const GameLoop& game)
{
    const int* dg = game.data_game;
    const bool playing = game.getCurrentPhase() == PHASE_GAME && dg && dg[DG_STATE] < 0 &&
                         dg[DG_PLAYER_STATE] == PS_CONTROL;
    if (game.getCurrentPhase() != PHASE_GAME)
        return moveFinger(spotOutsideTheGame(game));
    m_framesOutside = 0;
    if (!playing)
        return moveFinger(Spot());
    const Intent intent = chooseIntent(game);
    return moveFinger(game.touchMode == GameLoop::TOUCH_MODE_SLIDER ? spotForSlider(game, intent)
                                                                     : spotForButtons(game, intent));
}

TouchBot::Intent TouchBot::chooseIntent(const GameLoop& game)
{
    const int* dg = game.data_game;
    const int cell = game.spriteHeight > 0 ? game.spriteHeight : 16;
    const int width = std::max(dg[DG_PLAYER_WIDTH], cell);
    const int shipX = dg[DG_PLAYER_X], shipY = dg[DG_PLAYER_Y];
    const int centre = shipX + width / 2;
    const int W = game.m_nScreenWidth;

    // The nearest threat above the ship: a bullet or a diving enemy about to reach its row.
    int threatX = INT_MIN, threatY = INT_MIN;
    auto consider = [&](int x, int y, int warning) {
        if (y > shipY - warning && y < shipY + cell && x > shipX - 8 && x < shipX + width + 8 && y > threatY) {
            threatX = x;
            threatY = y;
        }
    };
    if (game.object_bullet)
        for (int i = 0; i < BULLET_ROWS; ++i)
            if (game.object_bullet[i] && game.object_bullet[i][BUL_Y] >= 0)
                consider(game.object_bullet[i][BUL_X], game.object_bullet[i][BUL_Y], kBulletWarning);

    Intent intent;
    int lowestSlot = -1;
    std::vector<int> targets;
    if (game.object_game) {
        for (int i = 0; i < OBJECT_SLOTS; ++i) {
            const int* row = game.object_game[i];
            if (!row || !isTarget(row))
                continue;
            targets.push_back(i);
            if (lowestSlot < 0 || row[OBJ_Y] > game.object_game[lowestSlot][OBJ_Y])
                lowestSlot = i;
            if (row[OBJ_STATE] >= ST_STRAIGHT)
                consider(row[OBJ_X] + cell / 2, row[OBJ_Y], kDiverWarning);
            // Fire at anything in the ship's column above it.
            if (row[OBJ_Y] < shipY && std::abs(row[OBJ_X] + cell / 2 - centre) <= cell / 2 + 2)
                intent.fire = true;
        }
    }

    if (--m_targetFrames <= 0 || m_targetSlot < 0 || !game.object_game || !game.object_game[m_targetSlot] ||
        !isTarget(game.object_game[m_targetSlot])) {
        m_targetSlot = targets.empty() ? -1
                       : random(2) ? lowestSlot
                                   : targets[random(static_cast<uint32_t>(targets.size()))];
        m_targetFrames = 20 + static_cast<int>(random(60));
    }
    int goal = m_targetSlot >= 0 ? game.object_game[m_targetSlot][OBJ_X] + cell / 2 : W / 2;
    if (threatX != INT_MIN)
        goal = threatX < centre ? threatX + kDodge + width / 2 : threatX - kDodge - width / 2;
    if (random(10) == 0)
        intent.fire = true;
    intent.shipLeftX = std::min(std::max(goal - width / 2, 0), W - width);
    return intent;
}

bool TouchBot::pointOnArea(const GameLoop& game, int option, uint64_t keyCode, int atX, int& x, int& y) const
{
    for (int i = game.nTouchButtonCount - 1; i >= 0; --i) {
        if (game.nTouchButtonOption[i] != option || (option == GameLoop::TOUCH_CONTROL && game.nTouchButtonK[i] != keyCode))
            continue;
        const int left = game.nTouchButtonX[i], width = game.nTouchButtonW[i];
        y = game.nTouchButtonY[i] + game.nTouchButtonH[i] / 2;
        const int start = atX < 0 ? left + width / 2 : std::min(std::max(atX, left), left + width);
        // From the wanted x outward, the first x no later area takes.
        for (int step = 0; step <= width; ++step) {
            for (int candidate : {start - step, start + step}) {
                if (candidate < left || candidate > left + width)
                    continue;
                bool covered = false;
                for (int j = i + 1; j < game.nTouchButtonCount && !covered; ++j)
                    covered = candidate >= game.nTouchButtonX[j] &&
                              candidate <= game.nTouchButtonX[j] + game.nTouchButtonW[j] &&
                              y >= game.nTouchButtonY[j] && y <= game.nTouchButtonY[j] + game.nTouchButtonH[j];
                if (!covered) {
                    x = candidate;
                    return true;
                }
            }
        }
        return false;
    }
    return false;
}

TouchBot::Spot TouchBot::spotForButtons(const GameLoop& game, const Intent& intent) const
{
    const int* dg = game.data_game;
    const int speed = std::max(dg[DG_PLAYER_SPEED], 1);
    const int shift = intent.shipLeftX - dg[DG_PLAYER_X];
    const int dir = shift > speed ? 1 : shift < -speed ? -1 : 0;
    Spot spot;
    // The gestures of the playfield: in follow mode the finger leads the ship, in swipe mode a short tap fires.
    if (game.touchMode == GameLoop::TOUCH_MODE_FOLLOW && dir != 0 && !intent.fire &&
        pointOnArea(game, GameLoop::TOUCH_PLAYFIELD, 0, intent.shipLeftX, spot.x, spot.y)) {
        spot.touching = true;
        return spot;
    }
    if (game.touchMode == GameLoop::TOUCH_MODE_SWIPE && dir == 0 && intent.fire &&
        pointOnArea(game, GameLoop::TOUCH_PLAYFIELD, 0, dg[DG_PLAYER_X], spot.x, spot.y)) {
        spot.touching = spot.fires = spot.tap = true;
        return spot;
    }
    const uint64_t left = game.touchLeftMask(), right = game.touchRightMask(), fire = game.touchFireMask();
    uint64_t button = dir < 0 ? left : dir > 0 ? right : 0;
    if (intent.fire)
        button |= fire;
    spot.fires = intent.fire;
    spot.touching = button != 0 && pointOnArea(game, GameLoop::TOUCH_CONTROL, button, -1, spot.x, spot.y);
    return spot;
}

TouchBot::Spot TouchBot::spotForSlider(const GameLoop& game, const Intent& intent) const
{
    const int* dg = game.data_game;
    const int cell = game.spriteHeight > 0 ? game.spriteHeight : 16;
    const int speed = std::max(dg[DG_PLAYER_SPEED], 1);
    const int goal = intent.shipLeftX + cell / 2;
    const int centre = dg[DG_PLAYER_X] + cell / 2;
    Spot spot;
    // The ship steers to the slider's mark even after the finger is lifted, so the slider is touched only
    // to move the mark, and the playfield is tapped to fire.
    if (std::abs(goal - game.gameScrollX) > speed && std::abs(goal - centre) > speed) {
        spot.touching = pointOnArea(game, GameLoop::TOUCH_SLIDER, 0, goal, spot.x, spot.y);
        return spot;
    }
    if (intent.fire && pointOnArea(game, GameLoop::TOUCH_PLAYFIELD, 0, centre, spot.x, spot.y))
        spot.touching = spot.fires = spot.tap = true;
    return spot;
}

TouchBot::Spot TouchBot::spotOutsideTheGame(const GameLoop& game)
{
    Spot spot;
    if (++m_framesOutside % kMenuTapInterval != 0)
        return spot;
    // The first menu item leads from the title through the main and new-game menus into a game, and
    // resumes from the in-game menu; any other screen takes a tap anywhere.
    spot.touching = spot.tap = true;
    spot.x = game.m_nScreenWidth / 2;
    spot.y = game.m_nScreenHeight / 2;
    for (int i = 0; i < game.nTouchButtonCount; ++i) {
        if (game.nTouchButtonOption[i] >= 0) {
            spot.x = game.nTouchButtonX[i] + game.nTouchButtonW[i] / 2;
            spot.y = game.nTouchButtonY[i] + game.nTouchButtonH[i] / 2;
            break;
        }
    }
    return spot;
}

std::vector<ScriptEvent> TouchBot::moveFinger(const Spot& spot)
{
    std::vector<ScriptEvent> events;
    auto send = [&](ScriptEvent::Kind kind, int x, int y) {
        ScriptEvent e;
        e.kind = kind;
        e.x = 2 * x;
        e.y = 2 * y;
        events.push_back(e);
        m_x = x;
        m_y = y;
    };
    if (m_down) {
        // A release ends a tap, and re-arms the fire guard so that the next touch of a fire button fires.
        if (!spot.touching || m_tap || spot.fires) {
            send(ScriptEvent::Release, m_x, m_y);
            m_down = false;
        } else if (spot.x != m_x || spot.y != m_y) {
            send(ScriptEvent::Move, spot.x, spot.y);
        }
        return events;
    }
    if (spot.touching) {
        send(ScriptEvent::Press, spot.x, spot.y);
        m_down = true;
        m_tap = spot.tap;
    }
    return events;
}

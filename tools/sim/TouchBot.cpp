// The runner's player at the touch screen: the bot's choices carried out by one finger's pointer events.
#include "TouchBot.h"
#include "BotView.h"
#include "game/GameRecord.h"
#include "shell/GameLoop.h"
#include "text/TextIds.h"
#include <algorithm>
#include <cstdlib>

namespace {
// Outside the game a menu item is tapped this often (its action follows a blink of seven frames).
const int kMenuTapInterval = 12;
// How many steps ahead of the ship the finger leads it in follow mode, and sets the slider's mark.
const int kLeadSteps = 3;

int directionOf(BotControl c)
{
    return c == BotControl::Left || c == BotControl::LeftFire ? -1 : c == BotControl::Right || c == BotControl::RightFire ? 1 : 0;
}
}

std::vector<ScriptEvent> TouchBot::eventsBeforeFrame(const GameLoop& game)
{
    if (game.getCurrentPhase() != PHASE_GAME || pauseScreenShows(game))
        return moveFinger(spotOutsideTheGame(game));
    m_framesOutside = 0;
    const BotControl control = m_bot.decide(botScreenOf(game));
    if (control == BotControl::None && game.touchMode != GameLoop::TOUCH_MODE_SLIDER)
        return moveFinger(Spot());
    return moveFinger(game.touchMode == GameLoop::TOUCH_MODE_SLIDER ? spotForSlider(game, control)
                                                                     : spotForButtons(game, control));
}

bool TouchBot::pointOnArea(const GameLoop& game, int option, uint64_t keyCode, int atX, Spot& spot) const
{
    for (int i = game.nTouchButtonCount - 1; i >= 0; --i) {
        if (game.nTouchButtonOption[i] != option || (option == GameLoop::TOUCH_CONTROL && game.nTouchButtonK[i] != keyCode))
            continue;
        const int left = game.nTouchButtonX[i], width = game.nTouchButtonW[i];
        const int y = game.nTouchButtonY[i] + game.nTouchButtonH[i] / 2;
        const int start = atX < 0 ? left + width / 2 : std::min(std::max(atX, left), left + width);
        // From the wanted x outward, the first x that no later area takes (later areas win overlaps).
        for (int step = 0; step <= width; ++step) {
            for (int x : {start - step, start + step}) {
                if (x < left || x > left + width)
                    continue;
                bool covered = false;
                for (int j = i + 1; j < game.nTouchButtonCount && !covered; ++j)
                    covered = x >= game.nTouchButtonX[j] && x <= game.nTouchButtonX[j] + game.nTouchButtonW[j] &&
                              y >= game.nTouchButtonY[j] && y <= game.nTouchButtonY[j] + game.nTouchButtonH[j];
                if (!covered) {
                    spot.touching = true;
                    spot.x = x;
                    spot.y = y;
                    return true;
                }
            }
        }
        return false;
    }
    return false;
}

TouchBot::Spot TouchBot::spotForButtons(const GameLoop& game, BotControl control) const
{
    const int* dg = game.data_game;
    const int dir = directionOf(control);
    Spot spot;
    // The playfield's gestures where they fit: in follow mode the finger leads a moving ship, in swipe
    // mode a short tap fires.
    if (game.touchMode == GameLoop::TOUCH_MODE_FOLLOW && dir != 0 && !botControlFires(control) &&
        pointOnArea(game, GameLoop::TOUCH_PLAYFIELD, 0, dg[DG_PLAYER_X] + dir * kLeadSteps * dg[DG_PLAYER_SPEED], spot))
        return spot;
    if (game.touchMode == GameLoop::TOUCH_MODE_SWIPE && control == BotControl::Fire &&
        pointOnArea(game, GameLoop::TOUCH_PLAYFIELD, 0, dg[DG_PLAYER_X], spot)) {
        spot.tap = true;
        return spot;
    }
    uint64_t button = dir < 0 ? game.touchLeftMask() : dir > 0 ? game.touchRightMask() : 0;
    if (botControlFires(control))
        button |= game.touchFireMask();
    pointOnArea(game, GameLoop::TOUCH_CONTROL, button, -1, spot);
    return spot;
}

TouchBot::Spot TouchBot::spotForSlider(const GameLoop& game, BotControl control) const
{
    const int* dg = game.data_game;
    const int speed = std::max(dg[DG_PLAYER_SPEED], 1);
    const int centre = dg[DG_PLAYER_X] + game.spriteHeight / 2;
    const int mark = centre + directionOf(control) * kLeadSteps * speed;
    Spot spot;
    // The ship steers to the slider's mark even after the finger is lifted, so the slider is touched only
    // to move the mark (ahead of the ship, or onto it to stop), and the playfield is tapped to fire.
    if (std::abs(mark - game.gameScrollX) > speed) {
        pointOnArea(game, GameLoop::TOUCH_SLIDER, 0, mark, spot);
        return spot;
    }
    if (botControlFires(control) && pointOnArea(game, GameLoop::TOUCH_PLAYFIELD, 0, centre, spot))
        spot.tap = true;
    return spot;
}

// The item a new player heads for in each menu: every road leads to a new game, or back into the one paused.
int TouchBot::wantedMenuPos(const GameLoop& game) const
{
    if (!game.menu_)
        return -1;
    auto shownItem = [&](int text) {
        for (int pos = kMenuFirstItem; pos <= game.menuEntryCount() - 2; ++pos)
            if (game.menuEntryText(pos) == text && !game.menuEntryHidden(pos))
                return pos;
        return -1;
    };
    switch (game.iMenuIndex_) {
    case MENU_SOUND_QUESTION: return kMenuFirstItem; // the first answer
    case MENU_MAIN: return shownItem(TXT_NEW_GAME);
    case MENU_NEW_GAME: {
        // A tap on the players item switches them, one on the difficulty item steps it round its four
        // values; the challenging-stages difficulty hides the players item, so they are set first.
        const int players = shownItem(ITEM_TEXT_PLAYERS);
        if (game.gamePlayers != m_players)
            return players >= 0 ? players : shownItem(ITEM_TEXT_DIFFICULTY);
        return shownItem(game.gameDifficulty != m_difficulty ? ITEM_TEXT_DIFFICULTY : TXT_START);
    }
    case MENU_INGAME: return shownItem(TXT_RESUME);
    default: return shownItem(TXT_BACK);
    }
}

bool TouchBot::pauseScreenShows(const GameLoop& game) { return game.iAppFlags_ & GameLoop::APP_FLAG_PAUSED; }

TouchBot::Spot TouchBot::spotOutsideTheGame(const GameLoop& game)
{
    Spot spot;
    // The logo and the partner splash take no taps: the bot waits through them. The pause screen
    // shows over any phase and waits for a tap anywhere, as the title does.
    const bool paused = pauseScreenShows(game);
    const int phase = game.getCurrentPhase();
    if (!paused && phase != PHASE_MENU && phase != PHASE_SPLASH) {
        m_framesOutside = 0;
        return spot;
    }
    if (++m_framesOutside % kMenuTapInterval != 0)
        return spot;
    // The title takes a tap anywhere; in a menu the finger goes to the item it wants.
    spot.touching = spot.tap = true;
    spot.x = game.m_nScreenWidth / 2;
    spot.y = game.m_nScreenHeight / 2;
    const int wanted = phase == PHASE_MENU && !paused ? wantedMenuPos(game) : -1;
    for (int i = 0; i < game.nTouchButtonCount; ++i) {
        if (game.nTouchButtonOption[i] == wanted) {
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
        // A tap lasts one frame; sliding to another place keeps the finger down.
        if (!spot.touching || m_tap) {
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

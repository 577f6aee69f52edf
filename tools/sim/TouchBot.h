// The runner's player at the touch screen: the bot's choices carried out by one finger's pointer events.
#pragma once
#include "Bot.h"
#include "InputScript.h"
#include <cstdint>
#include <vector>

class GameLoop;

// Each frame the bot picks a control from what the playfield shows; this finger carries it out the way
// the current touch-control mode is played: on the control buttons, the slider or the playfield, only
// where the last paint registered a touch area. It reads the game and never changes it.
class TouchBot {
public:
    // In the new-game menu the bot steps the difficulty (0..3) and the player count (1 or 2) to these
    // before it taps START.
    explicit TouchBot(uint32_t seed, int difficulty = 0, int players = 1)
        : m_bot(seed), m_difficulty(difficulty), m_players(players) {}
    // The pointer events (window coordinates) to deliver before the next frame.
    std::vector<ScriptEvent> eventsBeforeFrame(const GameLoop& game);

private:
    // Where the finger should be: nowhere, or a logical-screen point; a tap is lifted the frame after.
    struct Spot {
        bool touching = false;
        int x = 0, y = 0;
        bool tap = false;
    };

    Spot spotForButtons(const GameLoop& game, BotControl control) const;
    Spot spotForSlider(const GameLoop& game, BotControl control) const;
    // Outside the game, and over it while the pause screen shows.
    Spot spotOutsideTheGame(const GameLoop& game);
    static bool pauseScreenShows(const GameLoop& game);
    // The position of the menu item the bot taps in the current menu; -1 for none.
    int wantedMenuPos(const GameLoop& game) const;
    // A point of the registered touch area with this option (and, for control buttons, mask) that no area
    // registered after it covers, as near atX as can be (-1: its middle); false when none is registered.
    bool pointOnArea(const GameLoop& game, int option, uint64_t keyCode, int atX, Spot& spot) const;
    std::vector<ScriptEvent> moveFinger(const Spot& spot);

    Bot m_bot;
    int m_difficulty, m_players;
    int m_framesOutside = 0;
    bool m_down = false;
    bool m_tap = false;
    int m_x = 0, m_y = 0;
};

// A simple player for the headless runner that plays by pointer events alone, like a finger on the screen.
#pragma once
#include "InputScript.h"
#include <cstdint>
#include <vector>

class GameLoop;

// Each frame it looks at what the screen shows (the ship, the enemies, their bullets and the touch areas
// registered by the last paint), picks where the ship should go and whether to fire, and moves one finger
// over the control buttons or the playfield the way the current touch-control mode is played.
// It only reads the game; its choices are a pure function of the seed and what it saw.
class TouchBot {
public:
    explicit TouchBot(uint32_t seed);
    // The pointer events (window coordinates) to deliver before the next frame.
    std::vector<ScriptEvent> eventsBeforeFrame(const GameLoop& game);

private:
    struct Intent {
        int shipLeftX = 0; // where the ship's left edge should go
        bool fire = false;
    };
    // Where the finger should be: nowhere, or a logical-screen point; a tap is lifted the frame after.
    struct Spot {
        bool touching = false;
        int x = 0, y = 0;
        bool fires = false;
        bool tap = false;
    };

    Intent chooseIntent(const GameLoop& game);
    Spot spotForButtons(const GameLoop& game, const Intent& intent) const;
    Spot spotForSlider(const GameLoop& game, const Intent& intent) const;
    Spot spotOutsideTheGame(const GameLoop& game);
    // A point of the registered touch area with this option and mask that no area registered after it
    // covers (later areas win where they overlap); false when the last paint registered none.
    bool pointOnArea(const GameLoop& game, int option, uint64_t keyCode, int atX, int& x, int& y) const;
    std::vector<ScriptEvent> moveFinger(const Spot& spot);
    uint32_t random(uint32_t range);

    uint32_t m_state;
    int m_targetSlot = -1;
    int m_targetFrames = 0;
    int m_framesOutside = 0;
    bool m_down = false;
    bool m_tap = false;
    int m_x = 0, m_y = 0;
};

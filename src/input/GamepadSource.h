// Game controllers as the frame loop reads them: the seam between the window and SDL (SdlGamepads).
#pragma once
#include <functional>

class GamepadSource {
public:
    virtual ~GamepadSource() = default;
    // Hands on, in the order they happened, the buttons pressed and released on any controller
    // since the last poll, as SDL's game-controller button numbers, the left stick as the d-pad.
    // A button held on two controllers is pressed once and released when the last lets it go.
    virtual void poll(const std::function<void(int button, bool pressed)>& deliver) = 0;
    // The same after the game was away (its window inactive, the display off): only the releases
    // are handed on, so that a press meant for another window plays nothing here.
    virtual void pollReleasesOnly(const std::function<void(int button, bool pressed)>& deliver) = 0;
};

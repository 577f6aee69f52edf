// Game controllers through SDL's game-controller API alone: hot-plug, several at once, the left stick as the d-pad.
#pragma once
#include "input/GamepadSource.h"
#include <cstdint>
#include <vector>

struct _SDL_GameController;

class SdlGamepads : public GamepadSource {
public:
    // The controllers opened: every one, or only SDL's virtual ones (the tests', which must not
    // read the controllers of the machine they run on).
    enum Devices { AllDevices, VirtualOnly };
    explicit SdlGamepads(Devices devices = AllDevices);
    ~SdlGamepads() override;
    SdlGamepads(const SdlGamepads&) = delete;
    SdlGamepads& operator=(const SdlGamepads&) = delete;

    // False when SDL could not start (one debug line says why): the game plays on without controllers.
    bool available() const { return started; }
    int connected() const { return static_cast<int>(pads.size()); }
    void poll(const std::function<void(int button, bool pressed)>& deliver) override;
    void pollReleasesOnly(const std::function<void(int button, bool pressed)>& deliver) override;

    // The stick points in a direction once it is more than a quarter of its way along it.
    static constexpr int kStickDeadZone = 8192;

private:
    struct Pad {
        _SDL_GameController* controller;
        int32_t id;       // SDL's instance id
        uint32_t buttons; // held, one bit per button
        uint32_t stick;   // the d-pad bits the left stick points to
    };
    void open(int deviceIndex);
    void close(int32_t id);
    Pad* find(int32_t id);
    void setStickAxis(Pad& pad, int axis, int value);
    void read(const std::function<void(int button, bool pressed)>& deliver, bool presses);
    void handOn(const std::function<void(int button, bool pressed)>& deliver, bool presses);

    Devices devices;
    bool started = false;
    std::vector<Pad> pads;
    // What the game was last handed: the buttons of all controllers together.
    uint32_t delivered = 0;
    // Pressed while the game was away: not handed on until let go and pressed again.
    uint32_t ignored = 0;
};

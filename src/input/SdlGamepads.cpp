// Game controllers through SDL's game-controller API alone: hot-plug, several at once, the left stick as the d-pad.
#include "input/SdlGamepads.h"
#include "shell/Log.h"
#include <SDL.h>
#include <QDebug>

namespace {
constexpr uint32_t bitOf(int button) { return uint32_t(1) << button; }
static_assert(SDL_CONTROLLER_BUTTON_MAX <= 32, "one bit per button");
}

SdlGamepads::SdlGamepads(Devices devices) : devices(devices)
{
    // The process's signals stay Qt's (SDL would turn SIGINT and SIGTERM into quit events no one
    // reads), and controller events come although SDL has no window of its own to have the focus.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    started = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!started)
        qCDebug(lcVyrnox) << "no game controllers: SDL could not start:" << SDL_GetError();
}

SdlGamepads::~SdlGamepads()
{
    for (Pad& pad : pads)
        SDL_GameControllerClose(pad.controller);
    if (started)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void SdlGamepads::poll(const std::function<void(int button, bool pressed)>& deliver) { read(deliver, true); }

void SdlGamepads::pollReleasesOnly(const std::function<void(int button, bool pressed)>& deliver)
{
    read(deliver, false);
}

// SDL reports the controllers already connected at start as added, like those plugged in later.
void SdlGamepads::read(const std::function<void(int button, bool pressed)>& deliver, bool presses)
{
    if (!started)
        return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        Pad* pad = nullptr;
        switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED: open(e.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED: close(e.cdevice.which); break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if ((pad = find(e.cbutton.which)) && e.cbutton.button < SDL_CONTROLLER_BUTTON_MAX) {
                if (e.cbutton.state == SDL_PRESSED)
                    pad->buttons |= bitOf(e.cbutton.button);
                else
                    pad->buttons &= ~bitOf(e.cbutton.button);
            }
            break;
        case SDL_CONTROLLERAXISMOTION:
            if ((pad = find(e.caxis.which)))
                setStickAxis(*pad, e.caxis.axis, e.caxis.value);
            break;
        default: continue;
        }
        handOn(deliver, presses);
    }
}

void SdlGamepads::open(int deviceIndex)
{
    if (devices == VirtualOnly && !SDL_JoystickIsVirtual(deviceIndex))
        return;
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller) {
        qCDebug(lcVyrnox) << "game controller" << deviceIndex << "does not open:" << SDL_GetError();
        return;
    }
    const int32_t id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    if (find(id)) {
        SDL_GameControllerClose(controller); // opened twice: SDL counts the second opening
        return;
    }
    // A controller may come with buttons held already.
    Pad pad{controller, id, 0, 0};
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
        if (SDL_GameControllerGetButton(controller, static_cast<SDL_GameControllerButton>(b)))
            pad.buttons |= bitOf(b);
    for (SDL_GameControllerAxis axis : {SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY})
        setStickAxis(pad, axis, SDL_GameControllerGetAxis(controller, axis));
    pads.push_back(pad);
    qCDebug(lcVyrnox) << "game controller connected:" << SDL_GameControllerName(controller);
}

// What the controller held is let go with it.
void SdlGamepads::close(int32_t id)
{
    for (auto it = pads.begin(); it != pads.end(); ++it)
        if (it->id == id) {
            SDL_GameControllerClose(it->controller);
            pads.erase(it);
            qCDebug(lcVyrnox) << "game controller removed";
            return;
        }
}

SdlGamepads::Pad* SdlGamepads::find(int32_t id)
{
    for (Pad& pad : pads)
        if (pad.id == id)
            return &pad;
    return nullptr;
}

void SdlGamepads::setStickAxis(Pad& pad, int axis, int value)
{
    int less, more; // the d-pad buttons of the axis's negative and positive ends
    if (axis == SDL_CONTROLLER_AXIS_LEFTX) {
        less = SDL_CONTROLLER_BUTTON_DPAD_LEFT;
        more = SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
    } else if (axis == SDL_CONTROLLER_AXIS_LEFTY) {
        less = SDL_CONTROLLER_BUTTON_DPAD_UP; // SDL's y grows downwards
        more = SDL_CONTROLLER_BUTTON_DPAD_DOWN;
    } else {
        return;
    }
    pad.stick &= ~(bitOf(less) | bitOf(more));
    if (value < -kStickDeadZone)
        pad.stick |= bitOf(less);
    else if (value > kStickDeadZone)
        pad.stick |= bitOf(more);
}

// Releases before presses, so that a stick swung from one side to the other never holds both.
void SdlGamepads::handOn(const std::function<void(int button, bool pressed)>& deliver, bool presses)
{
    uint32_t held = 0;
    for (const Pad& pad : pads)
        held |= pad.buttons | pad.stick;
    if (!presses)
        ignored |= held & ~delivered;
    ignored &= held;
    held &= ~ignored;
    const uint32_t changed = held ^ delivered;
    delivered = held;
    for (bool pressed : {false, true})
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
            if ((changed & bitOf(b)) && ((held & bitOf(b)) != 0) == pressed)
                deliver(b, pressed);
}

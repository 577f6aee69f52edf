// Game controllers through SDL's virtual joysticks: the buttons handed on, the stick's dead zone, hot-plug, and a game and its menus played by pad in the window.
#include "FakeSound.h"
#include "game/GameRecord.h"
#include "input/SdlGamepads.h"
#include "shell/Clock.h"
#include "shell/GameLoop.h"
#include "shell/Widget.h"
#include <QSettings>
#include <SDL.h>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Controllers of the test's own, attached as SDL's virtual joysticks with a game-controller description.
class VirtualPads : public ::testing::Test {
protected:
    void SetUp() override
    {
        pads = std::make_unique<SdlGamepads>(SdlGamepads::VirtualOnly);
        if (!pads->available())
            GTEST_SKIP() << "SDL's game-controller subsystem does not start here: " << SDL_GetError();
    }
    void TearDown() override
    {
        for (size_t i = 0; i < joysticks.size(); ++i)
            detach(static_cast<int>(i));
        pads.reset();
    }

    // A new controller; its number for press, stick and detach.
    int attach()
    {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Vyrnox test pad";
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        joysticks.push_back(index >= 0 ? SDL_JoystickOpen(index) : nullptr);
        EXPECT_NE(joysticks.back(), nullptr) << SDL_GetError();
        return static_cast<int>(joysticks.size()) - 1;
    }
    void press(int pad, int button, bool down = true)
    {
        ASSERT_EQ(SDL_JoystickSetVirtualButton(joysticks[pad], button, down ? 1 : 0), 0) << SDL_GetError();
    }
    void release(int pad, int button) { press(pad, button, false); }
    void stick(int pad, int axis, int value)
    {
        ASSERT_EQ(SDL_JoystickSetVirtualAxis(joysticks[pad], axis, static_cast<Sint16>(value)), 0) << SDL_GetError();
    }
    // Unplugged: SDL's device index is looked up by the joystick's instance, as it moves with others.
    void detach(int pad)
    {
        SDL_Joystick* joystick = joysticks[pad];
        if (!joystick)
            return;
        const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
        SDL_JoystickClose(joystick);
        joysticks[pad] = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id)
                SDL_JoystickDetachVirtual(i);
    }

    // What one poll hands on.
    using Edges = std::vector<std::pair<int, bool>>;
    Edges poll()
    {
        Edges edges;
        pads->poll([&](int button, bool pressed) { edges.emplace_back(button, pressed); });
        return edges;
    }

    std::unique_ptr<SdlGamepads> pads;
    std::vector<SDL_Joystick*> joysticks;
};

constexpr int kA = SDL_CONTROLLER_BUTTON_A, kB = SDL_CONTROLLER_BUTTON_B, kStart = SDL_CONTROLLER_BUTTON_START;
constexpr int kLeft = SDL_CONTROLLER_BUTTON_DPAD_LEFT, kRight = SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
constexpr int kUp = SDL_CONTROLLER_BUTTON_DPAD_UP, kDown = SDL_CONTROLLER_BUTTON_DPAD_DOWN;
constexpr int kStickX = SDL_CONTROLLER_AXIS_LEFTX, kStickY = SDL_CONTROLLER_AXIS_LEFTY;

using Edges = std::vector<std::pair<int, bool>>;

TEST_F(VirtualPads, ButtonsAreHandedOnInTheOrderTheyCame)
{
    const int pad = attach();
    EXPECT_EQ(poll(), Edges{});
    EXPECT_EQ(pads->connected(), 1);
    press(pad, kA);
    EXPECT_EQ(poll(), (Edges{{kA, true}}));
    EXPECT_EQ(poll(), Edges{}) << "a held button is handed on once";
    // Pressed and released between two polls: both, in order, as a quick key is.
    release(pad, kA);
    SDL_JoystickUpdate();
    press(pad, kA);
    SDL_JoystickUpdate();
    release(pad, kA);
    press(pad, kStart);
    EXPECT_EQ(poll(), (Edges{{kA, false}, {kA, true}, {kA, false}, {kStart, true}}));
}

TEST_F(VirtualPads, TheLeftStickIsTheDpadBeyondItsDeadZone)
{
    const int pad = attach();
    poll();
    struct Case {
        int axis, value;
        Edges edges;
    } cases[] = {
        {kStickX, SdlGamepads::kStickDeadZone, {}}, // within the dead zone
        {kStickX, SdlGamepads::kStickDeadZone + 1, {{kRight, true}}},
        {kStickX, 32767, {}},                        // further the same way
        {kStickX, -SdlGamepads::kStickDeadZone - 1, {{kRight, false}, {kLeft, true}}}, // swung over
        {kStickX, 0, {{kLeft, false}}},
        {kStickY, -20000, {{kUp, true}}},            // SDL's y grows downwards
        {kStickY, 20000, {{kUp, false}, {kDown, true}}},
        {kStickY, -SdlGamepads::kStickDeadZone, {{kDown, false}}},
    };
    for (const Case& c : cases) {
        stick(pad, c.axis, c.value);
        EXPECT_EQ(poll(), c.edges) << "axis " << c.axis << " at " << c.value;
    }
    // The stick and the d-pad pointing the same way hold one direction until both let go.
    stick(pad, kStickX, 30000);
    press(pad, kRight);
    EXPECT_EQ(poll(), (Edges{{kRight, true}}));
    stick(pad, kStickX, 0);
    EXPECT_EQ(poll(), Edges{});
    release(pad, kRight);
    EXPECT_EQ(poll(), (Edges{{kRight, false}}));
}

TEST_F(VirtualPads, AnyControllerPlaysAndOneUnpluggedLetsGoOfWhatItHeld)
{
    const int first = attach();
    const int second = attach();
    poll();
    EXPECT_EQ(pads->connected(), 2);
    press(first, kA);
    press(second, kA);
    press(second, kLeft);
    EXPECT_EQ(poll(), (Edges{{kA, true}, {kLeft, true}}));
    release(first, kA);
    EXPECT_EQ(poll(), Edges{}) << "the second controller still holds A";
    detach(second);
    EXPECT_EQ(poll(), (Edges{{kA, false}, {kLeft, false}}));
    EXPECT_EQ(pads->connected(), 1);
    // One plugged in with a button held brings it held.
    const int third = attach();
    press(third, kB);
    EXPECT_EQ(poll(), (Edges{{kB, true}}));
    EXPECT_EQ(pads->connected(), 2);
}

TEST_F(VirtualPads, WhatWasPressedWhileTheGameWasAwayPlaysNothingButWhatWasLetGoIsLetGo)
{
    const int pad = attach();
    poll();
    press(pad, kLeft);
    EXPECT_EQ(poll(), (Edges{{kLeft, true}}));
    // Away: left let go, A pressed (for another window).
    release(pad, kLeft);
    press(pad, kA);
    Edges edges;
    pads->pollReleasesOnly([&](int button, bool pressed) { edges.emplace_back(button, pressed); });
    EXPECT_EQ(edges, (Edges{{kLeft, false}}));
    // Back: A still held plays nothing, not even when something else moves, until pressed again.
    press(pad, kB);
    EXPECT_EQ(poll(), (Edges{{kB, true}}));
    release(pad, kA);
    EXPECT_EQ(poll(), Edges{});
    press(pad, kA);
    EXPECT_EQ(poll(), (Edges{{kA, true}}));
}

// The window with its controllers, on the runner's fixed clock, its frames run as its timer runs them.
class PadWindow : public VirtualPads {
protected:
    void SetUp() override
    {
        VirtualPads::SetUp();
        if (IsSkipped())
            return;
        appClockUseFixed(1000);
        QSettings("Orbek", "Vyrnox").clear();
        window = std::make_unique<Widget>();
        window->setGamepads(pads.get());
        window->startApp();
        game = g_pGameLoop;
        game->m_pSoundBackend = new FakeBackend();
    }
    void TearDown() override
    {
        window.reset();
        VirtualPads::TearDown();
    }
    void frames(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            window->updateApp();
            appClockAdvance(Widget::kFrameIntervalMs);
        }
    }
    // Frames until done holds, at most limit; false when it never did.
    bool framesUntil(const std::function<bool()>& done, int limit)
    {
        for (int i = 0; i < limit && !done(); ++i)
            frames();
        return done();
    }
    // A press and a release, a frame each, as a player's quick press is.
    void tap(int pad, int button)
    {
        press(pad, button);
        frames();
        release(pad, button);
        frames();
    }
    int dg(int index) const { return game->data_game[index]; }

    std::unique_ptr<Widget> window;
    GameLoop* game = nullptr;
};

TEST_F(PadWindow, AControllerPlaysThroughTheMenusAndAGameAndMayLeaveMidGame)
{
    const int pad = attach();
    ASSERT_TRUE(framesUntil([&] { return game->iMenuIndex_ == MENU_SOUND_QUESTION; }, 30));
    tap(pad, kA); // the first answer: no sound
    EXPECT_EQ(game->getCurrentPhase(), PHASE_LOGO);
    EXPECT_EQ(game->soundOption, 0);
    ASSERT_TRUE(framesUntil([&] { return game->getCurrentPhase() == PHASE_SPLASH; }, 400));
    tap(pad, kB); // any button of the table taps the title
    ASSERT_EQ(game->iMenuIndex_, MENU_MAIN);
    const int first = game->iMenuPos_;
    tap(pad, kDown);
    EXPECT_GT(game->iMenuPos_, first);
    stick(pad, kStickY, -30000); // the stick moves through the items as the d-pad does
    frames();
    stick(pad, kStickY, 0);
    frames();
    EXPECT_EQ(game->iMenuPos_, first);
    tap(pad, kA);
    ASSERT_EQ(game->iMenuIndex_, MENU_NEW_GAME);
    tap(pad, kB); // back, and in again
    ASSERT_EQ(game->iMenuIndex_, MENU_MAIN);
    tap(pad, kA);
    ASSERT_EQ(game->iMenuIndex_, MENU_NEW_GAME);
    tap(pad, kA); // START
    ASSERT_EQ(game->getCurrentPhase(), PHASE_GAME);
    ASSERT_TRUE(framesUntil([&] { return dg(DG_PLAYER_STATE) == PS_CONTROL; }, 400));

    const int x = dg(DG_PLAYER_X);
    stick(pad, kStickX, 30000);
    frames(5);
    EXPECT_GT(dg(DG_PLAYER_X), x) << "the stick moves the ship";
    stick(pad, kStickX, 0);
    frames();
    const int stopped = dg(DG_PLAYER_X);
    press(pad, kLeft);
    frames(3);
    EXPECT_LT(dg(DG_PLAYER_X), stopped) << "the d-pad moves the ship";
    release(pad, kLeft);
    frames();

    // A fires once per press: holding it fires no more, the release re-arms it.
    const int shots = dg(DG_SHOTS_FIRED);
    press(pad, kA);
    frames(4);
    EXPECT_EQ(dg(DG_SHOTS_FIRED), shots + 1);
    release(pad, kA);
    frames();
    tap(pad, kA);
    EXPECT_EQ(dg(DG_SHOTS_FIRED), shots + 2);

    // Start opens the in-game menu; B and Start resume.
    tap(pad, kStart);
    ASSERT_EQ(game->iMenuIndex_, MENU_INGAME);
    EXPECT_EQ(game->getCurrentPhase(), PHASE_MENU);
    tap(pad, kB);
    EXPECT_EQ(game->getCurrentPhase(), PHASE_GAME);
    tap(pad, kStart);
    ASSERT_EQ(game->getCurrentPhase(), PHASE_MENU);
    tap(pad, kStart);
    ASSERT_EQ(game->getCurrentPhase(), PHASE_GAME);

    // Unplugged while steering: the ship stops, the game runs on, another controller plays.
    ASSERT_TRUE(framesUntil([&] { return dg(DG_PLAYER_STATE) == PS_CONTROL; }, 400));
    stick(pad, kStickX, -30000);
    frames(2);
    detach(pad);
    frames();
    const int left = dg(DG_PLAYER_X);
    const int stars = dg(DG_STAR_SCROLL);
    frames(10);
    EXPECT_EQ(game->getCurrentPhase(), PHASE_GAME);
    EXPECT_EQ(dg(DG_PLAYER_X), left) << "the unplugged controller's stick still steers";
    EXPECT_NE(dg(DG_STAR_SCROLL), stars) << "the game stopped with its controller";
    const int other = attach();
    tap(other, kStart);
    EXPECT_EQ(game->iMenuIndex_, MENU_INGAME);
}

} // namespace

// The desktop keyboard and controllers: keys on the handset's action bits, the fire guard, and keys and buttons as taps.
#include "AppFixture.h"
#include "game/GameRecord.h"
#include <Qt>
#include <SDL_gamecontroller.h>
#include <functional>

namespace {
// The one is widened before the shift, so a high index cannot overflow an int; bit(12) is 0x1000,
// for example.
constexpr ULONG64 bit(int i) { return ULONG64(1) << i; }
}

// Qt key codes match no handset code, so the window maps Up, Down, Left/A, Right/D, Space/Enter
// (fire, select), M (sound) and Escape (the in-game menu during a game, the way back elsewhere) to
// the handset codes; auto-repeated key events are ignored but on text pages.
TEST_F(AppFixture, DesktopKeysRaiseTheHandsetActionBits)
{
    struct Case {
        int phase;
        int qtKey;
        ULONG64 held;    // while the key is down
        ULONG64 pressed; // newly pressed
    } cases[] = {
        {PHASE_GAME, Qt::Key_Up, bit(2), bit(2)},     {PHASE_MENU, Qt::Key_Down, bit(8), bit(8)},
        {PHASE_GAME, Qt::Key_Left, bit(4), bit(4)},   {PHASE_GAME, Qt::Key_A, bit(4), bit(4)},
        {PHASE_GAME, Qt::Key_Right, bit(6), bit(6)},  {PHASE_MENU, Qt::Key_D, bit(6), bit(6)},
        {PHASE_GAME, Qt::Key_Space, bit(5), bit(5)},  {PHASE_MENU, Qt::Key_Return, bit(5), bit(5)},
        {PHASE_MENU, Qt::Key_Enter, bit(5), bit(5)},  {PHASE_GAME, Qt::Key_M, bit(11), bit(11)},
        {PHASE_GAME, Qt::Key_Escape, bit(12), bit(12)}, // opens the in-game menu
        // The way back of the menus, a new press of a bit of ours that nothing holds.
        {PHASE_MENU, Qt::Key_Escape, 0, kActWayBack},
        {PHASE_LOADING, Qt::Key_Escape, 0, kActWayBack},
        {PHASE_GAME, Qt::Key_PageDown, 0, 0},         // text page keys do nothing in a game
        {PHASE_GAME, Qt::Key_Home, 0, 0},
        {PHASE_GAME, Qt::Key_B, bit(21), bit(21)},    // other letters keep their own bits
        {PHASE_GAME, Qt::Key_F1, 0, 0},
    };
    for (const Case& c : cases) {
        app->inpCleanInputsPool();
        app->m_iCurrentPhase = c.phase;
        app->inpDesktopKeyPressed(c.qtKey);
        EXPECT_EQ(app->m_iKeys, c.held) << "phase " << c.phase << " key 0x" << std::hex << c.qtKey;
        EXPECT_EQ(app->m_iKeysPressedOld, c.pressed) << "phase " << c.phase << " key 0x" << std::hex << c.qtKey;
        app->inpDesktopKeyReleased(c.qtKey);
        EXPECT_EQ(app->m_iKeys, 0u) << "phase " << c.phase << " key 0x" << std::hex << c.qtKey;
    }
}

// The press raises bit 12 under the game phase, while the same key stands for bit 13 under the
// menu phase. The release must therefore clear what the press raised, not just the bit of the
// current phase, or bit 12 would stay held.
TEST_F(AppFixture, EscapeHeldAcrossAPhaseChangeIsLetGo)
{
    app->m_iCurrentPhase = PHASE_GAME;
    app->inpDesktopKeyPressed(Qt::Key_Escape);
    app->m_iCurrentPhase = PHASE_MENU; // the in-game menu opened meanwhile
    app->inpDesktopKeyReleased(Qt::Key_Escape);
    EXPECT_EQ(app->m_iKeys, 0u);
}

// Each press of a fire key or button arms the fire guard, as a new touch does: a quick tap's
// release may come before the frame that fires it.
TEST_F(AppFixture, PressingAFireKeyArmsTheFireGuard)
{
    app->m_iCurrentPhase = PHASE_GAME;
    for (int key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        app->stylusReleasedGuard = false;
        app->inpDesktopKeyPressed(key);
        EXPECT_TRUE(app->stylusReleasedGuard) << std::hex << key;
        app->stylusReleasedGuard = false;
        app->inpDesktopKeyReleased(key);
        EXPECT_FALSE(app->stylusReleasedGuard) << "a release arms nothing: " << std::hex << key;
    }
    // Any other key leaves the guard as the last shot left it.
    app->stylusReleasedGuard = false;
    for (int key : {Qt::Key_Left, Qt::Key_Escape, Qt::Key_M, Qt::Key_X}) {
        app->inpDesktopKeyPressed(key);
        app->inpDesktopKeyReleased(key);
    }
    EXPECT_FALSE(app->stylusReleasedGuard);
}

TEST_F(AppFixture, OnTheTitleSplashAndThePauseScreenAGameKeyIsATap)
{
    struct Case {
        int phase;
        int flags;
        int qtKey;
        bool tap;
    } cases[] = {
        {PHASE_SPLASH, kRunningFlags, Qt::Key_Space, true},
        {PHASE_SPLASH, kRunningFlags, Qt::Key_Escape, true},
        {PHASE_GAME, GameLoop::APP_FLAG_PAUSED, Qt::Key_Left, true}, // the pause screen, over any phase
        {PHASE_MENU, GameLoop::APP_FLAG_PAUSED, Qt::Key_Return, true},
        {PHASE_GAME, kRunningFlags, Qt::Key_Space, false},
        {PHASE_MENU, kRunningFlags, Qt::Key_Return, false},
        {PHASE_SPLASH, kRunningFlags, Qt::Key_F1, false}, // not a game key
    };
    for (const Case& c : cases) {
        app->inpCleanInputsPool();
        app->m_iCurrentPhase = c.phase;
        app->iAppFlags_ = c.flags;
        app->iStylusX_ = 17;
        app->inpDesktopKeyPressed(c.qtKey);
        EXPECT_EQ(app->iStylusState, c.tap ? GameLoop::STYLUS_RELEASED : GameLoop::STYLUS_NONE)
            << "phase " << c.phase << " flags " << c.flags;
        EXPECT_EQ(app->m_iKeys != 0, !c.tap && c.qtKey != Qt::Key_F1) << "phase " << c.phase;
        EXPECT_EQ(app->iStylusX_, 17) << "a key tap leaves the pointer where it was";
    }
}

TEST_F(AppFixture, AKeyOrAControllerButtonOnThePauseScreenResumesLikeATap)
{
    app->bFirstTxtPackLoaded_ = true;
    const std::function<void()> presses[] = {[&] { app->inpDesktopKeyPressed(Qt::Key_Space); },
                                             [&] { app->inpPadButton(SDL_CONTROLLER_BUTTON_B, true); }};
    for (const std::function<void()>& press : presses) {
        app->hideNotify();
        app->showNotify();
        ASSERT_EQ(app->iAppFlags_, GameLoop::APP_FLAG_PAUSED);
        frame();
        EXPECT_EQ(app->iAppFlags_, GameLoop::APP_FLAG_PAUSED) << "no tap yet";
        press();
        frame();
        EXPECT_EQ(app->iAppFlags_, kRunningFlags);
        EXPECT_EQ(app->m_iKeys, 0u);
    }
}

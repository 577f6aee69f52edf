// The desktop keyboard on the handset's codes: the keys a desktop player reaches for, as action bits.
#include "input/HandsetKeys.h"
#include "shell/GameLoop.h"
#include <Qt>

namespace {
struct DesktopKey {
    int qtKey;
    int inGame;    // the code during a game
    int elsewhere; // the code in menus and every other screen
};
// Escape opens the in-game menu from the game, and backs out of a menu (which, in the in-game
// menu, resumes the game).
const DesktopKey kDesktopKeys[] = {
    {Qt::Key_Up, HK_UP, HK_UP},           {Qt::Key_Down, HK_DOWN, HK_DOWN},
    {Qt::Key_Left, HK_LEFT, HK_LEFT},     {Qt::Key_A, HK_LEFT, HK_LEFT},
    {Qt::Key_Right, HK_RIGHT, HK_RIGHT},  {Qt::Key_D, HK_RIGHT, HK_RIGHT},
    {Qt::Key_Space, HK_FIRE, HK_FIRE},    {Qt::Key_Return, HK_FIRE, HK_FIRE},
    {Qt::Key_Enter, HK_FIRE, HK_FIRE},    {Qt::Key_M, HK_SOUND, HK_SOUND},
    {Qt::Key_Escape, HK_SOFT_LEFT, HK_SOFT_RIGHT},
};

const DesktopKey* desktopKey(int qtKey)
{
    for (const DesktopKey& k : kDesktopKeys)
        if (k.qtKey == qtKey)
            return &k;
    return nullptr;
}
} // namespace

int GameLoop::inpDesktopKeyCode(int qtKey) const
{
    const DesktopKey* k = desktopKey(qtKey);
    if (!k)
        return qtKey;
    return m_iCurrentPhase == PHASE_GAME ? k->inGame : k->elsewhere;
}

// The title splash and the pause screen wait for a pointer release; there a game key acts as a tap.
// Every press of a fire key arms the fire guard, as a new touch does: a quick tap's release may
// come before the frame that fires, and must not leave the next press unarmed.
void GameLoop::inpDesktopKeyPressed(int qtKey)
{
    const DesktopKey* k = desktopKey(qtKey);
    if (k && ((iAppFlags_ & 2) || m_iCurrentPhase == PHASE_SPLASH)) {
        iStylusState = 3;
        return;
    }
    if (k && k->inGame == HK_FIRE)
        stylusReleasedGuard = true;
    keyPressed(inpDesktopKeyCode(qtKey));
}

// Both codes of a key are let go, since the phase may have changed while it was held.
void GameLoop::inpDesktopKeyReleased(int qtKey)
{
    const DesktopKey* k = desktopKey(qtKey);
    if (!k) {
        keyReleased(qtKey);
        return;
    }
    keyReleased(k->inGame);
    keyReleased(k->elsewhere);
}

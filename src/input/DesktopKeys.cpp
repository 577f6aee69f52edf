// The desktop's keyboard and game controllers on the handset's codes: the keys and buttons a desktop player reaches for, as action bits and requests.
#include "input/HandsetKeys.h"
#include "shell/GameLoop.h"
#include "shell/MathUtils.h"
#include <SDL_gamecontroller.h>
#include <Qt>

namespace {
struct DesktopControl {
    int source;    // a Qt key code, or a game-controller button
    int inGame;    // the code or request during a game
    int elsewhere; // the code or request in menus and every other screen
};
// Escape opens the in-game menu from the game, and is the way back of every menu (which, in the
// in-game menu, resumes the game).
const DesktopControl kDesktopKeys[] = {
    {Qt::Key_Up, HK_UP, HK_UP},           {Qt::Key_Down, HK_DOWN, HK_DOWN},
    {Qt::Key_Left, HK_LEFT, HK_LEFT},     {Qt::Key_A, HK_LEFT, HK_LEFT},
    {Qt::Key_Right, HK_RIGHT, HK_RIGHT},  {Qt::Key_D, HK_RIGHT, HK_RIGHT},
    {Qt::Key_Space, HK_FIRE, HK_FIRE},    {Qt::Key_Return, HK_FIRE, HK_FIRE},
    {Qt::Key_Enter, HK_FIRE, HK_FIRE},    {Qt::Key_M, HK_SOUND, HK_SOUND},
    {Qt::Key_Escape, HK_SOFT_LEFT, DK_WAY_BACK},
    {Qt::Key_PageUp, DK_NONE, DK_PAGE_UP}, {Qt::Key_PageDown, DK_NONE, DK_PAGE_DOWN},
    {Qt::Key_Home, DK_NONE, DK_HOME},     {Qt::Key_End, DK_NONE, DK_END},
};
// Every controller plays through this one table; the left stick arrives as the d-pad. Start is the
// keyboard's Escape; B goes back in the menus and does nothing in a game.
const DesktopControl kPadButtons[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, HK_UP, HK_UP},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, HK_DOWN, HK_DOWN},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, HK_LEFT, HK_LEFT},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, HK_RIGHT, HK_RIGHT},
    {SDL_CONTROLLER_BUTTON_A, HK_FIRE, HK_FIRE},
    {SDL_CONTROLLER_BUTTON_B, DK_NONE, DK_WAY_BACK},
    {SDL_CONTROLLER_BUTTON_START, HK_SOFT_LEFT, DK_WAY_BACK},
    {SDL_CONTROLLER_BUTTON_BACK, HK_SOUND, HK_SOUND},
};

template <size_t N> const DesktopControl* findControl(const DesktopControl (&table)[N], int source)
{
    for (const DesktopControl& c : table)
        if (c.source == source)
            return &c;
    return nullptr;
}

bool isScrollRequest(int code) { return code <= DK_LINE_UP && code >= DK_END; }
} // namespace

// On a text page up and down scroll it by lines; on the high-score page, whose only item is BACK,
// select goes back.
int GameLoop::inpDesktopCode(int inGame, int elsewhere) const
{
    if (m_iCurrentPhase == PHASE_GAME)
        return inGame;
    if (m_iCurrentPhase != PHASE_MENU || !menu_)
        return elsewhere;
    if (inpOnTextPage() && (elsewhere == HK_UP || elsewhere == HK_DOWN))
        return elsewhere == HK_UP ? DK_LINE_UP : DK_LINE_DOWN;
    if (iMenuIndex_ == MENU_HIGH_SCORES && elsewhere == HK_FIRE)
        return DK_WAY_BACK;
    return elsewhere;
}

bool GameLoop::inpOnTextPage() const
{
    return m_iCurrentPhase == PHASE_MENU && menu_ && menuType(iMenuIndex_) == MENU_TYPE_TEXT;
}

// The title splash and the pause screen wait for a pointer release; there a key or button acts as a tap.
// Every press of a fire key or button arms the fire guard, as a new touch does: a quick tap's release
// may come before the frame that fires, and must not leave the next press unarmed.
void GameLoop::inpDesktopPress(int inGame, int elsewhere)
{
    if ((iAppFlags_ & APP_FLAG_PAUSED) || m_iCurrentPhase == PHASE_SPLASH) {
        iStylusState = STYLUS_RELEASED;
        return;
    }
    if (inGame == HK_FIRE)
        stylusReleasedGuard = true;
    const int code = inpDesktopCode(inGame, elsewhere);
    if (code > 0)
        keyPressed(code);
    else
        inpDesktopRequest(code);
}

// Both codes are let go, since the phase may have changed while the key was held.
void GameLoop::inpDesktopRelease(int inGame, int elsewhere)
{
    for (int code : {inGame, elsewhere})
        if (code > 0)
            keyReleased(code);
}

// The way back is a new press only: nothing holds it, so nothing has to let it go.
void GameLoop::inpDesktopRequest(int request)
{
    switch (request) {
    case DK_WAY_BACK: m_iKeysPressedOld |= kActWayBack; break;
    case DK_LINE_UP: inpScrollText(1); break;
    case DK_LINE_DOWN: inpScrollText(-1); break;
    case DK_PAGE_UP: inpScrollText(iMenuMaxTextRows_); break;
    case DK_PAGE_DOWN: inpScrollText(-iMenuMaxTextRows_); break;
    case DK_HOME: inpScrollText(iMenuTextRows_); break;
    case DK_END: inpScrollText(-iMenuTextRows_); break;
    default: break;
    }
}

// The pending lines are kept such that the row they lead to lies within the text, so that several
// requests before one frame add up as the keys were pressed (End, then Page Up: one page above the end).
void GameLoop::inpScrollText(int lines)
{
    if (!inpOnTextPage())
        return;
    const int pending = scrollHelpUpdate ? scrollHelpUpdateLines : 0;
    const int row = max(0, min(iMenuTextRowIndex_ - pending - lines, menuTextScrollLimit()));
    scrollHelpUpdateLines = iMenuTextRowIndex_ - row;
    scrollHelpUpdate = true;
}

void GameLoop::inpDesktopKeyPressed(int qtKey)
{
    if (const DesktopControl* k = findControl(kDesktopKeys, qtKey))
        inpDesktopPress(k->inGame, k->elsewhere);
    else
        keyPressed(qtKey);
}

void GameLoop::inpDesktopKeyReleased(int qtKey)
{
    if (const DesktopControl* k = findControl(kDesktopKeys, qtKey))
        inpDesktopRelease(k->inGame, k->elsewhere);
    else
        keyReleased(qtKey);
}

bool GameLoop::inpDesktopKeyRepeats(int qtKey) const
{
    const DesktopControl* k = findControl(kDesktopKeys, qtKey);
    return k && isScrollRequest(inpDesktopCode(k->inGame, k->elsewhere));
}

// Up and down held on a controller repeat as a held key does; inpPadRepeat scrolls with them.
void GameLoop::inpPadButton(int button, bool pressed)
{
    const DesktopControl* b = findControl(kPadButtons, button);
    if (!b)
        return;
    const int lines = b->elsewhere == HK_UP ? 1 : b->elsewhere == HK_DOWN ? -1 : 0;
    if (pressed) {
        inpDesktopPress(b->inGame, b->elsewhere);
        if (lines != 0) {
            inpPadHeldLines_ = lines;
            inpPadHeldFrames_ = 0;
        }
    } else {
        inpDesktopRelease(b->inGame, b->elsewhere);
        if (lines != 0 && lines == inpPadHeldLines_)
            inpPadHeldLines_ = 0;
    }
}

void GameLoop::inpPadRepeat()
{
    if (inpPadHeldLines_ != 0 && ++inpPadHeldFrames_ > kPadRepeatDelayFrames)
        inpScrollText(inpPadHeldLines_);
}

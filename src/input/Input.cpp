// Keys and the pointer turned into action masks and a pointer state, latched once per frame.
#include "shell/GameLoop.h"

// One row per action bit: the two key codes that raise it (0 = none).
const int GameLoop::iInpInputBitLookup_[49][2] = {
    {0xE021, 0}, {0xE022, 0}, {0xE023, 0}, {0xE024, 0}, {0xE025, 0}, {0xE026, 0}, {0xE027, 0},
    {0xE028, 0}, {0xE029, 0}, {0xE02A, 0}, {0xE02C, 0}, {0xE02B, 0}, {0xE036, 0}, {0xE037, 0},
    {0xE035, 0}, {0xE033, 0}, {0xE034, 0}, {0xE031, 0}, {0xE032, 0}, {0xE030, 0},
    {'a', 'A'}, {'b', 'B'}, {'c', 'C'}, {'d', 'D'}, {'e', 'E'}, {'f', 'F'}, {'g', 'G'}, {'h', 'H'},
    {'i', 'I'}, {'j', 'J'}, {'k', 'K'}, {'l', 'L'}, {'m', 'M'}, {'n', 'N'}, {'o', 'O'}, {'p', 'P'},
    {'q', 'Q'}, {'r', 'R'}, {'s', 'S'}, {'t', 'T'}, {'u', 'U'}, {'v', 'V'}, {'w', 'W'}, {'x', 'X'},
    {'y', 'Y'}, {'z', 'Z'},
    {0xE081, 0}, {0xE080, 0}, {'.', 0}};

void GameLoop::inpInit()
{
    m_iKeys = m_iKeysPressedOld = m_iKeysPressed = 0;
    iStylusX_ = iStylusY_ = 0;
    iStylusState = STYLUS_NONE;
    bInpPointerDown = bInpTouchStale = bInpPressUnseen = bInpReleaseLatched = false;
}

// Tests all 49 rows and gathers one bit per match: 0xE026 sits in row 5 and gives 0x20, while 'a'
// and 'A' both give bit 20. A code found in no row gives 0. An empty second column is skipped, so
// code 0 does not match the rows that have a single key.
ULONG64 GameLoop::inpGetMask(int iKey) const
{
    ULONG64 mask = 0;
    for (int i = 0; i < 49; ++i)
        if (iInpInputBitLookup_[i][0] == iKey || (iInpInputBitLookup_[i][1] != 0 && iInpInputBitLookup_[i][1] == iKey))
            mask |= ULONG64(1) << i;
    return mask;
}

void GameLoop::keyPressed(int iKey)
{
    if (iKey == 0)
        return;
    const ULONG64 mask = inpGetMask(iKey);
    if (mask == 0)
        return;
    // m_iKeys holds the key until its release, while m_iKeysPressedOld gathers presses until the
    // next latch.
    m_iKeys |= mask;
    m_iKeysPressedOld |= mask;
}

// Only the held bit falls; a key pressed and released between two latches still shows up in
// m_iKeysPressed.
void GameLoop::keyReleased(int iKey)
{
    const ULONG64 mask = inpGetMask(iKey);
    if (mask != 0)
        m_iKeys &= ~mask;
}

void GameLoop::pointerPressed(int x, int y)
{
    bInpPointerDown = bInpPressUnseen = true;
    // A new touch: what the screen was showing when an earlier one began no longer matters.
    bInpTouchStale = bInpReleaseLatched = false;
    iStylusState = STYLUS_PRESSED;
    iStylusX_ = x >> 1;
    iStylusY_ = y >> 1;
}

void GameLoop::pointerDragged(int x, int y)
{
    // A finger kept down from the screen before, or already lifted, moves nothing.
    if (bInpTouchStale || bInpReleaseLatched)
        return;
    iStylusState = STYLUS_DRAGGED;
    iStylusX_ = x >> 1;
    iStylusY_ = y >> 1;
}

void GameLoop::pointerReleased(int x, int y)
{
    bInpPointerDown = false;
    // Lifting a finger kept down from the screen before only re-arms the fire guard, as every lift does.
    if (bInpTouchStale) {
        bInpTouchStale = false;
        stylusReleasedGuard = true;
        return;
    }
    // The buttons are tested once a frame: a press that no frame has seen yet would be lost under
    // its release, so the release waits for the frame after the one that sees the press.
    if (bInpPressUnseen) {
        bInpReleaseLatched = true;
        iInpLatchedX_ = x >> 1;
        iInpLatchedY_ = y >> 1;
        return;
    }
    iStylusState = STYLUS_RELEASED;
    iStylusX_ = x >> 1;
    iStylusY_ = y >> 1;
}

void GameLoop::inpDropTouch()
{
    bInpTouchStale = bInpPointerDown;
    bInpReleaseLatched = false;
    inpPointerReset();
}

void GameLoop::inpLatchPresses()
{
    m_iKeysPressed = m_iKeysPressedOld;
    m_iKeysPressedOld = 0;
}

void GameLoop::inpUpdateAfterRun()
{
    m_iKeysPressed = 0;
    if (iStylusState == STYLUS_RELEASED)
        iStylusState = STYLUS_NONE;
    bInpPressUnseen = false;
    if (bInpReleaseLatched) {
        bInpReleaseLatched = false;
        iStylusState = STYLUS_RELEASED;
        iStylusX_ = iInpLatchedX_;
        iStylusY_ = iInpLatchedY_;
    }
}

void GameLoop::inpCleanInputsPool()
{
    m_iKeys = m_iKeysPressedOld = m_iKeysPressed = m_iTouchKeys = 0;
    inpPointerReset();
}

void GameLoop::inpPointerReset() { iStylusState = STYLUS_NONE; }

ULONG64 GameLoop::inpGetActionValue(ULONG64 actionKey, ULONG64 actionKeyRotate) const
{
    return iInpCurrMappingType_ == 1 ? actionKeyRotate : actionKey;
}

bool GameLoop::isActionPressed(ULONG64 actionKey, ULONG64 actionKeyRotate) const
{
    return (m_iKeys & inpGetActionValue(actionKey, actionKeyRotate)) != 0;
}

bool GameLoop::wasActionPressed(ULONG64 actionKey, ULONG64 actionKeyRotate) const
{
    return (m_iKeysPressed & inpGetActionValue(actionKey, actionKeyRotate)) != 0;
}

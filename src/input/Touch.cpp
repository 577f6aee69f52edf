// Touch buttons registered while painting, and the per-frame hit test that turns touches into actions and gestures.
#include "game/GameRecord.h"
#include "shell/Clock.h"
#include "shell/GameLoop.h"
#include "shell/MathUtils.h"

// Turns the stylus into game input: painting fills a list of rectangles, each with a key mask and
// an option, and updateTouchButtons tests the stylus against them in the order of registration.
// Control, slider, playfield and text areas let the search go on, while a plain or menu item
// button ends it. Held and scroll flags are cleared at the start of each update, so they must be
// set again every frame. A menu item acts late: its release starts a blink countdown, and
// doButtonBlink raises the keys when it runs out.
void GameLoop::addTouchButton(int x, int y, int width, int height, ULONG64 keyCode, int option)
{
    if (nTouchButtonCount >= kTouchButtons || !nTouchButtonX || !nTouchButtonY || !nTouchButtonW ||
        !nTouchButtonH || !nTouchButtonK || !nTouchButtonOption)
        return;
    const int i = nTouchButtonCount++;
    nTouchButtonX[i] = x;
    nTouchButtonY[i] = y;
    nTouchButtonW[i] = width;
    nTouchButtonH[i] = height;
    nTouchButtonK[i] = keyCode;
    nTouchButtonOption[i] = option;
}

void GameLoop::addTouchButton(int x, int y, int width, int height, ULONG64 keyCode)
{
    addTouchButton(x, y, width, height, keyCode, TOUCH_PLAIN);
}

// Only the count goes back to zero; the old entries stay in the arrays, unread, because the hit
// test and doButtonBlink stop at the count.
void GameLoop::resetTouchButtons() { nTouchButtonCount = 0; }

int GameLoop::touchInside(int x, int y, int width, int height) const
{
    // Both edges count, so a button at x 10 with width 20 takes 10 to 30, and two that share an
    // edge are both hit there.
    return iStylusX_ >= x && iStylusX_ <= x + width && iStylusY_ >= y && iStylusY_ <= y + height ? 1 : 0;
}

void GameLoop::doButtonBlink(int c)
{
    if (nCurrentBlink > 0)
        return;
    // The list may have changed since the release (items hidden); a button no longer registered raises nothing.
    if (c >= 0 && c < nTouchButtonCount)
        touchRaiseKeys(nTouchButtonK[c]);
    // Minus one means no blink is pending, so the keys are raised once per release.
    nCurrentBlink = -1;
}

void GameLoop::touchRaiseKeys(ULONG64 keyCode)
{
    m_iKeys |= keyCode;
    m_iKeysPressed |= keyCode;
    // Remembers which bits came from touch, so that touchScreenChanged can let go of these alone.
    m_iTouchKeys |= keyCode;
}

void GameLoop::touchScreenChanged()
{
    // A pending blink refers to the old screen's button list and would press whatever button has
    // that index on the new one.
    nCurrentBlink = -1;
    m_iKeys &= ~m_iTouchKeys;
    m_iTouchKeys = 0;
    nLastEvent = STYLUS_NONE;
    inpDropTouch();
}

void GameLoop::menuResetKeys()
{
    m_iKeysPressed = 0;
    m_iKeys = m_iTouchKeys = 0;
}

void GameLoop::clearHeldFlags()
{
    leftPressed = rightPressed = shootPressed = leftShootPressed = rightShootPressed = false;
}

void GameLoop::clearHeldControlFlags() { leftTouchScroll = rightTouchScroll = shootTouchScroll = false; }

void GameLoop::setControlFlags(ULONG64 keyCode)
{
    const ULONG64 fire = touchFireMask();
    if (keyCode == touchLeftMask())
        leftPressed = true;
    else if (keyCode == touchRightMask())
        rightPressed = true;
    if (keyCode == fire)
        shootPressed = true;
    else if (keyCode == (touchLeftMask() | fire))
        leftShootPressed = true;
    else if (keyCode == (touchRightMask() | fire))
        rightShootPressed = true;
}

void GameLoop::touchControlButton(ULONG64 keyCode)
{
    swipeStart = false;
    if (iStylusState == STYLUS_RELEASED) {
        clearHeldControlFlags();
        clearHeldFlags();
        return;
    }
    const ULONG64 left = touchLeftMask(), right = touchRightMask(), fire = touchFireMask();
    const bool isLeft = keyCode == left, isRight = keyCode == right, isFire = keyCode == fire;
    const bool isLeftFire = keyCode == (left | fire), isRightFire = keyCode == (right | fire);
    // A mask that steers nothing leaves the flags of an earlier button under the finger as they
    // are.
    if (!isLeft && !isRight && !isFire && !isLeftFire && !isRightFire)
        return;
    // The button replaces what earlier buttons under the finger set: the last one registered decides.
    leftTouchScroll = isLeft || isLeftFire;
    rightTouchScroll = isRight || isRightFire;
    // A combined button counts as fire here as well as a direction, while of the five pressed
    // flags below exactly one is set.
    shootTouchScroll = isFire || isLeftFire || isRightFire;
    leftPressed = isLeft;
    rightPressed = isRight;
    shootPressed = isFire;
    leftShootPressed = isLeftFire;
    rightShootPressed = isRightFire;
}

void GameLoop::startSwipe()
{
    swipeStart = true;
    swipeStartX = iStylusX_;
    swipeStartTime = appClockNow();
}

bool GameLoop::swipeMoved()
{
    const int moved = iStylusX_ - swipeStartX;
    if (ABS(moved) <= kSwipeThreshold)
        return false;
    if (moved > 0)
        rightScroll = true;
    else
        leftScroll = true;
    return true;
}

void GameLoop::touchPlayfield(bool wasLeftScroll, bool wasRightScroll)
{
    clearHeldControlFlags();
    clearHeldFlags();
    switch (touchMode) {
    case TOUCH_MODE_SWIPE:
        if (iStylusState == STYLUS_PRESSED) {
            startSwipe();
        } else if (iStylusState == STYLUS_DRAGGED) {
            // A drag can arrive without a press on the playfield, for instance from a control
            // button, which clears swipeStart; the swipe then begins here. While it goes on, each
            // scroll moves the start to the finger, so the next needs the full distance again.
            if (!swipeStart)
                startSwipe();
            else if (swipeMoved())
                swipeStartX = iStylusX_;
        } else if (swipeStart) {
            swipeMoved();
            // The start time stays that of the first touch, so only a short touch fires; a quick
            // flick both scrolls and fires.
            if (appClockNow() - swipeStartTime < kSwipeTapMs)
                shootScroll = true;
            swipeStart = false;
        }
        break;
    case TOUCH_MODE_FOLLOW: {
        if (!data_game)
            break;
        // With the ship at 100, the finger at 130 and speed 4, ahead is -30 and the ship goes
        // right; at 127 it is within one step and stops, which keeps it from swinging about the
        // finger.
        const int ahead = data_game[DG_PLAYER_X] - iStylusX_;
        const int speed = data_game[DG_PLAYER_SPEED];
        // The ship fires when it reverses and in the first frame it no longer has to move.
        if (ahead < -speed) {
            rightScroll = true;
            shootScroll = shootScroll || wasLeftScroll;
        } else if (ahead > speed) {
            leftScroll = true;
            shootScroll = shootScroll || wasRightScroll;
        } else {
            shootScroll = shootScroll || wasLeftScroll || wasRightScroll;
        }
        break;
    }
    default:
        if (iStylusState == STYLUS_RELEASED)
            shootScroll = true;
        break;
    }
}

void GameLoop::touchTextDrag()
{
    if (iStylusState != STYLUS_DRAGGED) {
        scrollHelp = false;
        return;
    }
    if (!scrollHelp) {
        iStartStylusY_ = iOldStylusY_ = iStylusY_;
        scrollHelp = true;
        return;
    }
    if (FONT_TEXT_HEIGHT <= 0)
        return;
    // Both counts run from the drag's start, so part lines are not lost: with lines of 10 pixels
    // and a start at 100, 109 gives nothing, 112 one line, 119 nothing more and 121 the second.
    const int shownLines = (iOldStylusY_ - iStartStylusY_) / FONT_TEXT_HEIGHT;
    const int draggedLines = (iStylusY_ - iStartStylusY_) / FONT_TEXT_HEIGHT;
    if (shownLines != draggedLines) {
        scrollHelpUpdate = true;
        scrollHelpUpdateLines = draggedLines - shownLines;
        iOldStylusY_ = iStylusY_;
    }
}

bool GameLoop::isStageItem(int pos) const
{
    if (!menus_ || iMenuIndex_ < 0 || iMenuIndex_ >= kMenuRows || !menus_[iMenuIndex_])
        return false;
    const int* row = menus_[iMenuIndex_];
    return pos <= row[0] && (row[pos] & kMenuTextIdMask) == ITEM_TEXT_STAGE;
}

void GameLoop::touchMenuButton(int button)
{
    const ULONG64 keyCode = nTouchButtonK[button];
    const int pos = nTouchButtonOption[button];
    const bool pressing = iStylusState == STYLUS_PRESSED || iStylusState == STYLUS_DRAGGED;
    clearHeldControlFlags();
    clearHeldFlags();
    swipeStart = false;
    scrollHelp = false;

    const bool onStageItem = pos > 0 && isStageItem(pos);
    if (onStageItem) {
        // The clock starts only on the first frame on an arrow; sliding to the other arrow changes
        // the direction below without restarting it.
        if (!levelPressState) {
            levelPressFirst = false;
            levelPressStartTime = appClockNow();
        }
        levelPressLeft = keyCode == touchLeftMask();
    }
    // The finger resting on a stage arrow holds the repeat; lifting it or moving elsewhere ends it.
    levelPressState = onStageItem && pressing;

    if (pressing) {
        // A finger that slides onto another plain button counts as a new touch: resetting
        // nLastEvent lets the test below raise keys even though the stylus state has not changed.
        if (pos == TOUCH_PLAIN && button != nLastButtonTouched) {
            nLastButtonTouched = button;
            inpCleanInputsPool();
            nLastEvent = kNoLastEvent;
        }
        if ((m_iKeys & keyCode) == 0) {
            if (pos == TOUCH_PLAIN && nLastEvent != iStylusState) {
                touchRaiseKeys(keyCode);
                setControlFlags(keyCode);
            } else if (pos >= 0) {
                iMenuPos_ = pos;
            }
        } else {
            // The keys are down already; only the flags, cleared at the start of the frame, need
            // setting again.
            setControlFlags(keyCode);
        }
    } else if (pos == TOUCH_PLAIN) {
        inpCleanInputsPool();
        setControlFlags(keyCode);
    } else {
        iMenuPos_ = pos;
        // After the stage has repeated, lifting the finger must not step it once more.
        nCurrentBlink = onStageItem && levelPressFirst ? -1 : kBlinkFrames;
        nLastButtonTouched = button;
    }
    // Set here too, since the caller returns before its own assignment.
    nLastEvent = iStylusState;
}

void GameLoop::steerToSlider()
{
    if (!data_game)
        return;
    // With the ship at 100, spriteHeight 32 and the slider at 130, behind is -14, so at speed 4
    // the ship goes right.
    const int behind = data_game[DG_PLAYER_X] + spriteHeight / 2 - gameScrollX;
    const int speed = data_game[DG_PLAYER_SPEED];
    if (behind < -speed)
        rightScroll = true;
    else if (behind > speed)
        leftScroll = true;
}

void GameLoop::updateTouchButtons()
{
    clearHeldFlags();
    // Kept before the reset: the follow mode needs last frame's direction to notice a reversal or
    // a stop.
    const bool wasLeftScroll = leftScroll, wasRightScroll = rightScroll;
    leftScroll = rightScroll = shootScroll = false;
    clearHeldControlFlags();

    if (nCurrentBlink > 0)
        --nCurrentBlink;
    else if (nCurrentBlink == 0)
        doButtonBlink(nLastButtonTouched);

    if (iStylusState != STYLUS_NONE) {
        if (iStylusState == STYLUS_RELEASED)
            stylusReleasedGuard = true;
        bool specialHit = false;
        for (int i = 0; i < nTouchButtonCount; ++i) {
            const int option = nTouchButtonOption[i];
            if (!touchInside(nTouchButtonX[i], nTouchButtonY[i], nTouchButtonW[i], nTouchButtonH[i])) {
                if (option == TOUCH_TEXT_DRAG)
                    scrollHelp = false;
                continue;
            }
            switch (option) {
            case TOUCH_CONTROL:
                specialHit = true;
                touchControlButton(nTouchButtonK[i]);
                break;
            case TOUCH_SLIDER:
                specialHit = true;
                clearHeldControlFlags();
                clearHeldFlags();
                gameScrollX = iStylusX_;
                break;
            case TOUCH_PLAYFIELD:
                specialHit = true;
                touchPlayfield(wasLeftScroll, wasRightScroll);
                break;
            case TOUCH_TEXT_DRAG:
                touchTextDrag();
                break;
            default:
                if (option == TOUCH_PLAIN || option >= 0) {
                    // A plain or menu item button ends the frame's touch handling here.
                    touchMenuButton(i);
                    return;
                }
                break;
            }
        }
        // A text drag does not count as a hit, so dragging text, like touching empty space, clears
        // all keys, not only those from touch.
        if (!specialHit) {
            clearHeldControlFlags();
            clearHeldFlags();
            menuResetKeys();
        }
    }
    levelPressState = false;
    nLastEvent = iStylusState;
    // Runs without a touch as well, so the ship goes on towards the last slider position after the
    // finger is lifted.
    if (touchMode == TOUCH_MODE_SLIDER)
        steerToSlider();
}

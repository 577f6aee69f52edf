// Tests of the touch layer: registered buttons driven by pointer scripts, frame by frame as the update runs them.
#include "AppFixture.h"
#include "game/GameRecord.h"
#include <vector>

namespace {

// A touch rectangle in logical pixels, with the key mask it raises and an option that selects its
// behaviour: one of the TOUCH_ constants or a menu position. Tests hand a list of these to show(),
// then send pointer events through press, drag and release, each of which runs one frame.
// Afterwards they read the masks sampled in that frame, or the flags left in the app.
struct Button {
    int x, y, w, h;
    ULONG64 keyCode;
    int option;
};

const ULONG64 kUp = 0x20004, kDown = 0x40100, kLeft = 0x8010, kRight = 0x10040, kFire = 0x4020;
const ULONG64 kSoftKey1 = 0x1000, kSoftKey2 = 0x2000;
// Carries no key mask; its touches show up in the scroll flags instead. It reaches down to y 334,
// where the slider and control buttons of these tests begin.
const Button kPlayfield = {0, 22, 240, 312, 0, GameLoop::TOUCH_PLAYFIELD};

// Plays the part of the game loop around the touch code. The button table is emptied and refilled
// in every frame, so the fixture keeps its own list to register again.
class TouchTest : public AppFixture {
protected:
    // The buttons a painter registers every frame; the first frame's hit test sees them too.
    void show(const std::vector<Button>& list)
    {
        // Empties the table before painting, so buttons of an earlier screen do not remain beside
        // the new ones.
        buttons = list;
        app->resetTouchButtons();
        paint();
    }
    void paint()
    {
        for (const Button& b : buttons)
            app->addTouchButton(b.x, b.y, b.w, b.h, b.keyCode, b.option);
    }
    // One frame as the update runs it: latch, hit test, empty the table, the phase (here: nothing), the
    // painter registering again, and the end-of-frame input step. Masks are sampled where the phase reads them.
    void frame()
    {
        // The order matters. The hit test needs the buttons painted in the previous frame, so it
        // runs before the table is emptied, and the masks are copied before the end-of-frame step
        // can change them.
        app->inpLatchPresses();
        app->updateTouchButtons();
        app->resetTouchButtons();
        held = app->m_iKeys;
        pressed = app->m_iKeysPressed;
        paint();
        app->inpUpdateAfterRun();
        // Each frame lasts 62 ms on the test clock, which is what the short-touch limits are
        // measured against. It advances last, so everything within one frame sees the same time.
        appClockAdvance(62);
    }
    // Pointer events in logical pixels, delivered as the window does (doubled) before the frame runs.
    void press(int x, int y)
    {
        // The event arrives before the frame, so the checks after press() already see its effect.
        app->pointerPressed(2 * x, 2 * y);
        frame();
    }
    void drag(int x, int y)
    {
        app->pointerDragged(2 * x, 2 * y);
        frame();
    }
    void release(int x, int y)
    {
        app->pointerReleased(2 * x, 2 * y);
        frame();
    }
    void tap(int x, int y)
    {
        // A tap takes two frames, one for the press and one for the release.
        press(x, y);
        release(x, y);
    }
    // Covers the flags of held buttons only. The swipe results leftScroll, rightScroll and
    // shootScroll are not included and need their own checks.
    bool anyHeldFlag() const
    {
        return app->leftPressed || app->rightPressed || app->shootPressed || app->leftShootPressed ||
               app->rightShootPressed || app->leftTouchScroll || app->rightTouchScroll || app->shootTouchScroll;
    }
    void placeShip(int x, int speed)
    {
        // Follow and slider modes steer by comparing the ship's x with a target, and the speed is
        // the distance within which it counts as arrived.
        app->data_game[DG_PLAYER_X] = x;
        app->data_game[DG_PLAYER_SPEED] = speed;
    }

    std::vector<Button> buttons;
    // Copies from the middle of the last frame() call. pressed holds the masks newly raised in
    // that frame, held those still down.
    ULONG64 held = 0, pressed = 0;
};

TEST_F(TouchTest, StartValues)
{
    EXPECT_TRUE(app->stylusReleasedGuard);
    EXPECT_EQ(app->touchMode, GameLoop::TOUCH_MODE_SWIPE);
    // -1 means no blink is running; 0 is still the last blink frame.
    EXPECT_EQ(app->nCurrentBlink, -1);
    EXPECT_EQ(app->nTouchButtonCount, 0);
}

TEST_F(TouchTest, BothEdgesOfAButtonAreInside)
{
    struct Case {
        // The rectangle starts at 10,20 and is 30 by 40, so its far edges are x 40 and y 60. Both
        // belong to it, which makes it one pixel larger each way than its size says.
        int x, y, inside;
    } cases[] = {{10, 20, 1}, {40, 60, 1}, {40, 20, 1}, {10, 60, 1}, {25, 40, 1},
                 {9, 20, 0},  {41, 60, 0}, {40, 61, 0}, {10, 19, 0}, {-1, -1, 0}};
    for (const Case& c : cases) {
        app->iStylusX_ = c.x;
        app->iStylusY_ = c.y;
        EXPECT_EQ(app->touchInside(10, 20, 30, 40), c.inside) << c.x << "," << c.y;
    }
}

TEST_F(TouchTest, TwentyFirstRegistrationIsIgnored)
{
    std::vector<Button> list;
    // Buttons are 12 pixels apart and 10 high, so they do not touch, and a point 5 pixels below a
    // top edge hits just one. Each has its own bit, which shows which one answered.
    for (int i = 0; i < 21; ++i)
        list.push_back({0, 12 * i, 100, 10, ULONG64(1) << i, GameLoop::TOUCH_PLAIN});
    show(list);
    EXPECT_EQ(app->nTouchButtonCount, 20);
    EXPECT_EQ(app->nTouchButtonY[19], 12 * 19);
    EXPECT_EQ(app->nTouchButtonK[19], ULONG64(1) << 19);

    press(50, 12 * 19 + 5);
    EXPECT_EQ(pressed, ULONG64(1) << 19);
    release(50, 12 * 19 + 5);
    // y 245 lies where the 21st button would have been; the 20th ends at 238.
    press(50, 12 * 20 + 5);
    EXPECT_EQ(pressed, 0u);
    EXPECT_EQ(held, 0u);
}

TEST_F(TouchTest, MenuItemIsSelectedOnPressAndActivatedInTheSeventhFrameAfterRelease)
{
    // An option of 3 makes the second button a menu item at position 3. Its index in the table is
    // 1, which is what nLastButtonTouched reports.
    show({{20, 100, 200, 40, kUp, GameLoop::TOUCH_PLAIN}, {20, 150, 200, 40, kSoftKey1, 3}});
    press(50, 160);
    EXPECT_EQ(app->iMenuPos_, 3);
    EXPECT_EQ(pressed, 0u);
    drag(60, 165);
    release(60, 165);
    EXPECT_EQ(app->iMenuPos_, 3);
    EXPECT_EQ(app->nCurrentBlink, 6);
    EXPECT_EQ(app->nLastButtonTouched, 1);
    // Six frames of blink (the painter alternates the colours by these counts), then the action.
    for (int expected = 5; expected >= 0; --expected) {
        frame();
        EXPECT_EQ(app->nCurrentBlink, expected);
        EXPECT_EQ(pressed, 0u);
    }
    // The release set the count to 6 and six frames brought it to 0. This seventh frame raises the
    // mask and returns the count to -1.
    frame();
    EXPECT_EQ(pressed, kSoftKey1);
    EXPECT_EQ(held, kSoftKey1);
    EXPECT_EQ(app->nCurrentBlink, -1);
    frame();
    EXPECT_EQ(pressed, 0u);
}

TEST_F(TouchTest, AScreenChangeDropsAPendingFlash)
{
    show({{20, 150, 200, 40, kSoftKey1, 2}});
    tap(50, 160);
    frame();
    ASSERT_EQ(app->nCurrentBlink, GameLoop::kBlinkFrames - 1);
    app->touchScreenChanged();
    EXPECT_EQ(app->nCurrentBlink, -1);
    for (int i = 0; i < 2 * GameLoop::kBlinkFrames; ++i) {
        frame();
        EXPECT_EQ(pressed, 0u) << "frame " << i;
    }
}

TEST_F(TouchTest, AScreenChangeLetsGoOfTheKeysTheOldButtonsHeld)
{
    // A flashed item leaves its key held; the next screen's plain button at the same index raises
    // the same key, and a held key is not pressed again.
    show({{20, 150, 200, 40, kSoftKey2, 2}});
    tap(50, 160);
    for (int i = 0; i <= GameLoop::kBlinkFrames; ++i)
        frame();
    ASSERT_EQ(pressed, kSoftKey2);
    const ULONG64 keyboardLeft = app->inpGetMask(0xE025);
    app->keyPressed(0xE025);
    app->touchScreenChanged();
    EXPECT_EQ(app->m_iKeys, keyboardLeft) << "a key of the keyboard stays held";
    show({{1, 1, 40, 40, kSoftKey2, GameLoop::TOUCH_PLAIN}});
    press(10, 10);
    EXPECT_EQ(pressed & kSoftKey2, kSoftKey2);
}

// A finger put down on the old screen would act on the new one when lifted: entering a menu or a
// phase ignores the finger still down until it is lifted, and its lift re-arms the fire guard only.
TEST_F(TouchTest, AFingerDownAcrossAScreenChangeTouchesNothingOnTheNewScreen)
{
    show({{20, 150, 200, 40, kSoftKey1, 2}});
    press(50, 160);
    ASSERT_EQ(app->iMenuPos_, 2);
    app->touchScreenChanged();
    // The new screen has an item and a plain button under the finger.
    show({{20, 150, 200, 40, kSoftKey1, 3}, {0, 140, 240, 60, kUp, GameLoop::TOUCH_PLAIN}});
    frame();
    drag(55, 165);
    app->stylusReleasedGuard = false;
    release(55, 165);
    EXPECT_TRUE(app->stylusReleasedGuard) << "every lift re-arms the fire guard";
    EXPECT_EQ(app->iMenuPos_, 2);
    EXPECT_EQ(app->nCurrentBlink, -1);
    for (int i = 0; i < 2 * GameLoop::kBlinkFrames; ++i) {
        frame();
        EXPECT_EQ(pressed, 0u) << "frame " << i;
    }
    // A touch made on the new screen acts there.
    press(50, 160);
    EXPECT_EQ(app->iMenuPos_, 3);
    release(50, 160);
    EXPECT_EQ(app->nCurrentBlink, GameLoop::kBlinkFrames);
}

TEST_F(TouchTest, ReleaseRestartsARunningBlink)
{
    show({{20, 150, 200, 40, kSoftKey1, 2}});
    tap(50, 160);
    frame();
    frame();
    // Two frames after the release the count is down from 6 to 4. The second tap must start it
    // from 6 again, not let it run on.
    EXPECT_EQ(app->nCurrentBlink, 4);
    tap(50, 160);
    EXPECT_EQ(app->nCurrentBlink, 6);
}

TEST_F(TouchTest, PlainButtonActsOnTheFrameTheFingerComesDown)
{
    show({{0, 0, 40, 40, kUp, GameLoop::TOUCH_PLAIN}});
    press(10, 10);
    EXPECT_EQ(pressed, kUp);
    EXPECT_EQ(held, kUp);
    // The mask is newly pressed for one frame only, while held lasts until the finger lifts.
    // Moving within the button does not raise it again.
    frame();
    EXPECT_EQ(pressed, 0u);
    EXPECT_EQ(held, kUp);
    drag(12, 12);
    EXPECT_EQ(pressed, 0u);
    EXPECT_EQ(held, kUp);
    release(12, 12);
    EXPECT_EQ(held, 0u);
    // The same button again after a release raises its action again.
    press(10, 10);
    EXPECT_EQ(pressed, kUp);
}

TEST_F(TouchTest, AnotherPlainButtonFirstForgetsAllInput)
{
    show({{0, 0, 40, 40, kUp, GameLoop::TOUCH_PLAIN}, {0, 100, 40, 40, kDown, GameLoop::TOUCH_PLAIN}});
    tap(10, 10);
    app->keyPressed('a');
    press(10, 110);
    EXPECT_EQ(pressed, kDown);
    EXPECT_EQ(held, kDown) << "the held key is forgotten";
    EXPECT_EQ(app->nLastButtonTouched, 1);
    // The finger rests: the pointer reads as untouched and the action stays held.
    EXPECT_EQ(app->iStylusState, GameLoop::STYLUS_NONE);
    frame();
    frame();
    EXPECT_EQ(held, kDown);
    EXPECT_EQ(pressed, 0u);
    drag(11, 111);
    EXPECT_EQ(held, kDown);
    EXPECT_EQ(pressed, 0u);
    release(11, 111);
    EXPECT_EQ(held, 0u);
    // Each of two buttons touched in turn raises its action once.
    press(10, 10);
    EXPECT_EQ(pressed, kUp);
    frame();
    EXPECT_EQ(pressed, 0u);
    release(10, 10);
    press(10, 110);
    EXPECT_EQ(pressed, kDown);
}

TEST_F(TouchTest, PlainButtonShowsTheHeldFlagOfItsMask)
{
    show({{0, 0, 40, 40, kLeft | kFire, GameLoop::TOUCH_PLAIN}});
    press(10, 10);
    EXPECT_TRUE(app->leftShootPressed);
    // A combined mask sets the combined flag alone, not the separate left and fire flags. As a
    // plain button it also leaves the touch-scroll flags alone.
    EXPECT_FALSE(app->leftPressed || app->shootPressed || app->leftTouchScroll);
}

TEST_F(TouchTest, SwipeOfSixPixelsMovesAndFivePixelsDoNot)
{
    struct Case {
        // Six pixels is the smallest step that counts, in either direction.
        int dx;
        bool left, right;
    } cases[] = {{6, false, true}, {-6, true, false}, {5, false, false}, {-5, false, false}};
    show({kPlayfield});
    for (const Case& c : cases) {
        press(100, 200);
        drag(100 + c.dx, 200);
        EXPECT_EQ(app->leftScroll, c.left) << c.dx;
        EXPECT_EQ(app->rightScroll, c.right) << c.dx;
        // The scroll flags last for one frame, so a further frame without movement must clear
        // them.
        frame();
        EXPECT_FALSE(app->leftScroll || app->rightScroll) << "a resting finger does not move the ship";
        release(100 + c.dx, 200);
    }
}

TEST_F(TouchTest, SwipeAnchorFollowsEachStep)
{
    show({kPlayfield});
    press(100, 200);
    drag(106, 200);
    EXPECT_TRUE(app->rightScroll);
    // The anchor moved from 100 to 106, so this is 5 pixels and too short. It also leaves the
    // anchor at 106, which is why 112 then makes a full 6.
    drag(111, 200);
    EXPECT_FALSE(app->rightScroll) << "5 pixels from the moved anchor";
    drag(112, 200);
    EXPECT_TRUE(app->rightScroll);
    // A release does not move the anchor: 112 to 105 is 7 pixels back.
    release(105, 200);
    EXPECT_TRUE(app->leftScroll);
    EXPECT_FALSE(app->swipeStart);
}

TEST_F(TouchTest, ShortTouchOnThePlayfieldFires)
{
    show({kPlayfield});
    // Released two frames (124 ms) after the press: fires, and the move counts as well.
    press(100, 200);
    frame();
    // The finger has moved 20 pixels by now, well past the swipe limit, so one release gives both
    // a shot and a move.
    release(120, 200);
    EXPECT_TRUE(app->shootScroll);
    EXPECT_TRUE(app->rightScroll);
    frame();
    EXPECT_FALSE(app->shootScroll);
    // Held for three frames (186 ms) with the finger moving: no shot.
    press(100, 200);
    drag(101, 200);
    drag(102, 200);
    release(102, 200);
    EXPECT_FALSE(app->shootScroll);
    // A finger resting still stays in the press state, which starts the swipe afresh each frame.
    press(100, 200);
    frame();
    frame();
    release(100, 200);
    EXPECT_TRUE(app->shootScroll);
}

TEST_F(TouchTest, ReleaseRearmsTheFireGuard)
{
    show({kPlayfield});
    // Cleared by hand, since it starts out true. The press must leave it cleared and the release
    // alone set it.
    app->stylusReleasedGuard = false;
    press(100, 200);
    EXPECT_FALSE(app->stylusReleasedGuard);
    release(100, 200);
    EXPECT_TRUE(app->stylusReleasedGuard);
}

TEST_F(TouchTest, FollowModeStandsStillNearTheFingerAndFiresOnceOnStopping)
{
    app->touchMode = GameLoop::TOUCH_MODE_FOLLOW;
    show({kPlayfield});
    placeShip(100, 4);
    // The finger is 4 pixels from the ship, exactly one step at speed 4, so it counts as reached.
    // The same holds at 96 on the other side.
    press(104, 200);
    EXPECT_FALSE(app->leftScroll || app->rightScroll || app->shootScroll);
    drag(96, 200);
    EXPECT_FALSE(app->leftScroll || app->rightScroll || app->shootScroll);

    drag(120, 200);
    int shots = 0, moves = 0;
    // Moves the ship before each frame, so the next decision sees its new place. From 100 it steps
    // to 104, 108, 112 and 116, where 120 is 4 away and it stops. The remaining rounds show that
    // the stop fires just one shot.
    for (int i = 0; i < 10; ++i) {
        if (app->rightScroll) {
            ++moves;
            app->data_game[DG_PLAYER_X] += 4; // the ship's own step, as the game makes it
        }
        shots += app->shootScroll;
        frame();
    }
    // The ship stops once its x is within one step of the finger.
    EXPECT_EQ(moves, 4);
    EXPECT_EQ(app->data_game[DG_PLAYER_X], 116);
    EXPECT_EQ(shots, 1);
}

TEST_F(TouchTest, FollowModeFiresWhenTheShipReverses)
{
    app->touchMode = GameLoop::TOUCH_MODE_FOLLOW;
    show({kPlayfield});
    placeShip(100, 4);
    press(150, 200);
    EXPECT_TRUE(app->rightScroll);
    EXPECT_FALSE(app->shootScroll);
    // The target jumps from right of the ship to left of it, and the turn itself fires in the same
    // frame.
    drag(50, 200);
    EXPECT_TRUE(app->leftScroll);
    EXPECT_TRUE(app->shootScroll);
}

TEST_F(TouchTest, SliderSteersAfterTheFingerHasLeft)
{
    app->touchMode = GameLoop::TOUCH_MODE_SLIDER;
    // The ship's centre is taken as x + 8, half of the 16 set here.
    app->spriteHeight = 16;
    show({kPlayfield, {14, 334, 212, 66, 0, GameLoop::TOUCH_SLIDER}});
    placeShip(100, 4);
    press(200, 360);
    EXPECT_EQ(app->gameScrollX, 200);
    release(200, 360);
    EXPECT_FALSE(app->shootScroll) << "only a tap on the playfield fires";
    // With no buttons registered and no finger down, the ship can only be steered by the
    // remembered gameScrollX.
    show({});
    int moves = 0;
    // Runs until the ship arrives; the limit of 40 ends the loop if it never does. At x 188 the
    // centre is 196, within 4 of 200, and (188 - 100) / 4 gives the 22 moves.
    for (int i = 0; i < 40 && app->rightScroll; ++i) {
        app->data_game[DG_PLAYER_X] += 4;
        ++moves;
        frame();
    }
    // The ship's centre (x + 8) ends within one step of 200.
    EXPECT_EQ(moves, 22);
    EXPECT_EQ(app->data_game[DG_PLAYER_X], 188);
    EXPECT_FALSE(app->leftScroll || app->rightScroll);

    // Changes the remembered target directly. 20 is far left of the centre at 196, so the next
    // frame must turn the ship round.
    app->gameScrollX = 20;
    frame();
    EXPECT_TRUE(app->leftScroll);
}

TEST_F(TouchTest, TapOnThePlayfieldFiresInSliderMode)
{
    app->touchMode = GameLoop::TOUCH_MODE_SLIDER;
    show({kPlayfield});
    press(100, 200);
    EXPECT_FALSE(app->shootScroll);
    // These frames make the touch 248 ms long by the release, and the shot still comes, on the
    // release and not on the press.
    frame();
    frame();
    frame();
    release(100, 200);
    EXPECT_TRUE(app->shootScroll);
}

TEST_F(TouchTest, TextDragScrollsByWholeLinesBothWays)
{
    app->FONT_TEXT_HEIGHT = 14;
    show({{8, 45, 224, 320, 0, GameLoop::TOUCH_TEXT_DRAG}});
    press(100, 200);
    drag(100, 210); // the drag starts here
    EXPECT_TRUE(app->scrollHelp);
    struct Step {
        int y, lines; // 0: nothing scrolls
    } steps[] = {{223, 0}, {224, 1}, {237, 0}, {238, 1}, {230, -1}, {197, -1}, {196, -1}, {183, 0}, {182, -1}, {250, 4}};
    for (const Step& s : steps) {
        // Cleared before each step, so a result left by the previous drag cannot pass for this
        // one.
        app->scrollHelpUpdate = false;
        app->scrollHelpUpdateLines = 0;
        drag(100, s.y);
        EXPECT_EQ(app->scrollHelpUpdate, s.lines != 0) << s.y;
        EXPECT_EQ(app->scrollHelpUpdateLines, s.lines) << s.y;
    }
    release(100, 250);
    EXPECT_FALSE(app->scrollHelp);
}

TEST_F(TouchTest, DragOffTheTextPageEndsTheDrag)
{
    app->FONT_TEXT_HEIGHT = 14;
    show({{8, 45, 224, 320, 0, GameLoop::TOUCH_TEXT_DRAG}});
    press(100, 200);
    drag(100, 210);
    // The page ends at y 365, so 380 is outside it.
    drag(100, 380);
    EXPECT_FALSE(app->scrollHelp);
}

TEST_F(TouchTest, TouchingNothingClearsAllHeldActions)
{
    const Button fireButton = {168, 334, 45, 66, kFire, GameLoop::TOUCH_CONTROL};
    // The point 100,100 hits nothing on the first screen. On the second it lies on the text page,
    // which must clear the held actions just the same.
    const std::vector<Button> screens[] = {{fireButton}, {fireButton, {8, 45, 224, 200, 0, GameLoop::TOUCH_TEXT_DRAG}}};
    for (const std::vector<Button>& screen : screens) {
        show(screen);
        press(180, 350);
        ASSERT_TRUE(app->shootTouchScroll && app->shootPressed);
        // Adds a held key, so the check on held covers more than the button's own mask.
        app->keyPressed(0xE025);
        drag(100, 100);
        EXPECT_EQ(held, 0u);
        EXPECT_EQ(pressed, 0u);
        EXPECT_FALSE(anyHeldFlag());
        release(100, 100);
    }
}

TEST_F(TouchTest, ControlButtonsHoldTheirFlagsAndTheLastRegisteredDecides)
{
    show({{136, 334, 32, 66, kFire | kLeft, GameLoop::TOUCH_CONTROL},
          {168, 334, 45, 66, kFire, GameLoop::TOUCH_CONTROL},
          {5, 334, 60, 66, kLeft, GameLoop::TOUCH_CONTROL}});
    press(20, 350);
    EXPECT_TRUE(app->leftTouchScroll && app->leftPressed);
    EXPECT_FALSE(app->shootTouchScroll || app->rightTouchScroll);
    // The first button ends at x 168 and the second begins there. With both edges inside, the
    // point hits both, and the later registration wins.
    drag(168, 350); // on the shared edge: fire was registered after fire-and-left
    EXPECT_TRUE(app->shootTouchScroll && app->shootPressed);
    EXPECT_FALSE(app->leftTouchScroll || app->leftShootPressed);
    drag(150, 350);
    EXPECT_TRUE(app->leftTouchScroll && app->shootTouchScroll && app->leftShootPressed);
    EXPECT_FALSE(app->shootPressed);
    release(150, 350);
    EXPECT_FALSE(anyHeldFlag());
    // One more frame shows that the lifted finger does not set the flags again.
    frame();
    EXPECT_FALSE(anyHeldFlag());
}

TEST_F(TouchTest, ControlButtonEndsASwipe)
{
    show({kPlayfield, {5, 334, 60, 66, kLeft, GameLoop::TOUCH_CONTROL}});
    press(100, 200);
    EXPECT_TRUE(app->swipeStart);
    // The finger travels 80 pixels, which on the playfield would be a clear swipe to the left.
    drag(20, 350);
    EXPECT_FALSE(app->swipeStart);
    EXPECT_FALSE(app->leftScroll) << "the move onto the button is no swipe";
    EXPECT_TRUE(app->leftTouchScroll);
}

// Adds a menu table to the touch fixture, so that position 5 can be recognised as the starting
// stage item, whose arrows have a press state of their own.
class StageArrowTest : public TouchTest {
protected:
    void SetUp() override
    {
        TouchTest::SetUp();
        // The new-game menu: title, items 66, 86, 78, 65 (the starting stage, position 5), 23, soft keys.
        static int newGameRow[] = {8, 41, 66, 86, 78, 65, 23, 21, 23};
        // The reference is needed to clear the array's own slots, which start out uninitialised.
        // Only slot 9 is then filled.
        for (int*& row : rows)
            row = nullptr;
        rows[9] = newGameRow;
        app->menus_ = rows;
        app->iMenuIndex_ = 9;
        // Both arrows of position 5 share one option and differ in their mask. They meet at x 120,
        // and the button at position 4 sits above them as the other item.
        show({{20, 100, 100, 40, kLeft, 4}, {20, 200, 100, 40, kLeft, 5}, {120, 200, 100, 40, kRight, 5}});
    }
    void TearDown() override
    {
        // The app must not keep a pointer into this fixture's array when the base class tears
        // down.
        app->menus_ = nullptr;
        TouchTest::TearDown();
    }
    int* rows[30];
};

TEST_F(StageArrowTest, PressEntersThePressStateAndLiftingLeavesIt)
{
    // Taken before the press. The clock moves at the end of the frame, so the press is handled at
    // this same time.
    const long pressTime = appClockNow();
    press(50, 210);
    EXPECT_TRUE(app->levelPressState);
    EXPECT_TRUE(app->levelPressLeft);
    EXPECT_FALSE(app->levelPressFirst);
    EXPECT_EQ(app->levelPressStartTime, pressTime);
    frame();
    // Crosses from the left arrow to the right one. The direction changes but the press goes on,
    // so the start time is not reset.
    drag(150, 210);
    EXPECT_TRUE(app->levelPressState);
    EXPECT_FALSE(app->levelPressLeft);
    EXPECT_EQ(app->levelPressStartTime, pressTime) << "the press state keeps its start";
    release(150, 210);
    EXPECT_FALSE(app->levelPressState);
    EXPECT_EQ(app->nCurrentBlink, 6) << "a tap steps the stage once";
}

TEST_F(StageArrowTest, SlidingOffTheArrowLeavesThePressState)
{
    press(50, 210);
    // The arrows end at y 240, so 300 is on no button, while 110 below falls on the item at
    // position 4.
    drag(50, 300);
    EXPECT_FALSE(app->levelPressState);
    press(50, 210);
    drag(50, 110);
    EXPECT_FALSE(app->levelPressState) << "another item";
    EXPECT_EQ(app->iMenuPos_, 4);
}

TEST_F(StageArrowTest, ReleaseAfterARepeatDoesNotStepAgain)
{
    press(50, 210);
    // Set by hand, because frame() does not run the menu update. With a step already repeated, the
    // release must not start a blink, which would lead to one more step.
    app->levelPressFirst = true; // the menu update has repeated the step
    frame();
    release(50, 210);
    EXPECT_EQ(app->nCurrentBlink, -1);
    EXPECT_EQ(app->iMenuPos_, 5);
}

} // namespace

// Keys and the pointer turned into action masks and a per-frame pointer state.
#include "AppFixture.h"
#include <vector>

// Feeds key and pointer events to the fixture's app and checks the action masks and pointer state
// that a frame would see. Events arrive between frames, inpLatchPresses hands them to the frame,
// and inpUpdateAfterRun ends it. The order matters: key presses and quick clicks only come out
// right when each frame latches first and updates last.
TEST_F(AppFixture, LettersRaiseBitsAboveThirtyOneInSixtyFourBits)
{
    app->keyPressed('L');
    EXPECT_EQ(app->m_iKeys, ULONG64(1) << 31);
    app->keyReleased('L');
    app->keyPressed('m');
    // The one must be 64 bits wide before the shift, since shifting a 32-bit int by 32 is
    // undefined.
    EXPECT_EQ(app->m_iKeys, ULONG64(1) << 32);
    // 'm' is still held, so its bit stays set next to the new one.
    app->keyPressed('.');
    EXPECT_EQ(app->m_iKeys, (ULONG64(1) << 32) | (ULONG64(1) << 48));
}

TEST_F(AppFixture, UnknownKeyChangesNothing)
{
    app->keyPressed(Qt::Key_Escape);
    app->keyPressed(0);
    EXPECT_EQ(app->m_iKeys, 0u);
    // The record of presses must stay empty too, or the next frame would see a press that no
    // action belongs to.
    EXPECT_EQ(app->m_iKeysPressedOld, 0u);
}

TEST_F(AppFixture, PressIsSeenInTheNextFrameOnlyAndHeldUntilReleased)
{
    app->keyPressed('a');
    // Released before any frame ran: the held mask is already empty, but the press itself must
    // still reach the next frame.
    app->keyReleased('a');
    EXPECT_EQ(app->m_iKeys, 0u);
    app->inpLatchPresses();
    EXPECT_TRUE(app->wasActionPressed(ULONG64(1) << 20, 0));
    EXPECT_FALSE(app->isActionPressed(ULONG64(1) << 20, 0));
    app->inpUpdateAfterRun();
    app->inpLatchPresses();
    EXPECT_FALSE(app->wasActionPressed(ULONG64(1) << 20, 0));
}

TEST_F(AppFixture, ReleaseIsSeenForExactlyOneFrame)
{
    app->pointerPressed(100, 200);
    app->inpUpdateAfterRun();
    EXPECT_EQ(app->iStylusState, GameLoop::STYLUS_PRESSED);
    app->pointerReleased(481, 200);
    // Window pixels are halved to logical ones, rounding down: 481 / 2 = 240.
    EXPECT_EQ(app->iStylusX_, 240);
    EXPECT_EQ(app->iStylusState, GameLoop::STYLUS_RELEASED);
    app->inpUpdateAfterRun();
    EXPECT_EQ(app->iStylusState, GameLoop::STYLUS_NONE);
}

TEST_F(AppFixture, AClickQuickerThanAFrameIsPressedInOneFrameAndReleasedInTheNext)
{
    // Pointer events between frames, and the pointer state each of three frames sees. A press
    // no frame has seen keeps its release for the frame after the one that sees the press;
    // everything else reaches the next frame as it comes, the last event winning.
    struct Event {
        char kind; // 'p' press, 'm' move, 'r' release
        int x, y;  // window pixels
    };
    struct Seen {
        int state, x, y; // logical pixels
    };
    constexpr int kNone = GameLoop::STYLUS_NONE, kPressed = GameLoop::STYLUS_PRESSED;
    constexpr int kDragged = GameLoop::STYLUS_DRAGGED, kReleased = GameLoop::STYLUS_RELEASED;
    struct Case {
        const char* name;
        // May list fewer than three frames; the remaining ones get no events.
        std::vector<std::vector<Event>> before; // the events before frames 1, 2, 3
        Seen seen[3];
    } cases[] = {
        {"a press held over one frame", {{{'p', 20, 40}}, {{'r', 30, 50}}},
         {{kPressed, 10, 20}, {kReleased, 15, 25}, {kNone, 15, 25}}},
        {"a click quicker than a frame", {{{'p', 20, 40}, {'r', 30, 50}}},
         {{kPressed, 10, 20}, {kReleased, 15, 25}, {kNone, 15, 25}}},
        {"a quick click that moved", {{{'p', 20, 40}, {'m', 24, 44}, {'r', 30, 50}}},
         {{kDragged, 12, 22}, {kReleased, 15, 25}, {kNone, 15, 25}}},
        {"a drag lifted between two frames", {{{'p', 20, 40}}, {{'m', 24, 44}, {'r', 30, 50}}},
         {{kPressed, 10, 20}, {kReleased, 15, 25}, {kNone, 15, 25}}},
        {"two quick clicks between two frames", {{{'p', 20, 40}, {'r', 20, 40}, {'p', 60, 80}, {'r', 60, 80}}},
         {{kPressed, 30, 40}, {kReleased, 30, 40}, {kNone, 30, 40}}},
    };
    for (const Case& c : cases) {
        // Starts every case from a fresh input state, so a release left waiting by one case cannot
        // reach the next.
        app->inpInit();
        for (int frame = 0; frame < 3; ++frame) {
            if (frame < int(c.before.size()))
                for (const Event& e : c.before[frame]) {
                    if (e.kind == 'p')
                        app->pointerPressed(e.x, e.y);
                    else if (e.kind == 'm')
                        app->pointerDragged(e.x, e.y);
                    else
                        app->pointerReleased(e.x, e.y);
                }
            // In "a quick click that moved" this gives the drag at 24 / 2, 44 / 2 = 12, 22 and
            // keeps the release for frame 2. In "a drag lifted between two frames" frame 1 has
            // already seen the press, so the release replaces the move at once.
            app->inpLatchPresses();
            EXPECT_EQ(app->iStylusState, c.seen[frame].state) << c.name << ", frame " << frame + 1;
            EXPECT_EQ(app->iStylusX_, c.seen[frame].x) << c.name << ", frame " << frame + 1;
            EXPECT_EQ(app->iStylusY_, c.seen[frame].y) << c.name << ", frame " << frame + 1;
            app->inpUpdateAfterRun();
        }
    }
}

TEST_F(AppFixture, CleanedPoolForgetsAKeyStillHeld)
{
    app->keyPressed('z');
    // The key is never released here, so both the held state and the waiting press have to be
    // dropped by this call.
    app->inpCleanInputsPool();
    EXPECT_FALSE(app->isActionPressed(ULONG64(1) << 45, 0));
    app->inpLatchPresses();
    EXPECT_FALSE(app->wasActionPressed(ULONG64(1) << 45, 0));
}

TEST_F(AppFixture, RotatedLayoutMaskIsUsedOnlyInLayoutOne)
{
    // Relies on the fixture starting in a layout other than 1.
    EXPECT_EQ(app->inpGetActionValue(0x10, 0x20), 0x10u);
    app->iInpCurrMappingType_ = 1;
    EXPECT_EQ(app->inpGetActionValue(0x10, 0x20), 0x20u);
}

// Keys and the pointer turned into action masks and a per-frame pointer state.
#include "AppFixture.h"

// Feeds key and pointer events straight into the application and checks the action masks and
// pointer state that result. A key event changes the held mask at once, while the newly pressed
// actions become visible when inpLatchPresses() runs, so a frame is played as events, latch,
// checks and then inpUpdateAfterRun().
TEST_F(AppFixture, LettersRaiseBitsAboveThirtyOneInSixtyFourBits)
{
    app->keyPressed('L');
    EXPECT_EQ(app->m_iKeys, ULONG64(1) << 31);
    app->keyReleased('L');
    app->keyPressed('m');
    EXPECT_EQ(app->m_iKeys, ULONG64(1) << 32);
    app->keyPressed('.');
    EXPECT_EQ(app->m_iKeys, (ULONG64(1) << 32) | (ULONG64(1) << 48));
}

TEST_F(AppFixture, UnknownKeyChangesNothing)
{
    app->keyPressed(Qt::Key_Escape);
    app->keyPressed(0);
    EXPECT_EQ(app->m_iKeys, 0u);
    EXPECT_EQ(app->m_iKeysPressedOld, 0u);
}

TEST_F(AppFixture, PressIsSeenInTheNextFrameOnlyAndHeldUntilReleased)
{
    app->keyPressed('a');
    // The key is up again before the latch runs, so a tap shorter than one frame still has to
    // count as a press.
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
    EXPECT_EQ(app->iStylusState, 1);
    app->pointerReleased(481, 200);
    // Window pixels are halved by integer division: 481 / 2 gives 240.
    EXPECT_EQ(app->iStylusX_, 240);
    EXPECT_EQ(app->iStylusState, 3);
    app->inpUpdateAfterRun();
    EXPECT_EQ(app->iStylusState, 0);
}

TEST_F(AppFixture, CleanedPoolForgetsAKeyStillHeld)
{
    app->keyPressed('z');
    app->inpCleanInputsPool();
    EXPECT_FALSE(app->isActionPressed(ULONG64(1) << 45, 0));
    app->inpLatchPresses();
    EXPECT_FALSE(app->wasActionPressed(ULONG64(1) << 45, 0));
}

TEST_F(AppFixture, RotatedLayoutMaskIsUsedOnlyInLayoutOne)
{
    EXPECT_EQ(app->inpGetActionValue(0x10, 0x20), 0x10u);
    app->iInpCurrMappingType_ = 1;
    EXPECT_EQ(app->inpGetActionValue(0x10, 0x20), 0x20u);
}

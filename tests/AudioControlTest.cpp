// The audio interface the game calls: which request is current, and the sound option.
#include "AppFixture.h"

TEST_F(AppFixture, StoppingAReplacedSoundLeavesTheNewOnePlaying)
{
    app->initAudio();
    app->playAudio(0x4005, 1);
    app->playAudio(0x4009, 1);
    app->stopAudio(0x4005);
    EXPECT_EQ(app->iSoundId_, 0x4009);
    app->stopAudio(0x4009);
    EXPECT_EQ(app->iSoundId_, -1);
}

TEST_F(AppFixture, SoundOptionOffAllowsNothing)
{
    app->initAudio();
    app->changeSoundOption(0);
    EXPECT_FALSE(app->isSoundActive());
    EXPECT_EQ(app->soundTextId_, 35);
    app->playAudio(0x4002, 1);
    EXPECT_EQ(app->iSoundId_, -1);
    app->changeSoundOption(); // toggles back on
    EXPECT_TRUE(app->isSoundActive());
    EXPECT_EQ(app->soundTextId_, 34);
}

TEST_F(AppFixture, HidingThePausedGameStopsItsSound)
{
    app->initAudio();
    app->bFirstTxtPackLoaded_ = true;
    app->playAudio(0x4000, 1);
    app->hideNotify();
    EXPECT_EQ(app->iSoundId_, -1);
    app->showNotify();
    app->pointerReleased(1, 1);
    frame(); // the tap resumes; the cut sound does not continue
    EXPECT_EQ(app->iAppFlags_, 5);
    EXPECT_EQ(app->iSoundId_, -1);
}

// The audio interface on test voices: the priority rule, stopping by identifier, pausing and the sound option.
#include "SoundFixture.h"
#include <algorithm>

namespace {

// Drives the game loop's audio calls against fake voices that keep their plays, position and
// playing state, so the tests can tell what would be heard. Most tests start a sound, act through
// the app, then compare the voice with iSoundId_ and m_pCurrentSound, the loop's own record of
// what is current. That order matters: a sound holds its place against others only once its play
// position has moved on from 0. The later tests cover the confirming shot, the key action, the
// loading order and a sound with no voice.
class AudioControlTest : public SoundFixture {};

struct PriorityCase {
    const char* name;
    int first;
    bool underWay; // the first sound's play position has moved on from 0
    int second;
    // When false, the request must leave the first sound current and add no play to the second
    // voice.
    bool secondStarts;
};

TEST_F(AudioControlTest, APlayingSoundIsCutOnlyByAHigherPriority)
{
    const PriorityCase cases[] = {
        {"shot under the explosion", SND_PLAYER_SHOT, true, SND_PLAYER_DESTROYED, true},
        {"explosion under way, then a shot", SND_PLAYER_DESTROYED, true, SND_PLAYER_SHOT, false},
        {"the same sound again", SND_CHALLENGE_RESULT, true, SND_CHALLENGE_RESULT, false},
        {"equal priority, another sound", SND_KIND2_DESTROYED, true, SND_DIVE, false},
        {"one step higher", SND_DIVE, true, SND_COMMON_DESTROYED, true},
        {"explosion not under way yet", SND_PLAYER_DESTROYED, false, SND_PLAYER_SHOT, true},
    };
    for (const PriorityCase& c : cases) {
        // All cases share one app, so the current sound is dropped and every voice finished; a
        // sound left over from the case before could otherwise refuse this one's first sound.
        app->stopAudio();
        for (FakeVoice* v : sound->voices)
            v->finish();
        app->playAudio(c.first, GameLoop::kPlayOnce);
        // Without this step the position stays 0 and even a lower priority takes over, which is
        // what the last case checks.
        if (c.underWay)
            advance();
        // Plays add up over the cases, so only the difference counts. It is taken after the first
        // sound started: for the same sound again it is already counted, and a refused request
        // gives a difference of 0.
        const int secondPlays = voice(c.second)->plays;
        app->playAudio(c.second, GameLoop::kPlayOnce);
        EXPECT_EQ(voice(c.second)->plays - secondPlays, c.secondStarts ? 1 : 0) << c.name;
        EXPECT_EQ(app->iSoundId_, c.secondStarts ? c.second : c.first) << c.name;
        // When a sound replaces itself there is no cut voice to look at, as the one voice is
        // playing again.
        if (c.secondStarts && c.first != c.second) {
            EXPECT_FALSE(voice(c.first)->playing) << c.name << ": the cut sound is paused";
            EXPECT_EQ(voice(c.first)->position, 0) << c.name << ": and rewound";
        }
    }
}

TEST_F(AudioControlTest, TheSameSoundRestartsFromItsBeginningOnceFinished)
{
    playing(SND_CHALLENGE_RESULT);
    // Refused, as the sound is still under way: the count below stays at 1.
    app->playAudio(SND_CHALLENGE_RESULT, GameLoop::kPlayOnce);
    EXPECT_EQ(voice(SND_CHALLENGE_RESULT)->plays, 1);
    voice(SND_CHALLENGE_RESULT)->finish();
    voice(SND_CHALLENGE_RESULT)->position = 200; // the rewind must bring it back
    // A position other than 0 would count as under way; position 200 of 200 is what makes the
    // voice free to start again.
    voice(SND_CHALLENGE_RESULT)->total = 200; // at its end: not busy
    app->playAudio(SND_CHALLENGE_RESULT, GameLoop::kPlayOnce);
    EXPECT_EQ(voice(SND_CHALLENGE_RESULT)->plays, 2);
    EXPECT_EQ(voice(SND_CHALLENGE_RESULT)->position, 0);
    EXPECT_TRUE(voice(SND_CHALLENGE_RESULT)->playing);
}

TEST_F(AudioControlTest, WithSoundOffNothingPlaysAndTheCurrentVoiceStays)
{
    playing(SND_DIVE);
    app->changeSoundOption(0);
    EXPECT_FALSE(app->isSoundActive());
    EXPECT_EQ(app->soundTextId_, 35);
    EXPECT_FALSE(voice(SND_DIVE)->playing) << "switching off stops the current sound";
    for (int id = SND_FIRST; id < SND_FIRST + SND_COUNT; ++id)
        app->playAudio(id, GameLoop::kPlayOnce);
    for (FakeVoice* v : sound->voices)
        EXPECT_FALSE(v->playing);
    // Switching off clears the identifier but keeps the voice pointer, so the two must not be
    // taken to change together.
    EXPECT_EQ(app->iSoundId_, -1);
    EXPECT_EQ(app->m_pCurrentSound, voice(SND_DIVE));
    app->changeSoundOption(); // toggles back on
    EXPECT_TRUE(app->isSoundActive());
    EXPECT_EQ(app->soundTextId_, 34);
}

TEST_F(AudioControlTest, StoppingAReplacedSoundLeavesTheNewOnePlaying)
{
    playing(SND_CHALLENGE_RESULT);
    playing(SND_PLAYER_DESTROYED);
    // The rest proves nothing unless the second sound really took over from the first.
    ASSERT_EQ(app->iSoundId_, SND_PLAYER_DESTROYED);
    // The identifier is no longer the current one, so the call must change nothing.
    app->stopAudio(SND_CHALLENGE_RESULT);
    EXPECT_TRUE(voice(SND_PLAYER_DESTROYED)->playing);
    EXPECT_EQ(app->iSoundId_, SND_PLAYER_DESTROYED);
    app->stopAudio(SND_PLAYER_DESTROYED);
    EXPECT_FALSE(voice(SND_PLAYER_DESTROYED)->playing);
    EXPECT_EQ(app->iSoundId_, -1);
}

TEST_F(AudioControlTest, HidingThePausedGameStopsItsSoundAndResumingRestartsNothing)
{
    app->bFirstTxtPackLoaded_ = true;
    app->m_iCurrentPhase = PHASE_LOGO; // a phase whose frames change nothing
    frame();
    playing(SND_GAME_START);
    app->hideNotify();
    EXPECT_FALSE(voice(SND_GAME_START)->playing);
    app->showNotify();
    app->pointerReleased(1, 1);
    frame(); // the tap resumes; the cut sound does not continue
    EXPECT_EQ(app->iAppFlags_, kRunningFlags);
    EXPECT_FALSE(voice(SND_GAME_START)->playing);
    // Still the one play from before the hiding, so resuming did not start the tune anew.
    EXPECT_EQ(voice(SND_GAME_START)->plays, 1);
}

struct ConfirmationCase {
    const char* name;
    int phase;
    int menu;
    bool ingameMenu;
    // Whether SND_PLAYER_SHOT, the confirming sound, plays when the option goes on.
    bool heard;
};

TEST_F(AudioControlTest, TurningSoundOnIsConfirmedExceptInTheGameItsMenuLoadingAndTheSoundQuestion)
{
    const ConfirmationCase cases[] = {
        {"options menu", PHASE_MENU, 3, false, true},
        {"title splash", PHASE_SPLASH, -1, false, true},
        {"sound question", PHASE_MENU, 1, false, false},
        {"game", PHASE_GAME, -1, false, false},
        {"in-game menu", PHASE_MENU, 8, true, false},
        {"loading", PHASE_LOADING, -1, false, false},
    };
    for (const ConfirmationCase& c : cases) {
        app->m_iCurrentPhase = c.phase;
        app->iMenuIndex_ = c.menu;
        app->isIngameMenu = c.ingameMenu;
        // Turning off first makes the next call a real change and silences the shot a case before
        // may have left playing.
        app->changeSoundOption(0);
        EXPECT_EQ(voice(SND_PLAYER_SHOT)->playing, false) << c.name << ": turning off plays nothing";
        app->changeSoundOption(1);
        EXPECT_EQ(voice(SND_PLAYER_SHOT)->playing, c.heard) << c.name;
    }
}

TEST_F(AudioControlTest, TheSoundActionTogglesTheOptionInTheGame)
{
    app->changeSoundOption(1);
    app->m_iKeysPressed = kActSoundOption;
    app->updateSoundOptionAction();
    EXPECT_EQ(app->soundOption, 0);
    // The pressed bit is still set, as the action does not clear it, so a second call toggles back
    // from 0 to 1.
    app->updateSoundOptionAction();
    EXPECT_EQ(app->soundOption, 1);
    app->m_iKeysPressed = 0;
    app->updateSoundOptionAction();
    EXPECT_EQ(app->soundOption, 1);
}

TEST_F(AudioControlTest, GameSoundsAreLoadedOnceInTheStartGameOrder)
{
    // The numbers of the sound files by place in the loading order: the first path must end in
    // sound_temp_2.wav, the last in sound_temp_16.wav.
    const int order[] = {2, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 18, 19, 0, 1, 3, 4, 5, 16};
    // Stops the test here on a wrong count, since the loop indexes paths up to SND_COUNT.
    ASSERT_EQ(sound->paths.size(), SND_COUNT);
    for (int k = 0; k < SND_COUNT; ++k)
        EXPECT_TRUE(sound->paths[k].endsWith(QString("/sound_temp_%1.wav").arg(order[k]))) << qPrintable(sound->paths[k]);
    playing(SND_BEAM);
    app->loadGameSounds();
    EXPECT_EQ(sound->voices.size(), static_cast<size_t>(SND_COUNT)) << "a second game loads nothing again";
    EXPECT_FALSE(voice(SND_BEAM)->playing) << "but stops the current sound";
}

TEST_F(AudioControlTest, ASoundNeverLoadedPlaysNothingAndSaysSo)
{
    FakeVoice* badge = voice(SND_BADGE);
    // Taken off the list before it is deleted, so that no loop over the voices meets a dangling
    // pointer; the app's own slot is emptied below for the same reason.
    sound->voices.erase(std::find(sound->voices.begin(), sound->voices.end(), badge));
    delete badge;
    app->m_pSounds[SND_BADGE & SND_ELEMENT_MASK] = nullptr;
    playing(SND_DIVE);
    DebugLines lines("m_pCurrentSound == NULL");
    // The dive must be over, or it could refuse the badge before the empty slot is ever reached.
    voice(SND_DIVE)->finish();
    app->playAudio(SND_BADGE, GameLoop::kPlayOnce);
    EXPECT_EQ(lines.count(), 1);
    // The reverse of switching the sound off: here the identifier keeps the last sound and the
    // voice pointer becomes null.
    EXPECT_EQ(app->iSoundId_, SND_DIVE);
    EXPECT_EQ(app->m_pCurrentSound, nullptr);
}

} // namespace

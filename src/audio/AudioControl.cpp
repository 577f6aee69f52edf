// The audio interface the rest of the system calls, and the user's sound option.
#include "shell/GameLoop.h"

// The sound player behind this interface is not part of the build yet: a request that is
// allowed is recorded as the current sound, which is all the game and its tests observe.

void GameLoop::initAudio()
{
    bActivateMusic_ = true;
    bActivateSound_ = true;
    m_bSoundOn = true;
    iSoundId_ = -1;
}

void GameLoop::playAudio(int iId, int iLoopCount)
{
    const bool music = (iId & 0x8000) != 0;
    if (music ? !bActivateMusic_ : !bActivateSound_)
        return;
    bIsMusic_ = music;
    iSoundId_ = iId;
    iLoop_ = iLoopCount;
}

void GameLoop::stopAudio()
{
    bIsMusic_ = false;
    iSoundId_ = -1;
}

void GameLoop::stopAudio(int iId)
{
    if (iId == iSoundId_)
        iSoundId_ = -1;
}

void GameLoop::pauseAudio() { iSoundId_ = -1; }

// A sound cut by the pause stays stopped.
void GameLoop::resumeAudio() {}

void GameLoop::unloadAllAudio(boolean bUnloadMusic)
{
    if (!bUnloadMusic && bIsMusic_)
        return;
    bIsMusic_ = false;
    iSoundId_ = -1;
}

void GameLoop::activateAudio(boolean music, boolean sound, boolean stopsounds)
{
    bActivateMusic_ = music;
    bActivateSound_ = sound;
    m_bSoundOn = music || sound;
    bIsMusic_ = false;
    iSoundId_ = -1;
    (void)stopsounds; // stopping only clears the current sound, which happened just above
}

void GameLoop::changeSoundOption() { changeSoundOption(soundOption == 0 ? 1 : 0); }

void GameLoop::changeSoundOption(int option)
{
    soundOption = option;
    updateSoundOption();
}

void GameLoop::updateSoundOption()
{
    if (soundOption == 0)
        soundTextId_ = 35;
    else if (soundOption == 1)
        soundTextId_ = 34;
    activateAudio(soundOption == 1, soundOption == 1);
    // The audible confirmation; the game, its menu and the loading screen stay quiet.
    if (m_iCurrentPhase != PHASE_LOADING && m_iCurrentPhase != PHASE_GAME && !isIngameMenu)
        playAudio(0x4002, 1);
}

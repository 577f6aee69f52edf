// The audio interface the rest of the system calls, and the user's sound option.
#include "resources/ResourceManager.h"
#include "shell/GameLoop.h"
#include "text/TextIds.h"
#include <initializer_list>

void GameLoop::initAudio()
{
    bActivateMusic_ = true;
    bActivateSound_ = true;
    m_bSoundOn = true;
    iSoundId_ = -1;
    core_initSound();
}

void GameLoop::destroyAudio() { core_uninitSound(); }

void GameLoop::playAudio(int iId, int iLoopCount)
{
    const bool music = (iId & SND_MUSIC_BIT) != 0;
    if (music ? !bActivateMusic_ : !bActivateSound_)
        return;
    bIsMusic_ = music;
    if (core_playSound(iId, iLoopCount)) {
        iSoundId_ = iId;
        iLoop_ = iLoopCount;
    }
}

void GameLoop::stopAudio()
{
    bIsMusic_ = false;
    iSoundId_ = -1;
    core_stopSound();
}

void GameLoop::stopAudio(int iId)
{
    if (iId != iSoundId_)
        return;
    iSoundId_ = -1;
    core_stopSound();
}

void GameLoop::pauseAudio() { core_stopSound(); }

void GameLoop::preloadAudio(int iId)
{
    if (!core_isLoaded(iId))
        core_loadSound(iId);
}

void GameLoop::unloadAllAudio(boolean bUnloadMusic)
{
    if (!bUnloadMusic && bIsMusic_)
        return;
    bIsMusic_ = false;
    core_stopSound();
    iSoundId_ = -1;
}

void GameLoop::loadGameSounds()
{
    unloadAllAudio(true);
    m_pRM->resManagerInit("snd", SND_COUNT, aryPACKAGE_SOUNDS);
    // Sounds an earlier game loaded are skipped.
    for (int id : {SND_PLAYER_SHOT, SND_CAPTURED_SHIP_DESTROYED, SND_SHIP_CAPTURED_MESSAGE, SND_SHIP_RELEASED,
                   SND_PLAYER_DESTROYED, SND_KIND2_DESTROYED, SND_COMMON_DESTROYED, SND_BOSS_HIT,
                   SND_BOSS_DESTROYED, SND_DIVE, SND_BEAM, SND_EXTRA_SHIP, SND_SHIP_CAUGHT, SND_TRANSFORM,
                   SND_GAME_START, SND_GAME_OVER, SND_CHALLENGE_START, SND_CHALLENGE_PERFECT,
                   SND_CHALLENGE_RESULT, SND_BADGE})
        preloadAudio(id);
    m_pRM->resManagerClose();
}

void GameLoop::activateAudio(boolean music, boolean sound, boolean stopsounds)
{
    bActivateMusic_ = music;
    bActivateSound_ = sound;
    m_bSoundOn = music || sound;
    bIsMusic_ = false;
    iSoundId_ = -1;
    if (stopsounds)
        core_stopSound();
}

// The player's switch of the option is saved at once.
void GameLoop::changeSoundOption()
{
    soundOption = soundOption == 0 ? 1 : 0;
    updateSoundOption();
    saveSettings();
}

// Setting the option saves nothing: loading the settings sets it before the rest of the record is
// read, and a save then would write the record with the other fields not loaded yet.
void GameLoop::changeSoundOption(int option)
{
    soundOption = option;
    updateSoundOption();
}

void GameLoop::updateSoundOption()
{
    if (soundOption == 0)
        soundTextId_ = TXT_OFF;
    else if (soundOption == 1)
        soundTextId_ = TXT_ON;
    activateAudio(soundOption == 1, soundOption == 1);
    // The audible confirmation; the loading screen, the game, its menu and the sound question stay quiet.
    const bool quiet = m_iCurrentPhase == PHASE_LOADING || m_iCurrentPhase == PHASE_GAME || isIngameMenu
                       || (m_iCurrentPhase == PHASE_MENU && iMenuIndex_ == MENU_SOUND_QUESTION);
    if (!quiet)
        playAudio(SND_PLAYER_SHOT, kPlayOnce);
}

void GameLoop::updateSoundOptionAction()
{
    if (wasActionPressed(kActSoundOption, kActSoundOption))
        changeSoundOption();
}

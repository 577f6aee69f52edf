// The sound player: one voice per sound, the priority rule, and the cache of WAV files the voices play.
#include "audio/SoundBackend.h"
#include "audio/SoundIds.h"
#include "resources/ResourceManager.h"
#include "shell/GameLoop.h"
#include "shell/Platform.h"
#include "shell/Log.h"
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <memory>

// Larger wins; indexed by element.
const int GameLoop::audioPriorities[SND_COUNT] = {8, 8, 1, 8, 8, 8, 6, 6, 6, 9, 2, 3, 4, 5, 2, 5, 7, 6, 5, 5};

namespace {

// The game's folder under one of the desktop's places; under the cache, ~/.cache/Orbek/Vyrnox, it
// is Qt's CacheLocation for the game's names.
QString gameFolderIn(QStandardPaths::StandardLocation place)
{
    return QStandardPaths::writableLocation(place) + "/" + Platform::kOrganizationName + "/" + Platform::kApplicationName;
}

// Earlier versions kept the cache beside the settings, in ~/.config/Orbek/Vyrnox: its files go
// (with any temporary file a crash left), and the folder with them once it is empty.
void removeCacheInSettingsFolder()
{
    QDir old(gameFolderIn(QStandardPaths::GenericConfigLocation));
    if (!old.exists())
        return;
    for (const QString& name : old.entryList({"sound_temp_*.wav", "sound_temp_*.wav.*"}, QDir::Files))
        old.remove(name);
    QDir().rmdir(old.path());
}

// A cached file that holds exactly the element is left alone. Any other (missing, cut short by a
// crash or a full disk, or from other sounds) is replaced whole: QSaveFile writes a temporary
// file and renames it over the old one, so no reader ever sees half a file.
bool updateCacheFile(const QString& path, const QByteArray& bytes)
{
    QFile existing(path);
    if (existing.size() == bytes.size() && existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
        return true;
    existing.close();
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

// Phonon over GStreamer grows with every sound played and holds threads for every sound it paused
// (docs/QUIRKS.md); it stays at hand for comparison.
SoundBackend* createSoundBackend()
{
    return qgetenv("VYRNOX_SOUND_BACKEND") == "phonon" ? createPhononBackend() : createSoundEffectBackend();
}

void GameLoop::core_initSound()
{
    core_freeVoices();
    m_pSounds = new SoundVoice*[SND_COUNT];
    m_pCurrentSound = nullptr;
    m_curSound = -1;
    m_bSoundSilent = false;
    removeCacheInSettingsFolder();
    if (!m_pSoundBackend)
        m_pSoundBackend = createSoundBackend();
}

void GameLoop::core_uninitSound()
{
    core_freeVoices();
    delete m_pSoundBackend;
    m_pSoundBackend = nullptr;
}

void GameLoop::core_freeVoices()
{
    if (m_pSounds)
        for (int e = 0; e < SND_COUNT; ++e)
            delete m_pSounds[e];
    delete[] m_pSounds;
    m_pSounds = nullptr;
    m_pCurrentSound = nullptr;
}

int GameLoop::core_loadSound(int index)
{
    const int e = index & SND_ELEMENT_MASK;
    if (!m_pSounds || e >= SND_COUNT || m_bSoundSilent)
        return 1;
    if (!m_pSoundBackend || !m_pSoundBackend->available()) {
        core_silenceSound("no media back end");
        return 1;
    }
    int length = 0;
    std::unique_ptr<byte[]> element(m_pRM ? m_pRM->resManagerRead(e, &length) : nullptr);
    if (!element)
        return 1; // the reader has reported it; this sound stays unloaded
    const QString dir = gameFolderIn(QStandardPaths::GenericCacheLocation);
    const QString path = dir + QString::asprintf("/sound_temp_%d.wav", e);
    if (!QDir().mkpath(dir)
        || !updateCacheFile(path, QByteArray(reinterpret_cast<const char*>(element.get()), length))) {
        core_silenceSound(qPrintable("cannot write the sound cache file " + path));
        return 1;
    }
    m_pSounds[e] = m_pSoundBackend->createVoice(path);
    return 1;
}

bool GameLoop::core_isLoaded(int index) const
{
    const int e = index & SND_ELEMENT_MASK;
    return m_pSounds && e < SND_COUNT && m_pSounds[e];
}

bool GameLoop::core_isBusy() const
{
    if (!m_pCurrentSound)
        return false;
    // Both read as unsigned 32-bit: a total of -1 (not known yet) is the largest time there is.
    const uint32_t now = static_cast<uint32_t>(m_pCurrentSound->currentTime());
    const uint32_t total = static_cast<uint32_t>(m_pCurrentSound->totalTime());
    return now != 0 && now < total;
}

int GameLoop::core_playSound(int iSoundIndex, int iLoopCount)
{
    m_loop = iLoopCount;
    if (!m_bSoundOn || m_bSoundSilent)
        return 0;
    const int e = iSoundIndex & SND_ELEMENT_MASK;
    if (e >= SND_COUNT)
        return 0;
    if (core_isBusy() && m_curSound >= 0 && audioPriorities[m_curSound] >= audioPriorities[e])
        return 0;
    SoundVoice* voice = m_pSounds ? m_pSounds[e] : nullptr;
    if (m_pCurrentSound != voice) {
        if (m_pCurrentSound) {
            m_pCurrentSound->pause();
            m_pCurrentSound->rewind();
        }
        m_pCurrentSound = voice;
    }
    if (!m_pCurrentSound) {
        qCDebug(lcVyrnox, "(m_pCurrentSound == NULL)");
        return 0;
    }
    m_pCurrentSound->rewind();
    m_pCurrentSound->play();
    m_curSound = e;
    return 1;
}

void GameLoop::core_stopSound()
{
    if (!m_pCurrentSound)
        return;
    m_pCurrentSound->stop();
    m_pCurrentSound->rewind();
}

void GameLoop::core_silenceSound(const char* reason)
{
    if (!m_bSoundSilent)
        qCDebug(lcVyrnox, "sound: %s; the game runs silently", reason);
    m_bSoundSilent = true;
}

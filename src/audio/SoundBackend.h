// The sound player's view of the media framework: one voice per sound file, made by a back end.
#pragma once
#include <QString>
#include <cstdint>

// One sound file ready to play, as the player core drives it. Times are in milliseconds; a voice
// that has finished or never started reports the play position 0, and so does one the media
// framework has not reported under way since it was started.
class SoundVoice {
public:
    virtual ~SoundVoice() = default;
    // Starts the sound, or lets a playing one go on.
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    // Back to the start; a playing voice starts over.
    virtual void rewind() = 0;
    virtual int64_t currentTime() const = 0;
    virtual int64_t totalTime() const = 0;
};

// Makes the voices: the game's own (createSoundBackend) or the test's.
class SoundBackend {
public:
    virtual ~SoundBackend() = default;
    // False when nothing can be played at all (no media back end); asked before the first voice.
    virtual bool available() = 0;
    // A voice on the WAV file at path; null when none can be made.
    virtual SoundVoice* createVoice(const QString& path) = 0;
};

// The length of a RIFF WAVE file in milliseconds, from its format and data chunks; -1 for a file
// that is none.
int64_t waveDurationMs(const QString& path);

// Qt Multimedia's sound effects: each voice's sound is loaded once and replayed from memory.
SoundBackend* createSoundEffectBackend();
// Phonon's media objects (GStreamer on Debian).
SoundBackend* createPhononBackend();
// The game's back end: the sound effects, or Phonon when VYRNOX_SOUND_BACKEND is "phonon".
SoundBackend* createSoundBackend();

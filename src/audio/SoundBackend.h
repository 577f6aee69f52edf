// The sound player's view of the media framework: one voice per sound file, made by a back end.
#pragma once
#include <QString>
#include <cstdint>

// One sound file ready to play, as the player core drives it. Times are in milliseconds; a voice
// that has finished or never started reports the play position 0.
class SoundVoice {
public:
    virtual ~SoundVoice() = default;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void seek(int64_t ms) = 0;
    virtual int64_t currentTime() const = 0;
    virtual int64_t totalTime() const = 0;
};

// Makes the voices. The game plays through Phonon; tests put their own back end in its place.
class SoundBackend {
public:
    virtual ~SoundBackend() = default;
    // False when nothing can be played at all (no media back end); asked before the first voice.
    virtual bool available() = 0;
    // A voice on the WAV file at path; null when none can be made.
    virtual SoundVoice* createVoice(const QString& path) = 0;
};

// The Phonon back end (GStreamer on Debian).
SoundBackend* createPhononBackend();

// A sound back end for tests: voices whose play position the test sets, and a record of what was asked.
#pragma once
#include "audio/SoundBackend.h"
#include <QStringList>
#include <vector>

struct FakeVoice : SoundVoice {
    void play() override
    {
        ++plays;
        playing = true;
    }
    void pause() override { playing = false; }
    void stop() override
    {
        ++stops;
        playing = false;
    }
    void rewind() override { position = 0; }
    int64_t currentTime() const override { return position; }
    int64_t totalTime() const override { return total; }

    // The media framework moves on: a playing voice is somewhere in the middle, a finished one at 0.
    void advanceToMiddle() { position = playing ? total / 2 : position; }
    void finish()
    {
        playing = false;
        position = 0;
    }

    bool playing = false;
    int plays = 0;
    int stops = 0;
    int64_t position = 0;
    int64_t total = 500;
};

// Owned by the game object once installed; the voices stay readable until destroyAudio.
struct FakeBackend : SoundBackend {
    bool available() override
    {
        ++availableAsked;
        return hasBackend;
    }
    SoundVoice* createVoice(const QString& path) override
    {
        paths << path;
        voices.push_back(new FakeVoice());
        return voices.back();
    }

    bool hasBackend = true;
    int availableAsked = 0;
    QStringList paths;
    std::vector<FakeVoice*> voices;
};

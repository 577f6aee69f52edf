// A replay's digest: a 64-bit hash of the running game each frame and of the logical screen, kept per run of frames.
#pragma once
#include <QFile>
#include <QString>
#include <cstdint>

class GameLoop;

// The hash of everything the game keeps between frames: the phase, the menu shown and its position,
// the game record, the object table, the enemy bullets, the score pop-ups and the settings record.
uint64_t gameStateHash(const GameLoop& game);
// The hash of the logical screen's pixels as the frame painted them.
uint64_t screenHash(const GameLoop& game);

// Writes one line `FRAME HASH` for each run of frames: FRAME is the run's last frame, and HASH covers
// the state hash of every frame of the run and the screen hash of every 16th frame and of the run's
// last. A run of 32 frames keeps a long replay's digest small; a run of 1 names each frame, for
// finding where two replays part.
class DigestWriter {
public:
    static constexpr int kDefaultRunFrames = 32;
    static constexpr int kScreenEvery = 16;

    bool open(const QString& path, int runFrames);
    bool isOpen() const { return file.isOpen(); }
    void frameRan(int frame, const GameLoop& game);
    // Writes the last run, however short, and closes the file; false when a write failed.
    bool finish(const GameLoop& game);

private:
    void writeRun();

    QFile file;
    int runFrames = kDefaultRunFrames;
    int framesInRun = 0;
    int lastFrame = 0;
    uint64_t runHash = 0;
    bool lastScreenHashed = false;
    bool writeFailed = false;
};

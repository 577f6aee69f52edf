// The sound player on the real media frameworks, playing into a sound server of the test's own; skipped where a back end does not load.
#include "AppFixture.h"
#include "SoundFixture.h"
#include "SoundServer.h"
#include "audio/SoundIds.h"
#include "resources/ResourceManager.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <cstddef>
#include <memory>

namespace {

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator interface, whose header GCC does not ship.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
// The sanitizer keeps freed blocks in quarantine, so the resident size grows by design; what the
// process still holds is its heap in use.
long memoryKb() { return long(__sanitizer_get_current_allocated_bytes() / 1024); }
#else
long memoryKb() { return processStatus("self", "VmRSS"); }
#endif

struct BackendCase {
    const char* name;
    SoundBackend* (*make)();
    bool reportsFailures; // whether the framework tells the voice that its file cannot play
};

// gtest names the case by its back end.
void PrintTo(const BackendCase& c, std::ostream* os) { *os << c.name; }

const BackendCase kBackends[] = {
    {"SoundEffects", createSoundEffectBackend, true},
    {"Phonon", createPhononBackend, false}, // over GStreamer: a file it cannot play stays loading
};

// Every test of the process plays into one server, started by the first that needs it and ended
// after the last: Qt's sound effects keep their first connection for the life of the process.
class SoundServerEnvironment : public ::testing::Environment {
public:
    // Null when no server could start.
    static PrivateSoundServer* server()
    {
        if (!tried_ && PrivateSoundServer::toolsInstalled()) {
            server_ = new PrivateSoundServer();
            if (server_->start()) {
                qputenv("PULSE_SERVER", server_->address().toLocal8Bit());
            } else {
                delete server_;
                server_ = nullptr;
            }
        }
        tried_ = true;
        return server_;
    }
    void TearDown() override
    {
        delete server_;
        server_ = nullptr;
    }

private:
    static inline PrivateSoundServer* server_ = nullptr;
    static inline bool tried_ = false;
};

const ::testing::Environment* const kSoundServer = ::testing::AddGlobalTestEnvironment(new SoundServerEnvironment());

class RealSoundFixture : public AppFixture {
protected:
    // The game's sound player on the back end `make` gives, with the game's sounds loaded.
    void startPlayer(SoundBackend* (*make)())
    {
        server = SoundServerEnvironment::server();
        if (!server)
            GTEST_SKIP() << "no sound server of the test's own could start (pulseaudio, pactl and parec)";
        delete app->m_pSoundBackend;
        sound = nullptr;
        app->m_pSoundBackend = make();
        app->initAudio();
        if (!app->m_pSoundBackend->available())
            GTEST_SKIP() << "the back end does not load here";
        app->loadGameSounds();
        ASSERT_TRUE(app->isAudioLoaded(SND_PLAYER_DESTROYED));
    }
    // Lets the media framework run until done() holds; false after limitMs.
    static bool runUntil(const std::function<bool()>& done, int limitMs = 5000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > limitMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }
    bool busy() { return app->core_isBusy(); }
    SoundVoice* current() { return app->m_pCurrentSound; }

    PrivateSoundServer* server = nullptr;
};

class RealSoundTest : public RealSoundFixture, public ::testing::WithParamInterface<BackendCase> {
protected:
    void SetUp() override
    {
        RealSoundFixture::SetUp();
        startPlayer(GetParam().make);
    }
};

TEST_P(RealSoundTest, PrioritiesHoldOnTheRealPlayers)
{
    app->playAudio(SND_PLAYER_DESTROYED, GameLoop::kPlayOnce);
    ASSERT_EQ(app->iSoundId_, SND_PLAYER_DESTROYED);
    ASSERT_TRUE(runUntil([&] { return busy(); })) << "the explosion never got under way";
    app->playAudio(SND_PLAYER_SHOT, GameLoop::kPlayOnce);
    EXPECT_EQ(app->iSoundId_, SND_PLAYER_DESTROYED) << "the shot is refused under the explosion";
    ASSERT_TRUE(runUntil([&] { return !busy(); })) << "the explosion ends";
    app->playAudio(SND_PLAYER_SHOT, GameLoop::kPlayOnce);
    EXPECT_EQ(app->iSoundId_, SND_PLAYER_SHOT) << "once it has finished, the shot plays";

    ASSERT_TRUE(runUntil([&] { return !busy(); }));
    app->playAudio(SND_DIVE, GameLoop::kPlayOnce);
    ASSERT_TRUE(runUntil([&] { return busy(); }));
    app->playAudio(SND_PLAYER_DESTROYED, GameLoop::kPlayOnce);
    EXPECT_EQ(app->iSoundId_, SND_PLAYER_DESTROYED) << "the explosion cuts the dive";
    EXPECT_EQ(current(), app->m_pSounds[SND_PLAYER_DESTROYED & SND_ELEMENT_MASK]);
    app->stopAudio(SND_PLAYER_DESTROYED);
    EXPECT_TRUE(runUntil([&] { return !busy(); }));
}

TEST_P(RealSoundTest, TheSameSoundIsRefusedWhilePlayingAndRestartsOnceFinished)
{
    app->playAudio(SND_BEAM, GameLoop::kPlayOnce);
    ASSERT_TRUE(runUntil([&] { return current()->currentTime() > 300; })) << "the beam never got under way";
    app->playAudio(SND_BEAM, GameLoop::kPlayOnce);
    runUntil([] { return false; }, 100);
    EXPECT_GT(current()->currentTime(), 300) << "not rewound: the request was refused";
    app->stopAudio();
    ASSERT_TRUE(runUntil([&] { return !busy(); }));
    app->playAudio(SND_BEAM, GameLoop::kPlayOnce);
    EXPECT_EQ(app->iSoundId_, SND_BEAM);
    EXPECT_TRUE(runUntil([&] { return busy(); }));
}

// A voice tells its sound's length once the framework has loaded it: the element's samples, 8,000
// a second after the 44-byte header of the compiler's WAV files.
TEST_P(RealSoundTest, EachVoiceKnowsItsLength)
{
    constexpr int kWaveHeader = 44, kSamplesPerMs = 8, kRoundingMs = 50;
    app->m_pRM->resManagerInit("snd", SND_COUNT, aryPACKAGE_SOUNDS);
    int bytes = 0;
    delete[] app->m_pRM->resManagerRead(SND_GAME_START & SND_ELEMENT_MASK, &bytes);
    app->m_pRM->resManagerClose();
    app->playAudio(SND_GAME_START, GameLoop::kPlayOnce);
    ASSERT_TRUE(runUntil([&] { return current()->totalTime() > 0; }));
    EXPECT_NEAR(static_cast<double>(current()->totalTime()), (bytes - kWaveHeader) / kSamplesPerMs, kRoundingMs);
    app->stopAudio();
}

// A file the back end cannot play: the voice stays at its start and the player never waits on it.
// A back end that hears of the failure says so in one debug line, however often it is asked.
TEST_P(RealSoundTest, AVoiceThatCannotPlayStaysQuietAndSaysSoAtMostOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("broken.wav");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("RIFF, but not a wave at all");
    f.close();
    SoundVoice*& voice = app->m_pSounds[SND_BEAM & SND_ELEMENT_MASK];
    delete voice;
    voice = app->m_pSoundBackend->createVoice(path);
    ASSERT_TRUE(voice);
    DebugLines lines("cannot play");
    // The framework finds the file bad in its own time: the requests go on until ten have followed
    // the first line, or fifty without one.
    constexpr int kAfterTheLine = 10, kWithoutALine = 50;
    int lineAt = -1;
    for (int i = 0; lineAt < 0 ? i < kWithoutALine : i < lineAt + kAfterTheLine; ++i) {
        app->playAudio(SND_BEAM, 1);
        runUntil([] { return false; }, 100);
        EXPECT_EQ(voice->currentTime(), 0) << "request " << i;
        EXPECT_FALSE(busy()) << "request " << i;
        if (lineAt < 0 && lines.count() > 0)
            lineAt = i;
    }
    EXPECT_EQ(lines.count(), GetParam().reportsFailures ? 1 : 0) << qPrintable(lines.all());
}

INSTANTIATE_TEST_SUITE_P(Backends, RealSoundTest, ::testing::ValuesIn(kBackends),
                         [](const ::testing::TestParamInfo<BackendCase>& info) { return info.param.name; });

// The game's own back end in the game's player, as a long session uses it. (Phonon over GStreamer
// fails both: sounds come late or not at all, and every sound played holds on to memory.)
class SoundSessionTest : public RealSoundFixture {
protected:
    void SetUp() override
    {
        RealSoundFixture::SetUp();
        startPlayer(createSoundBackend);
    }
};

// A player's usual run of sounds, each started once the sink is quiet again: a shot, then its
// kill, the next shot, a dive ... Every one is heard. Between the rounds a chain of sounds cuts one
// another off as soon as each is under way, as kills cut shots; the next round is heard all the same.
TEST_F(SoundSessionTest, EverySoundStartedIsHeard)
{
    constexpr int kRounds = 5, kHeardLimitMs = 3000, kQuietMs = 200;
    const int sequence[] = {SND_PLAYER_SHOT, SND_COMMON_DESTROYED, SND_PLAYER_SHOT, SND_KIND2_DESTROYED,
                            SND_PLAYER_SHOT, SND_DIVE, SND_PLAYER_SHOT, SND_BADGE};
    // Each of higher priority than the one before.
    const int cutting[] = {SND_PLAYER_SHOT, SND_KIND2_DESTROYED, SND_COMMON_DESTROYED, SND_BOSS_HIT,
                           SND_BOSS_DESTROYED, SND_EXTRA_SHIP, SND_BADGE, SND_GAME_START, SND_PLAYER_DESTROYED};
    QTemporaryDir dir;
    SinkRecording recording;
    ASSERT_TRUE(recording.start(*server, dir.filePath("sink.raw")));
    const auto quiet = [&] {
        const int64_t now = recording.collect();
        return now > SinkRecording::samplesIn(kQuietMs)
               && recording.stretches(now - SinkRecording::samplesIn(kQuietMs), now).empty();
    };
    for (int round = 0; round < kRounds; ++round) {
        for (int id : sequence) {
            ASSERT_TRUE(runUntil(quiet));
            const int64_t asked = recording.collect();
            app->playAudio(id, GameLoop::kPlayOnce);
            ASSERT_EQ(app->iSoundId_, id);
            EXPECT_TRUE(runUntil([&] { return !recording.stretches(asked, recording.collect()).empty(); }, kHeardLimitMs))
                << "sound " << std::hex << id << " of round " << std::dec << round << " was not heard";
        }
        ASSERT_TRUE(runUntil([&] { return !busy(); }));
        for (int id : cutting) {
            app->playAudio(id, GameLoop::kPlayOnce);
            ASSERT_EQ(app->iSoundId_, id);
            ASSERT_TRUE(runUntil([&] { return busy(); }));
        }
        app->stopAudio();
    }
}


// Every sound started again and again, each one cut by the next once it is under way.
// Each sound is loaded once and replayed from memory. Phonon over GStreamer grows by 37 to 80 kB
// with every sound played and keeps five threads for every voice it paused, however it is called,
// which is why it is not the default.
TEST_F(SoundSessionTest, EverySoundPlayedTwoHundredTimesKeepsThreadsAndMemoryBounded)
{
    constexpr int kRounds = 200, kSettleRounds = 10, kUnderWayMs = 2;
    constexpr long kThreadMargin = 2, kMemoryMarginKb = 2048;
    long settledThreads = 0, settledKb = 0, mostThreads = 0;
    for (int round = 0; round < kRounds; ++round) {
        for (int id = SND_FIRST; id < SND_FIRST + SND_COUNT; ++id) {
            app->stopAudio();
            app->playAudio(id, GameLoop::kPlayOnce);
            ASSERT_EQ(app->iSoundId_, id) << "round " << round;
            ASSERT_TRUE(runUntil([&] { return current()->currentTime() >= kUnderWayMs; }))
                << "sound " << std::hex << id << " never got under way in round " << std::dec << round;
            mostThreads = std::max(mostThreads, processStatus("self", "Threads"));
        }
        if (round == kSettleRounds - 1) {
            settledThreads = mostThreads;
            settledKb = memoryKb();
        }
    }
    app->stopAudio();
    const long endKb = memoryKb();
    std::printf("threads %ld after %d rounds, at most %ld; memory %ld kB after %d rounds, %ld kB after %d\n",
                settledThreads, kSettleRounds, mostThreads, settledKb, kSettleRounds, endKb, kRounds);
    EXPECT_LE(mostThreads, settledThreads + kThreadMargin);
    EXPECT_LE(endKb, settledKb + kMemoryMarginKb);
}

} // namespace

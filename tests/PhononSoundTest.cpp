// The sound player on the real media framework, where a Phonon back end loads; skipped cleanly where none does.
#include "AppFixture.h"
#include "SoundFixture.h"
#include "audio/SoundIds.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace {

// Runs the game's sound player on a Phonon back end put in place of the inherited one. Playback
// starts and ends asynchronously, so tests make a request, let events run through runUntil, and
// then look at busy() or the current sound. Where no back end loads, or nothing becomes audible,
// they skip.
class PhononSoundTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        delete app->m_pSoundBackend;
        sound = nullptr;
        // Must be in place before initAudio, so that the player is initialised on this back end.
        app->m_pSoundBackend = createPhononBackend();
        app->initAudio();
        // Skipping in SetUp also keeps the test body from running.
        if (!app->m_pSoundBackend->available())
            GTEST_SKIP() << "no Phonon back end loads here";
        app->loadGameSounds();
        ASSERT_TRUE(app->isAudioLoaded(SND_PLAYER_DESTROYED));
    }
    // Lets the media framework run until done() holds; false after limitMs.
    bool runUntil(const std::function<bool()>& done, int limitMs = 5000)
    {
        QElapsedTimer clock;
        clock.start();
        // The condition is tested first, so one that already holds returns without processing any
        // events.
        while (!done()) {
            if (clock.elapsed() > limitMs)
                return false;
            // Phonon's state changes arrive through the event loop; merely sleeping would leave
            // them undelivered.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }
    bool busy() { return app->core_isBusy(); }
};

TEST_F(PhononSoundTest, PrioritiesHoldOnTheRealPlayers)
{
    app->playAudio(SND_PLAYER_DESTROYED, 1);
    // The accepted sound is recorded at once, while busy() turns true only later, so the two are
    // checked separately.
    ASSERT_EQ(app->iSoundId_, SND_PLAYER_DESTROYED);
    if (!runUntil([&] { return busy(); }))
        GTEST_SKIP() << "the back end loads but plays nothing here";
    // A refused request leaves iSoundId_ unchanged, which is how the refusal is seen.
    app->playAudio(SND_PLAYER_SHOT, 1);
    EXPECT_EQ(app->iSoundId_, SND_PLAYER_DESTROYED) << "the shot is refused under the explosion";
    ASSERT_TRUE(runUntil([&] { return !busy(); })) << "the explosion ends";
    app->playAudio(SND_PLAYER_SHOT, 1);
    EXPECT_EQ(app->iSoundId_, SND_PLAYER_SHOT) << "once it has finished, the shot plays";

    ASSERT_TRUE(runUntil([&] { return !busy(); }));
    // Now the reverse order: the weaker sound is already playing when the stronger one is asked
    // for.
    app->playAudio(SND_DIVE, 1);
    ASSERT_TRUE(runUntil([&] { return busy(); }));
    app->playAudio(SND_PLAYER_DESTROYED, 1);
    EXPECT_EQ(app->iSoundId_, SND_PLAYER_DESTROYED) << "the explosion cuts the dive";
    // The mask turns the sound id into its index in m_pSounds.
    EXPECT_EQ(app->m_pCurrentSound, app->m_pSounds[SND_PLAYER_DESTROYED & SND_ELEMENT_MASK]);
    app->stopAudio(SND_PLAYER_DESTROYED);
    EXPECT_TRUE(runUntil([&] { return !busy(); }));
}

TEST_F(PhononSoundTest, TheSameSoundIsRefusedWhilePlayingAndRestartsOnceFinished)
{
    app->playAudio(SND_BEAM, 1);
    // Past 300 ms a restart can be told from a refusal: a rewound sound would stand near 100 ms
    // after the short wait below.
    if (!runUntil([&] { return app->m_pCurrentSound->currentTime() > 300; }))
        GTEST_SKIP() << "the back end loads but plays nothing here";
    app->playAudio(SND_BEAM, 1);
    // The condition never holds, so this simply runs events for about 100 ms; the false result is
    // expected.
    runUntil([] { return false; }, 100);
    EXPECT_GT(app->m_pCurrentSound->currentTime(), 300) << "not rewound: the request was refused";
    app->stopAudio();
    // Stopping takes effect later, and a request made while still busy would be refused.
    ASSERT_TRUE(runUntil([&] { return !busy(); }));
    app->playAudio(SND_BEAM, 1);
    EXPECT_EQ(app->iSoundId_, SND_BEAM);
    EXPECT_TRUE(runUntil([&] { return busy(); }));
}

// A file the back end cannot play: the voice stays at its start, never busy, and nothing waits. A
// back end that reports the failure (GStreamer here does not) is heard of once, not per request.
TEST(PhononBackendTest, AVoiceThatCannotPlayStaysQuietAndSaysSoAtMostOnce)
{
    std::unique_ptr<SoundBackend> backend(createPhononBackend());
    if (!backend->available())
        GTEST_SKIP() << "no Phonon back end loads here";
    QTemporaryDir dir;
    const QString path = dir.filePath("broken.wav");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("RIFF, but not a wave at all");
    // Closing writes the buffered bytes out before the voice opens the file.
    f.close();
    // Creation succeeds even for a broken file. The voice is declared after the back end and the
    // folder, so it is destroyed before them.
    std::unique_ptr<SoundVoice> voice(backend->createVoice(path));
    ASSERT_TRUE(voice);
    DebugLines lines("cannot play");
    // Each request gets 100 ms of events, so that a late failure report can arrive before the next
    // one.
    for (int i = 0; i < 10; ++i) {
        voice->seek(0);
        voice->play();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 100)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_LE(lines.count(), 1) << qPrintable(lines.all());
    EXPECT_EQ(voice->currentTime(), 0);
}

} // namespace

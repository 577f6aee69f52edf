// Sounds against the events they are made for, each event measured by running the game on crafted state: every sound lasts its event.
#include "PlayFixture.h"
#include "audio/SoundBackend.h"
#include "audio/SoundIds.h"
#include <algorithm>

namespace {

constexpr int kFrameMs = 62;
// A sound made to fill a pause may end this much before it.
constexpr int kFillSlackMs = 300;
// A tune that lands on a step of the result may ring on this long after it.
constexpr int kLandingRingMs = 1000;
// A boss this far right of the ship beams past it.
constexpr int kOutOfTheBeam = 100;

class SoundEventTest : public PlayFixture {
protected:
    // The length of a sound's file, as the game cached it.
    int64_t lengthMs(int id) const
    {
        const QString name = QString("/sound_temp_%1.wav").arg(id & SND_ELEMENT_MASK);
        for (const QString& path : sound->paths)
            if (path.endsWith(name))
                return waveDurationMs(path);
        return -1;
    }
    FakeVoice* voice(int id) { return static_cast<FakeVoice*>(app->m_pSounds[id & SND_ELEMENT_MASK]); }
    // Steps until sound id starts, then until `over` holds; the frames from its start, or -1.
    int framesFromSoundUntil(int id, const std::function<bool()>& over, int limit = 2000)
    {
        const int plays = voice(id)->plays;
        if (stepUntil([&] { return voice(id)->plays > plays; }, limit) < 0)
            return -1;
        return over() ? 0 : stepUntil(over, limit);
    }
    // A boss alone with the ship on stage `level`, opening its beam dx pixels right of the ship
    // and dy lower than a beam's height above it.
    void beamOnStage(int level, int dx, int dy = 0)
    {
        craftFormation(level);
        keepOnly({1});
        app->isPlayerCaptured = false;
        bossOpeningItsBeam(dg(DG_PLAYER_X) + dx, dg(DG_PLAYER_Y) - app->beamHeight() + dy);
    }
};

// The first stage waits for the start tune: the tune fills the pause.
TEST_F(SoundEventTest, TheStartTuneFillsTheOpeningPause)
{
    ASSERT_EQ(voice(SND_GAME_START)->plays, 1) << "the game started with its tune";
    const int frames = 1 + stepUntil([&] { return dg(DG_STATE) != GS_PAUSE; }, 1000);
    EXPECT_LE(lengthMs(SND_GAME_START), frames * kFrameMs);
    EXPECT_GE(lengthMs(SND_GAME_START), frames * kFrameMs - kFillSlackMs);
}

TEST_F(SoundEventTest, TheChallengeTuneFillsThePauseBeforeTheBadges)
{
    ASSERT_NO_FATAL_FAILURE(startGame(3, 3, true));
    const int frames = framesFromSoundUntil(SND_CHALLENGE_START, [&] { return dg(DG_STATE) == GS_BADGES; });
    ASSERT_GT(frames, 0);
    EXPECT_LE(lengthMs(SND_CHALLENGE_START), frames * kFrameMs) << "the first badge's tick is not cut";
    EXPECT_GE(lengthMs(SND_CHALLENGE_START), frames * kFrameMs - kFillSlackMs);
}

// The result tunes run until the bonus is counted into the score, and land on it.
TEST_F(SoundEventTest, TheResultTunesLastUntilTheBonusIsCounted)
{
    struct Case {
        int hits, id;
    } cases[] = {{40, SND_CHALLENGE_PERFECT}, {25, SND_CHALLENGE_RESULT}};
    for (const Case& c : cases) {
        craftFormation(3);
        dg(DG_STATE) = GS_CHALLENGE_RESULT;
        dg(DG_RESULT_STEP) = -1;
        dg(DG_BONUS_HITS) = c.hits;
        const int score = dg(DG_SCORE);
        const int frames = framesFromSoundUntil(c.id, [&] { return dg(DG_SCORE) != score; });
        ASSERT_GT(frames, 0) << c.hits;
        EXPECT_GE(lengthMs(c.id), frames * kFrameMs) << c.hits << " hits";
        EXPECT_LE(lengthMs(c.id), frames * kFrameMs + kLandingRingMs) << c.hits << " hits";
    }
}

// On every stage row the hum lasts until the beam has closed.
TEST_F(SoundEventTest, TheBeamHumLastsTheLongestBeam)
{
    int longest = 0, longestLevel = 0;
    for (int level = 1; level <= 31; ++level) {
        beamOnStage(level, kOutOfTheBeam);
        bool opened = false;
        const int frames = framesFromSoundUntil(SND_BEAM, [&] {
            opened = opened || dg(DG_BEAM_SLOT) == 1;
            return opened && dg(DG_BEAM_SLOT) == -1;
        });
        ASSERT_GT(frames, 0) << "stage " << level;
        if (frames > longest) {
            longest = frames;
            longestLevel = level;
        }
    }
    EXPECT_GE(lengthMs(SND_BEAM), longest * kFrameMs) << "the beam of stage " << longestLevel << " lasts " << longest
                                                      << " frames";
}

// Pulled up, the ship turns until it is upright under the boss: how long depends on how far it
// rises, so the boss beams from a little higher or lower each time.
TEST_F(SoundEventTest, TheCaughtShipsWarbleLastsUntilTheBeamHasClosed)
{
    constexpr int kHeightsEitherWay = 12;
    int longest = 0;
    for (int dy = -kHeightsEitherWay; dy <= kHeightsEitherWay; ++dy) {
        beamOnStage(2, 0, dy);
        const int frames = framesFromSoundUntil(SND_SHIP_CAUGHT, [&] { return dg(DG_BEAM_SLOT) == -1; });
        ASSERT_GT(frames, 0) << "boss " << dy << " pixels lower";
        longest = std::max(longest, frames);
    }
    EXPECT_GE(lengthMs(SND_SHIP_CAUGHT), longest * kFrameMs) << longest << " frames";
}

// The longest docking: the attackers never come home, so the freed ship waits out its time, then
// both ships line up from opposite edges and the freed one comes down from the top.
TEST_F(SoundEventTest, TheRescueTuneLastsTheLongestDocking)
{
    craftFormation(2);
    keepOnly({1});
    bossHoldingTheCapturedShipUnderFire(0, 0);
    dg(DG_PLAYER_X) = app->m_nScreenWidth - sh();
    const int frames = framesFromSoundUntil(SND_SHIP_RELEASED, [&] {
        dg(DG_DIVERS) = 1;
        return dg(DG_ATTACK_HOLD) == 0;
    });
    ASSERT_GT(frames, 0);
    EXPECT_GE(lengthMs(SND_SHIP_RELEASED), frames * kFrameMs) << frames << " frames";
}

// Each badge's tick is over before the next badge comes three frames later.
TEST_F(SoundEventTest, TheBadgeTickIsOverBeforeTheNextBadge)
{
    ASSERT_NO_FATAL_FAILURE(startGame(4, 0, true));
    const int plays = voice(SND_BADGE)->plays;
    int first = stepUntil([&] { return voice(SND_BADGE)->plays > plays; }, 1000);
    ASSERT_GT(first, 0);
    const int gap = stepUntil([&] { return voice(SND_BADGE)->plays > plays + 1; }, 100);
    ASSERT_GT(gap, 0);
    EXPECT_LT(lengthMs(SND_BADGE), gap * kFrameMs);
}

} // namespace

// Whole games played by the bot through the touch controls: the same seed gives the same game, and a game ends.
#include "PlayFixture.h"
#include <cstdio>
#include <sstream>
#include <string>

namespace {

class ReplayTest : public PlayFixture {
protected:
    // A fresh application and game, with the generator back at its start: nothing is left over
    // from an earlier game.
    void newGame(int players = 1)
    {
        TearDown();
        GameFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(startGame(1, 1, true, players));
    }
    // What the game shows and counts after a frame: enough to tell two games apart frame by frame.
    std::string traceLine(int frame)
    {
        std::ostringstream line;
        line << frame << '\t' << dg(DG_STATE) << '\t' << dg(DG_PLAYER_STATE) << '\t' << dg(DG_LEVEL) << '\t'
             << dg(DG_SCORE) << '\t' << dg(DG_LIVES) << '\t' << dg(DG_PLAYER_X) << '\t' << dg(DG_DIVERS) << '\t'
             << dg(DG_SHOTS_FIRED) << '\t' << dg(DG_HITS);
        uint32_t hash = 2166136261u;
        auto mix = [&](int v) { hash = (hash ^ static_cast<uint32_t>(v)) * 16777619u; };
        for (int slot = 0; app->object_game && slot < OBJECT_SLOTS; ++slot) {
            mix(obj(slot)[OBJ_STATE]);
            mix(obj(slot)[OBJ_X]);
            mix(obj(slot)[OBJ_Y]);
        }
        for (int i = 0; i < BULLET_ROWS; ++i) {
            if (app->object_bullet[i][BUL_Y] < 0)
                continue;
            mix(app->object_bullet[i][BUL_X]);
            mix(app->object_bullet[i][BUL_Y]);
        }
        line << '\t' << hash;
        return line.str();
    }
    std::vector<std::string> play(uint32_t seed, int frames)
    {
        newGame();
        Bot bot(seed);
        std::vector<std::string> trace;
        for (int frame = 1; frame <= frames; ++frame) {
            botFrame(bot);
            trace.push_back(traceLine(frame));
        }
        return trace;
    }

    struct GameEnd {
        bool over = false;
        int frames = 0, resultFrames = 0, stage = 0, score = 0, turns = 0;
    };
    // Plays one game to its end: the request for the title splash after the results.
    GameEnd playToTheEnd(uint32_t seed, int limit, int players = 1)
    {
        newGame(players);
        Bot bot(seed);
        GameEnd end;
        bool gameOverPause = false;
        for (end.frames = 1; end.frames <= limit; ++end.frames) {
            const int player = app->currentPlayer;
            botFrame(bot);
            end.turns += app->currentPlayer != player;
            end.stage = max(end.stage, dg(DG_LEVEL));
            gameOverPause = gameOverPause || dg(DG_STATE) == GS_GAME_OVER_PAUSE;
            if (app->m_iPhaseToSet == PHASE_SPLASH) {
                end.over = gameOverPause && dg(DG_LIVES) < 0;
                break;
            }
            end.resultFrames += dg(DG_STATE) == GS_RESULTS;
        }
        end.score = dg(DG_SCORE);
        return end;
    }
};

} // namespace

TEST_F(ReplayTest, TheSameSeedAndInputGiveTheSameGameFrameForFrame)
{
    const std::vector<std::string> first = play(1, 4000);
    const std::vector<std::string> second = play(1, 4000);
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i)
        ASSERT_EQ(first[i], second[i]) << "frame " << i + 1;
    // The bot's seed does change the game: the trace depends on the input.
    const std::vector<std::string> other = play(2, 4000);
    EXPECT_NE(first, other);
}

TEST_F(ReplayTest, AWholeGamePlaysToGameOverThenTheResultsAndTheTitle)
{
    for (const uint32_t seed : {1u, 2u, 3u}) {
        const GameEnd end = playToTheEnd(seed, 200000);
        ASSERT_TRUE(end.over) << "seed " << seed << " still playing after " << end.frames << " frames";
        // The results screen shows for 146 frames; the frame after, the title splash is asked for.
        std::ostringstream last;
        last << "game over; results " << end.resultFrames << " frames; phase " << app->m_iPhaseToSet;
        EXPECT_EQ(last.str(), "game over; results 146 frames; phase 40") << "seed " << seed;
        std::printf("[ bot seed %u ] stage %d, score %d, %d frames\n", seed, end.stage, end.score, end.frames);
    }
}

TEST_F(ReplayTest, TwoPlayersTakeTurnsUntilBothGamesAreOver)
{
    for (const uint32_t seed : {1u, 4u}) {
        const GameEnd end = playToTheEnd(seed, 400000, 2);
        ASSERT_TRUE(end.over) << "seed " << seed << " still playing after " << end.frames << " frames";
        EXPECT_LT(app->data_game_Player1[DG_LIVES], 0);
        EXPECT_LT(app->data_game_Player2[DG_LIVES], 0);
        // Player 2's game, which starts with two spare ships, could only end by being played.
        EXPECT_GE(end.turns, 1) << "seed " << seed;
        std::printf("[ bot seed %u, two players ] %d turns, scores %d and %d, %d frames\n", seed, end.turns,
                    app->data_game_Player1[DG_SCORE], app->data_game_Player2[DG_SCORE], end.frames);
    }
}

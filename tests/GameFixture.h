// A game started through the new-game sequence on the shipped tables and sprites, stepped frame by frame.
#pragma once
#include "AppFixture.h"
#include "game/GameData.h"
#include "game/GameRecord.h"
#include "game/ObjectStates.h"
#include "shell/MathUtils.h"
#include <functional>

class GameFixture : public AppFixture {
protected:
    // Runs the start-up loading steps once (audio, sprites), then starts a game as the menu does.
    void startGame(int firstStage = 1, int difficulty = 0, bool sound = true, int players = 1)
    {
        lRandNext = 0;
        if (!app->m_SpritesList) {
            app->initLoading(PHASE_LOADING, 10);
            while (!app->updateInitApp()) {
            }
        }
        app->changeSoundOption(sound ? 1 : 0);
        app->gameDifficulty = difficulty;
        app->gamePlayers = players;
        app->gameSelectLevel = firstStage - 1;
        app->startGameFromMenu();
        app->applyCurrentPhase();
        ASSERT_EQ(app->getCurrentPhase(), PHASE_GAME);
        ASSERT_EQ(dg(DG_STATE), GS_NEXT_STAGE);
    }

    // One game tick.
    void step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
            app->UpdateLevelAndObjects();
    }

    // Steps until done() holds after a tick; the number of ticks, or -1 after `limit` ticks.
    int stepUntil(const std::function<bool()>& done, int limit)
    {
        for (int i = 1; i <= limit; ++i) {
            step();
            if (done())
                return i;
        }
        return -1;
    }

    // Starts a game and steps until the player's ship is under control on the first stage.
    void startUnderControl(int firstStage = 1)
    {
        ASSERT_NO_FATAL_FAILURE(startGame(firstStage));
        ASSERT_GT(stepUntil([&] { return dg(DG_PLAYER_STATE) == PS_CONTROL; }, 400), 0);
    }

    // Nothing else moves: every object inactive and the game state held in a long pause.
    void quietField()
    {
        for (int slot = 0; slot < OBJECT_SLOTS; ++slot) {
            obj(slot)[OBJ_STATE] = ST_INACTIVE;
            obj(slot)[OBJ_FRAME] = -1;
        }
        dg(DG_STATE) = GS_PAUSE;
        dg(DG_STATE_TIMER) = 100000;
        dg(DG_NEXT_STATE) = GS_PAUSE;
        dg(DG_DIVERS) = 0;
    }

    // A quiet field without stars or a message, so that every lit pixel of the playfield comes from
    // what a test puts there.
    void darkField()
    {
        quietField();
        for (auto& star : app->data_star)
            star[0] = star[1] = star[2] = 0;
        dg(DG_BANNER_TIMER) = -1;
    }

    int& dg(int index) { return app->data_game[index]; }
    int* obj(int slot) { return app->object_game[slot]; }
    int shipFrame() { return app->firstFrameOfKind(KIND_SHIP); }
    int sh() { return app->spriteHeight; }
    int W() { return app->m_nScreenWidth; }
    int H() { return app->m_nScreenHeight; }
};

// The end of a game from crafted records: whatever is still on its way when the last ship is lost,
// the game-over pause runs its 55 frames and the results their 146, and the game ends.
#include "PlayFixture.h"
#include <functional>

namespace {

class GameOverTest : public PlayFixture {
protected:
    // The player's last ship lost, its pause over: the game over comes in the next frame.
    void lastShipLost()
    {
        dg(DG_LIVES) = 0;
        app->data_game_Player1[DG_LIVES] = 0;
        dg(DG_PLAYER_STATE) = PS_SHIP_LOST;
        dg(DG_PLAYER_TIMER) = 0;
        dg(DG_PLAYER_FRAME) = -1;
        dg(DG_SCORE) = 12340;
        dg(DG_HIGH_SCORE) = 5000;
        app->gameHighscoreNormal = 5000;
    }

    // The last row pair launched and flying home: the pause after its launch, with `left` of the
    // pair still to arrive.
    void pairStillArriving(int left)
    {
        dg(DG_STATE) = GS_PAUSE;
        dg(DG_STATE_TIMER) = 145;
        dg(DG_NEXT_STATE) = GS_PLAY;
        dg(DG_END_DELAY) = 2;
        dg(DG_GROUP_LEFT) = left;
    }

    // A member of the pair on a planned straight move that ends on its slot in the `frame`th frame.
    void arrivingIn(int slot, int frame)
    {
        int* r = obj(slot);
        r[OBJ_STATE] = ST_STRAIGHT;
        r[OBJ_TARGET_X] = app->restX(slot);
        r[OBJ_TARGET_Y] = app->restY(slot);
        r[OBJ_X] = r[OBJ_TARGET_X];
        r[OBJ_Y] = r[OBJ_TARGET_Y] - 2 * frame;
        r[OBJ_MOVE_STEPS] = frame;
        r[OBJ_X_EVERY] = r[OBJ_Y_EVERY] = 1;
        r[OBJ_AFTER_STATE] = ST_ARRIVED;
        r[OBJ_AFTER_FRAME] = FRAME_UPRIGHT;
        r[OBJ_CAN_FIRE] = 0;
    }

    // A challenging-stage enemy whose flight ends in the `frame`th frame.
    void flightEndingIn(int slot, int frame)
    {
        int path = 0;
        while (path < PATH_SLOTS && (!app->data_anim[path] || app->data_anim_len[path] < frame))
            ++path;
        ASSERT_LT(path, PATH_SLOTS);
        int* r = obj(slot);
        r[OBJ_KIND] = KIND_COMMON2;
        r[OBJ_STATE] = ST_CHALLENGE_PATH;
        r[OBJ_PATH] = path;
        r[OBJ_PATH_POS] = app->data_anim_len[path] - frame;
        r[OBJ_SPEED] = 1;
        r[OBJ_X] = 100;
        r[OBJ_Y] = 100;
    }

    // An attacking enemy of the pair destroyed this frame, scored when the object loop reaches it.
    void destroyedNow(int slot)
    {
        int* r = obj(slot);
        r[OBJ_AFTER_STATE] = ST_ATTACKING;
        r[OBJ_STATE] = ST_DESTROYED;
    }

    // A freed ship lined up over its dock that has waited too long and lands in the `frame`th frame.
    void freedShipLandingIn(int frame)
    {
        const int c = (sh() - 1) / 2;
        dg(DG_PLAYER_X) = dg(DG_PLAYER_HOME_X) - c - (sh() - 1) % 2;
        dg(DG_PARTNER_SLOT) = 41;
        dg(DG_DOCK_DELAY) = 0;
        dg(DG_DOCK_TIMEOUT) = 200;
        int* ship = obj(41);
        ship[OBJ_KIND] = KIND_SHIP;
        ship[OBJ_STATE] = ST_RELEASED;
        ship[OBJ_FRAME] = shipFrame();
        ship[OBJ_X] = dg(DG_PLAYER_HOME_X) + c;
        ship[OBJ_Y] = dg(DG_PLAYER_ROW_Y) - 3 * frame - 1;
    }

    // After a game over cut short: where the game is 2000 frames later.
    void reportWhereTheGameGoes()
    {
        step(2000);
        ADD_FAILURE() << "2000 frames later: game state " << dg(DG_STATE) << ", player state " << dg(DG_PLAYER_STATE)
                      << ", lives " << dg(DG_LIVES)
                      << (app->m_iPhaseToSet == PHASE_SPLASH ? ", the title" : ", the game still running");
    }

    // Steps the game to its end and checks that the end runs as designed: the game over in the
    // first frame, 55 frames of its pause, then 146 of results, then the title (or, in a two-player
    // game with the other player still in, that player's turn).
    void expectTheGameToEnd(const char* what, bool otherPlayerIn = false)
    {
        SCOPED_TRACE(what);
        step();
        EXPECT_EQ(dg(DG_LIVES), -1);
        EXPECT_EQ(app->gameHighscoreNormal, 12340);
        EXPECT_EQ(dg(DG_STATE), GS_GAME_OVER_PAUSE) << "the game over begins in the frame the last ship is lost";
        if (dg(DG_STATE) != GS_GAME_OVER_PAUSE) {
            reportWhereTheGameGoes();
            return;
        }
        // The frame that began it was the first of the pause's 55.
        EXPECT_EQ(stepUntil([&] { return dg(DG_STATE) != GS_GAME_OVER_PAUSE; }, 400), 55);
        EXPECT_EQ(dg(DG_STATE), GS_RESULTS);
        if (dg(DG_STATE) != GS_RESULTS) {
            reportWhereTheGameGoes();
            return;
        }
        EXPECT_EQ(dg(DG_PLAYER_STATE), PS_DOCKING) << "no ship of the player's after the game over";
        bool resultsShown = true;
        const int results = stepUntil(
            [&] {
                if (otherPlayerIn)
                    return app->currentPlayer == 2;
                resultsShown = resultsShown && dg(DG_STATE) == GS_RESULTS;
                return app->m_iPhaseToSet == PHASE_SPLASH;
            },
            400);
        EXPECT_EQ(results, 146);
        EXPECT_TRUE(resultsShown);
    }
};

} // namespace

// The last of a row pair home (or shot, or at the end of its challenging flight) starts the short
// pause to the entry or play; allowed at any time, it took a last ship lost while a pair still
// arrived from the game over back to play with no ship for ever, so that count-down leaves the
// game-over pause and the results alone. A landing freed ship joins the player's when the player
// state is -4, which the game over also sets: that paused the game over for 55 frames and gave a
// player with no lives left a ship, so during the game over the freed ship spins on and never
// docks.
TEST_F(GameOverTest, WhatIsStillOnItsWayDoesNotCutTheGameOverShort)
{
    const struct Case {
        const char* what;
        int level;
        std::function<void()> craft;
    } cases[] = {
        {"the last of a row pair arrives after the game over", 2,
         [this] {
             pairStillArriving(1);
             arrivingIn(20, 10);
         }},
        {"the last of a row pair arrives in the frame of the game over", 2,
         [this] {
             pairStillArriving(1);
             arrivingIn(20, 1);
         }},
        {"a pair arrives while the next pair waits for the ship", 2,
         [this] {
             pairStillArriving(2);
             dg(DG_STATE) = GS_ENTRY;
             dg(DG_NEXT_STATE) = GS_ENTRY;
             dg(DG_ENTRY_COUNT) = 0;
             dg(DG_ENTRY_ROW) = 2;
             arrivingIn(20, 3);
             arrivingIn(21, 30);
         }},
        {"a challenging enemy ends its flight after the game over", 3,
         [this] {
             pairStillArriving(1);
             keepOnly({});
             flightEndingIn(44, 7);
         }},
        {"a kill of the pair is counted in the frame of the game over", 2,
         [this] {
             pairStillArriving(1);
             destroyedNow(25);
         }},
        {"the last ship is lost during the challenging result and an enemy ends its flight", 3,
         [this] {
             keepOnly({});
             dg(DG_STATE) = GS_CHALLENGE_RESULT;
             dg(DG_RESULT_STEP) = 1;
             dg(DG_STATE_TIMER) = 100;
             dg(DG_NEXT_STATE) = GS_NEXT_STAGE;
             dg(DG_END_DELAY) = 10;
             dg(DG_GROUP_LEFT) = 1;
             flightEndingIn(44, 5);
         }},
        {"a freed ship lands after the game over", 2,
         [this] {
             pairStillArriving(0);
             freedShipLandingIn(10);
         }},
    };
    for (const Case& c : cases) {
        // Each case in a game of its own, started from the title the last one ended in.
        app->applyCurrentPhase();
        ASSERT_NO_FATAL_FAILURE(startGame(1, 1, true));
        step();
        craftFormation(c.level);
        lastShipLost();
        c.craft();
        expectTheGameToEnd(c.what);
    }
}

TEST_F(GameOverTest, InATwoPlayerGameTheOtherPlayerTakesOverAfterTheResults)
{
    craftFormation(2);
    app->gamePlayers = 2;
    app->currentPlayer = 1;
    app->player2Started = false;
    app->data_game_Player2[DG_LIVES] = 2;
    lastShipLost();
    pairStillArriving(1);
    arrivingIn(20, 10);
    expectTheGameToEnd("player 1's last ship lost with a pair still arriving", true);
    EXPECT_EQ(app->currentPlayer, 2);
    EXPECT_EQ(app->data_game_Player1[DG_LIVES], -1);
}

TEST_F(GameOverTest, OutsideAGameOverTheArrivalOfAPairStillEndsThePause)
{
    // The same pair with the player's ship in its row: the pause after the launch is cut short.
    craftFormation(2);
    pairStillArriving(1);
    arrivingIn(20, 10);
    // Arrived in frame 10, then the short pause of DG_END_DELAY 2 (three frames).
    EXPECT_EQ(stepUntil([&] { return dg(DG_STATE) != GS_PAUSE; }, 400), 10 + 3);
    EXPECT_EQ(dg(DG_STATE), GS_PLAY);
    EXPECT_EQ(dg(DG_GROUP_LEFT), 0);
}

// Two players taking turns: the switch decision, the formation leaving and returning, the saved games.
#include "PlayFixture.h"

namespace {

// The tests prepare a two-player game by hand, run it for some frames or call the switch step
// alone, and then compare the working game with the copies kept for each player. The working
// arrays hold the game of the player in turn, and the copies hold what a switch puts aside or
// brings back. A lost ship leads through PS_LEAVE to PS_SWITCH, and a resumed game then goes
// through PS_RETURN and PS_READY. Order matters in the preparation: craft the formation first,
// copy it for player 2, and only then change player 1's game.
class TwoPlayerTest : public PlayFixture {
protected:
    void SetUp() override
    {
        PlayFixture::SetUp();
        app->gamePlayers = 2;
    }
    // Player 2 has played before: its game is a copy of the crafted one with its own score.
    void savePlayer2(int score, int state)
    {
        // With this flag set the switch resumes the copy below; without it player 2 would get a
        // fresh game with no score.
        app->player2Started = true;
        // The copy is taken from the working game as it is now, so later changes to that game
        // don't reach it. The three fields that differ are overwritten after the loop.
        for (int i = 0; i < DG_RECORD_SIZE; ++i)
            app->data_game_Player2[i] = app->data_game[i];
        app->data_game_Player2[DG_SCORE] = score;
        app->data_game_Player2[DG_STATE] = state;
        app->data_game_Player2[DG_LIVES] = 2;
        for (int slot = 0; slot < OBJECT_SLOTS; ++slot)
            for (int f = 0; f < OBJ_FIELDS; ++f)
                app->object_game_Player2[slot][f] = app->object_game[slot][f];
    }
    // The ship was just lost and its explosion has played out.
    void loseShip()
    {
        dg(DG_PLAYER_STATE) = PS_SHIP_LOST;
        dg(DG_PLAYER_TIMER) = 0;
        dg(DG_PLAYER_Y) = dg(DG_PLAYER_ROW_Y);
        // The lives are set in the working game and in player 1's copy, because losing a ship has
        // to lower both from 2 to 1.
        dg(DG_LIVES) = 2;
        app->data_game_Player1[DG_LIVES] = 2;
    }
    // Counts the frames that begin in playerState, including the one that leaves it. It returns 0
    // if the state is not current, and the limit ends the loop if the state never changes.
    int framesIn(int playerState, int limit = 1000)
    {
        int n = 0;
        while (dg(DG_PLAYER_STATE) == playerState && n < limit) {
            app->UpdateLevelAndObjects();
            ++n;
        }
        return n;
    }
};

} // namespace

TEST_F(TwoPlayerTest, AShipTakenByTheBeamDoesNotPassTheTurn)
{
    for (const bool captured : {true, false}) {
        craftFormation(2);
        loseShip();
        app->isPlayerCaptured = captured;
        app->currentPlayer = 1;
        app->UpdateLevelAndObjects();
        EXPECT_EQ(dg(DG_LIVES), 1);
        EXPECT_EQ(app->data_game_Player1[DG_LIVES], 1);
        // Compares two truth values: a captured ship must not start PS_LEAVE, a ship shot down
        // must.
        EXPECT_EQ(dg(DG_PLAYER_STATE) == PS_LEAVE, !captured) << (captured ? "captured" : "shot down");
        // This holds for the ship shot down too: the turn passes only after the formation has
        // left.
        EXPECT_EQ(app->currentPlayer, 1);
    }
}

TEST_F(TwoPlayerTest, AShipCaughtInTheBeamLeavesThePlayerInTurn)
{
    craftFormation(2);
    keepOnly({1, 20});
    dg(DG_LIVES) = 2;
    app->data_game_Player1[DG_LIVES] = 2;
    int* boss = obj(1);
    boss[OBJ_STATE] = ST_ATTACKING;
    boss[OBJ_DIVE] = DIVE_CAPTURE;
    boss[OBJ_DIVE_STEP] = STEP_BEAM_OPEN;
    boss[OBJ_X] = dg(DG_PLAYER_X);
    // One beam height above the ship, at the same X, so that the ship stands under the beam.
    boss[OBJ_Y] = dg(DG_PLAYER_Y) - app->beamHeight();
    dg(DG_FIRE_STOP) = 1;
    bool caught = false;
    for (int frame = 0; frame < 400 && dg(DG_LIVES) == 2; ++frame) {
        app->UpdateLevelAndObjects();
        // Remembered across frames, since the ship may no longer be in PS_PULLED_UP when the life
        // is taken and the loop ends.
        caught = caught || dg(DG_PLAYER_STATE) == PS_PULLED_UP;
        // Checked in every frame, as a short PS_LEAVE would go unnoticed by the check after the
        // loop.
        ASSERT_NE(dg(DG_PLAYER_STATE), PS_LEAVE) << "frame " << frame;
    }
    EXPECT_TRUE(caught);
    EXPECT_EQ(dg(DG_LIVES), 1);
    EXPECT_EQ(app->currentPlayer, 1);
    EXPECT_NE(dg(DG_PLAYER_STATE), PS_LEAVE);
}

TEST_F(TwoPlayerTest, Player2StartsAtTheChosenStageWithTwoSpareShipsAndNoScore)
{
    app->gameMaxLevel = 9;
    app->gameSelectLevel = 6;
    craftFormation(7);
    dg(DG_SCORE) = 12340;
    dg(DG_LIVES) = 1;
    dg(DG_PLAYER_STATE) = PS_SWITCH;
    // Only the switch step runs here, so level 6 can be seen before the stage set-up raises it to
    // 7.
    app->updatePlayerSwitch();
    EXPECT_EQ(app->currentPlayer, 2);
    EXPECT_TRUE(app->player2Started);
    EXPECT_EQ(app->data_game_Player1[DG_SCORE], 12340);
    EXPECT_EQ(app->data_game_Player1[DG_LIVES], 1);
    EXPECT_EQ(app->data_game_Player1[DG_LEVEL], 7);
    EXPECT_EQ(app->gameHighscorePlayer1, max(12340, app->gameHighscoreNormal));
    EXPECT_EQ(dg(DG_SCORE), 0);
    EXPECT_EQ(dg(DG_LIVES), 2);
    // A fresh game starts with no ship on screen, whereas a resumed one starts in PS_RETURN.
    EXPECT_EQ(dg(DG_PLAYER_STATE), PS_NOT_ON_SCREEN);
    EXPECT_EQ(app->enemiesExitYoffset, app->formationReturnStart());
    EXPECT_EQ(dg(DG_LEVEL), 6);
    // The first stage set-up of player 2's game: the stage after the chosen one, as for player 1.
    app->UpdateLevelAndObjects();
    EXPECT_EQ(dg(DG_LEVEL), 7);
}

TEST_F(TwoPlayerTest, WithEveryEnemyGoneTheFormationLeavesIn5FramesAndReturnsIn163)
{
    craftFormation(2);
    keepOnly({});
    savePlayer2(3000, GS_PLAY);
    loseShip();
    app->enemiesAlive = 0;
    app->UpdateLevelAndObjects();
    ASSERT_EQ(dg(DG_PLAYER_STATE), PS_LEAVE);
    EXPECT_EQ(dg(DG_PLAYER_TIMER), 162);
    EXPECT_EQ(framesIn(PS_LEAVE), 5);
    ASSERT_EQ(dg(DG_PLAYER_STATE), PS_SWITCH);
    app->UpdateLevelAndObjects();
    EXPECT_EQ(app->currentPlayer, 2);
    EXPECT_EQ(dg(DG_SCORE), 3000);
    ASSERT_EQ(dg(DG_PLAYER_STATE), PS_RETURN);
    EXPECT_EQ(dg(DG_BANNER), BANNER_READY);
    EXPECT_EQ(framesIn(PS_RETURN), 163);
    ASSERT_EQ(dg(DG_PLAYER_STATE), PS_READY);
    EXPECT_FALSE(app->ignoreMovementX);
    EXPECT_FALSE(app->ignoreMovementY);
    EXPECT_EQ(framesIn(PS_READY), 55);
    EXPECT_EQ(dg(DG_PLAYER_STATE), PS_RESET);
}

TEST_F(TwoPlayerTest, TheFormationLeavesUpwardsOnceFrozenAtItsRestPosition)
{
    craftFormation(2);
    dg(DG_PLAYER_STATE) = PS_LEAVE;
    dg(DG_PLAYER_TIMER) = 162;
    app->enemiesAlive = 40;
    app->ignoreMovementX = app->ignoreMovementY = true;
    app->enemiesExitYoffset = 0;
    int frames = 0;
    while (dg(DG_PLAYER_STATE) == PS_LEAVE && frames < 200) {
        app->updatePlayerSwitch();
        ++frames;
    }
    // Once the formation is half a screen and more above its place the turn passes 5 frames later.
    const int step = app->formationExitStep();
    int climbing = 0;
    // Finds the first frame whose offset is past the limit. With a step of 4 and a limit of -10,
    // offsets -4 and -8 are still within it and -12 is not, so climbing is 3.
    while (-climbing * step >= app->formationExitLimit())
        ++climbing;
    // The last climbing frame is also the first of the final five, hence 4 and not 5: a climb of 3
    // frames gives 7.
    EXPECT_EQ(frames, climbing + 4);
    EXPECT_EQ(dg(DG_PLAYER_STATE), PS_SWITCH);
    EXPECT_EQ(app->enemiesExitYoffset, 0);
    EXPECT_FALSE(app->ignoreMovementX);
}

TEST_F(TwoPlayerTest, TheShownHighScoreAfterASwitchIsTheBestOfBothAndTheStoredOne)
{
    // In each case another value wins: the stored score, then player 1's, then player 2's.
    const struct {
        int stored, score1, best2, shown;
    } cases[] = {{50000, 7000, 3000, 50000}, {5000, 7000, 3000, 7000}, {5000, 1000, 9000, 9000}};
    for (const auto& c : cases) {
        craftFormation(2);
        savePlayer2(c.best2, GS_PLAY);
        // Player 2's copy holds just the stored score, so in the last two cases restoring this
        // field unchanged would show 5000 instead of 7000 or 9000.
        app->data_game_Player2[DG_HIGH_SCORE] = c.stored;
        app->gameHighscorePlayer1 = c.stored;
        app->gameHighscorePlayer2 = max(c.stored, c.best2);
        app->currentPlayer = 1;
        dg(DG_SCORE) = c.score1;
        dg(DG_HIGH_SCORE) = max(c.stored, c.score1);
        dg(DG_PLAYER_STATE) = PS_SWITCH;
        app->updatePlayerSwitch();
        EXPECT_EQ(app->currentPlayer, 2);
        EXPECT_EQ(dg(DG_HIGH_SCORE), c.shown) << "stored " << c.stored;
    }
}

TEST_F(TwoPlayerTest, TheOtherPlayersGameComesBackExactly)
{
    // A stage left before its set-up comes back one level lower in GS_NEXT_STAGE, because that
    // step raises the level: 3 is restored as 2 and becomes 3 again. The other states return
    // unchanged.
    const struct {
        int state, level, restoredState, restoredLevel;
    } cases[] = {{GS_STAGE_START, 3, GS_NEXT_STAGE, 2}, {GS_ENTRY, 3, GS_ENTRY, 3}, {GS_PLAY, 5, GS_PLAY, 5}};
    for (const auto& c : cases) {
        craftFormation(c.level);
        dg(DG_ENTRY_ROW) = 4;
        obj(12)[OBJ_X] = 77;
        savePlayer2(4200, c.state);
        // Player 1's game differs everywhere it can.
        craftFormation(9);
        keepOnly({3});
        dg(DG_SCORE) = 100;
        for (int i = 0; i < BULLET_ROWS; ++i)
            app->object_bullet[i][BUL_Y] = 5;
        // Taken before the switch, which overwrites the working objects with player 2's.
        std::vector<int> leaving(app->object_game[3], app->object_game[3] + OBJ_FIELDS);
        app->currentPlayer = 1;
        dg(DG_PLAYER_STATE) = PS_SWITCH;
        app->updatePlayerSwitch();
        EXPECT_EQ(dg(DG_STATE), c.restoredState);
        EXPECT_EQ(dg(DG_LEVEL), c.restoredLevel);
        EXPECT_EQ(dg(DG_SCORE), 4200);
        EXPECT_EQ(dg(DG_ENTRY_ROW), 4);
        EXPECT_EQ(obj(12)[OBJ_X], 77);
        EXPECT_EQ(obj(12)[OBJ_STATE], ST_FORMATION);
        EXPECT_EQ(dg(DG_ICON_SHOWN), app->stage_icon_len);
        EXPECT_EQ(bulletsInFlight(), 0);
        // Player 1's game was put aside as it was.
        EXPECT_EQ(app->data_game_Player1[DG_SCORE], 100);
        EXPECT_EQ(std::vector<int>(app->object_game_Player1[3], app->object_game_Player1[3] + OBJ_FIELDS), leaving);
    }
}

// A stage left before its set-up comes back with DG_LEVEL - 1, which with challenging stages four
// apart would skip three: the challenging mode steps back four, and from stage 3 to 0.
TEST_F(TwoPlayerTest, AStageLeftBeforeItsSetUpInTheChallengingModeIsTheSameStageAgain)
{
    app->gameDifficulty = 3;
    for (int level : {3, 7, 31}) {
        craftFormation(level);
        savePlayer2(300, GS_STAGE_START);
        craftFormation(11);
        app->currentPlayer = 1;
        dg(DG_PLAYER_STATE) = PS_SWITCH;
        app->updatePlayerSwitch();
        ASSERT_EQ(dg(DG_STATE), GS_NEXT_STAGE);
        // Skips the formation's return, so that the next frame carries out the next-stage step.
        dg(DG_PLAYER_STATE) = PS_CONTROL;
        app->UpdateLevelAndObjects(); // the next-stage step
        // Only the level after the step is compared, as the restored level depends on how far this
        // mode advances.
        EXPECT_EQ(dg(DG_LEVEL), level);
    }
}

TEST_F(TwoPlayerTest, AfterThePlayersGameIsOverTheOtherPlaysOn)
{
    craftFormation(2);
    savePlayer2(500, GS_PLAY);
    app->data_game_Player1[DG_LIVES] = -1;
    dg(DG_LIVES) = -1;
    dg(DG_STATE) = GS_RESULTS;
    // A timer already at zero ends the results in the coming frame.
    dg(DG_STATE_TIMER) = 0;
    // The results hand over at once: the switch runs in the same frame.
    app->UpdateLevelAndObjects();
    EXPECT_EQ(app->currentPlayer, 2);
    EXPECT_EQ(dg(DG_SCORE), 500);
    EXPECT_EQ(dg(DG_PLAYER_STATE), PS_RETURN);
}

// Saving only the game record and the object rows per player would let a player switched in the
// middle of an entry fly on with the other's working set-up, so each player keeps its own.
TEST_F(TwoPlayerTest, AnEntryLeftHalfWayGoesOnWithItsOwnLaunchOrder)
{
    auto workingSetup = [&] {
        std::vector<int> values;
        for (int r = 0; r < app->setupRows(); ++r)
            values.insert(values.end(), app->setupRow(r), app->setupRow(r) + SETUP_COLUMNS);
        return values;
    };
    // Player 2 left its stage 2 in the middle of the entry.
    craftFormation(2);
    app->prepareStageSetup(1);
    const std::vector<int> player2Order = workingSetup();
    app->player2Started = true;
    app->copyPlayerGame(2, GameLoop::PlayerGameCopy::Save);
    app->data_game_Player2[DG_STATE] = GS_ENTRY;
    app->data_game_Player2[DG_LIVES] = 2;
    // Meanwhile player 1's next stage has set up its own entry.
    craftFormation(5);
    app->prepareStageSetup(0);
    const std::vector<int> player1Order = workingSetup();
    ASSERT_NE(player1Order, player2Order);
    app->currentPlayer = 1;
    dg(DG_PLAYER_STATE) = PS_SWITCH;
    app->updatePlayerSwitch();
    ASSERT_EQ(app->currentPlayer, 2);
    EXPECT_EQ(workingSetup(), player2Order);
    // And back: player 1 finds its own again.
    dg(DG_PLAYER_STATE) = PS_SWITCH;
    app->updatePlayerSwitch();
    ASSERT_EQ(app->currentPlayer, 1);
    EXPECT_EQ(workingSetup(), player1Order);
}

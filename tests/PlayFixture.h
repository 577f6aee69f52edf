// A game started on the shipped tables, with game records set up by hand around it and a frame driver.
#pragma once
#include "GameFixture.h"
#include "sim/Bot.h"
#include "sim/BotView.h"
#include <functional>

class PlayFixture : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(startGame(1, 1, true));
        // The first frame sets the first stage up and allocates the object table.
        step();
        ASSERT_NE(app->object_game, nullptr);
    }

    // Normal stage `level` in play: every formation slot in place with its usual kind, the ship
    // in its row under control, nothing attacking.
    void craftFormation(int level)
    {
        dg(DG_LEVEL) = level;
        dg(DG_STAGE_ROW) = level <= 31 ? level - 1 : 27 + (level - 32) % 4;
        dg(DG_STATE) = GS_PLAY;
        dg(DG_NEXT_STATE) = GS_PLAY;
        dg(DG_STAGE_KIND) = STAGE_KIND_NORMAL;
        dg(DG_PLAYER_STATE) = PS_CONTROL;
        dg(DG_PLAYER_X) = dg(DG_PLAYER_HOME_X);
        dg(DG_PLAYER_Y) = dg(DG_PLAYER_ROW_Y);
        dg(DG_PLAYER_BASE) = KIND_SHIP;
        dg(DG_PLAYER_FRAME) = app->firstFrameOfKind(KIND_SHIP);
        dg(DG_PLAYER_WIDTH) = sh() - 1;
        dg(DG_PLAYER_SPEED) = 6;
        dg(DG_PARTNER_SLOT) = 0;
        dg(DG_CAPTURED_SLOT) = 0;
        dg(DG_BEAM_SLOT) = -1;
        dg(DG_BEAM_HEIGHT) = 0;
        dg(DG_DIVERS) = 0;
        dg(DG_ATTACK_TIMER) = 5;
        dg(DG_ATTACK_TURN) = 0;
        dg(DG_ATTACK_HOLD) = 0;
        dg(DG_NEXT_DIVER) = 0;
        dg(DG_FINAL_ASSAULT) = 0;
        dg(DG_MORPH_STATE) = MORPH_NOT_YET;
        dg(DG_REMAINING) = FORMATION_SLOTS;
        dg(DG_FORM_MODE) = FORM_BREATH;
        dg(DG_BOSS_KILL_PAUSE) = 0;
        dg(DG_FIRE_STOP) = 0;
        dg(DG_ENTRY_SHOTS) = 0;
        dg(DG_GROUP_LEFT) = 0;
        dg(DG_SHOTS_PER_DIVE) = 2;
        dg(DG_SHOT1_DIR) = dg(DG_SHOT2_DIR) = -1;
        dg(DG_SHOT1_X) = dg(DG_SHOT1_Y) = dg(DG_SHOT2_X) = dg(DG_SHOT2_Y) = -1;
        for (int slot = 0; slot < OBJECT_SLOTS; ++slot) {
            int* r = obj(slot);
            for (int f = 0; f < OBJ_FIELDS; ++f)
                r[f] = 0;
            r[OBJ_MORPH] = -1;
            r[OBJ_PATH] = -1;
            r[OBJ_PATH_POS] = -1;
            if (slot >= FORMATION_SLOTS) {
                r[OBJ_KIND] = KIND_NONE;
                r[OBJ_STATE] = ST_INACTIVE;
                r[OBJ_FRAME] = -1;
                continue;
            }
            r[OBJ_KIND] = slot < 4 ? KIND_BOSS : slot < 20 ? KIND_COMMON3 : KIND_COMMON2;
            r[OBJ_STATE] = ST_FORMATION;
            r[OBJ_X] = app->formationX(slot);
            r[OBJ_Y] = app->formationY(slot);
            r[OBJ_FRAME] = app->firstFrameOfKind(r[OBJ_KIND]);
            r[OBJ_SPEED] = 3;
            r[OBJ_FIRE_DELAY] = 8;
        }
        for (int i = 0; i < BULLET_ROWS; ++i)
            app->object_bullet[i][BUL_Y] = -1;
    }

    // Leaves only the given formation slots in the formation; the others are gone.
    void keepOnly(std::initializer_list<int> kept)
    {
        for (int slot = 0; slot < FORMATION_SLOTS; ++slot) {
            bool keep = false;
            for (int k : kept)
                keep = keep || k == slot;
            if (!keep) {
                obj(slot)[OBJ_STATE] = ST_GONE;
                obj(slot)[OBJ_FRAME] = -1;
            }
        }
    }

    // The boss in slot 1 at (x, y), about to open its capture beam; nothing else attacks or fires.
    int* bossOpeningItsBeam(int x, int y)
    {
        int* boss = obj(1);
        boss[OBJ_STATE] = ST_ATTACKING;
        boss[OBJ_DIVE] = DIVE_CAPTURE;
        boss[OBJ_DIVE_STEP] = STEP_BEAM_OPEN;
        boss[OBJ_KIND] = KIND_BOSS;
        boss[OBJ_X] = x;
        boss[OBJ_Y] = y;
        dg(DG_ATTACK_HOLD) = 1;
        dg(DG_FIRE_STOP) = 1;
        return boss;
    }

    // The hit boss in slot 1 at (x, y) holding the player's captured ship in slot 41, and a shot
    // just below it flying up into it.
    int* bossHoldingTheCapturedShipUnderFire(int x, int y)
    {
        int* boss = obj(1);
        boss[OBJ_KIND] = KIND_BOSS_HIT;
        boss[OBJ_STATE] = ST_HOLD;
        boss[OBJ_AFTER_STATE] = ST_ATTACKING;
        boss[OBJ_HOLD] = 50;
        boss[OBJ_X] = x;
        boss[OBJ_Y] = y;
        int* ship = obj(41);
        ship[OBJ_KIND] = KIND_CAPTURED;
        ship[OBJ_STATE] = ST_CAPTURED;
        dg(DG_CAPTURED_SLOT) = 41;
        dg(DG_PARTNER_SLOT) = -1;
        dg(DG_SHOT1_X) = x + 4;
        dg(DG_SHOT1_Y) = y + 20;
        dg(DG_SHOT1_DIR) = 0;
        return boss;
    }

    // One scheduler step on attack turn `turn`, repeated on a fresh set-up until it sends someone
    // out (the search skips each candidate one time in five). Returns the slot sent out, -1 if none.
    int chooseOnTurn(int turn, const std::function<void()>& setUp, int tries = 40)
    {
        for (int t = 0; t < tries; ++t) {
            setUp();
            dg(DG_ATTACK_TURN) = turn;
            dg(DG_ATTACK_TIMER) = 5;
            app->updateAttackScheduler();
            for (int slot = 0; slot < EXTRA_SLOT_FIRST; ++slot) {
                const int* r = obj(slot);
                const bool out = r[OBJ_STATE] == ST_LEAVING || r[OBJ_STATE] == ST_MORPH_BLINK;
                if (out && r[OBJ_DIVE] != DIVE_ESCORT)
                    return slot;
            }
        }
        return -1;
    }

    int bulletsInFlight() const
    {
        int n = 0;
        for (int i = 0; i < BULLET_ROWS; ++i)
            n += app->object_bullet[i][BUL_Y] >= 0;
        return n;
    }

    // One frame played by the bot through the touch controls' flags, as the touch layer would set
    // them for its finger; the score panel's extra-ship check follows, as the overlay makes it.
    void botFrame(Bot& bot)
    {
        const BotControl control = bot.decide(botScreenOf(*app));
        if (control == BotControl::None && lastControl_ != BotControl::None)
            app->stylusReleasedGuard = true; // the finger was lifted
        app->leftTouchScroll = control == BotControl::Left || control == BotControl::LeftFire;
        app->rightTouchScroll = control == BotControl::Right || control == BotControl::RightFire;
        app->shootTouchScroll = botControlFires(control);
        lastControl_ = control;
        app->UpdateLevelAndObjects();
        app->checkExtraShip();
    }

private:
    BotControl lastControl_ = BotControl::None;
};

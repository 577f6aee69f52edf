// The bot's view of a frame: what the playfield drawing shows of the ship, the enemies and the bullets.
#pragma once
#include "Bot.h"
#include "game/GameRecord.h"
#include "game/ObjectStates.h"
#include "shell/GameLoop.h"

// Only what is on screen: drawn objects at their drawn places, the ship while it is drawn.
inline BotScreen botScreenOf(const GameLoop& app)
{
    BotScreen screen;
    screen.width = app.m_nScreenWidth;
    screen.height = app.m_nScreenHeight;
    screen.cell = app.spriteHeight;
    const int* dg = app.data_game;
    if (!dg || dg[DG_STATE] >= 0 || app.ignorePaint)
        return screen;
    screen.shipShown = dg[DG_PLAYER_FRAME] >= 0 && dg[DG_PLAYER_STATE] == PS_CONTROL;
    screen.shipX = dg[DG_PLAYER_X];
    screen.shipY = dg[DG_PLAYER_Y];
    screen.shipWidth = dg[DG_PLAYER_WIDTH] + 1;
    screen.spareShips = dg[DG_LIVES];
    for (int slot = 0; app.object_game && slot < OBJECT_SLOTS; ++slot) {
        const int* row = app.object_game[slot];
        // What the update keeps flying or in formation is drawn, whether or not this frame's painting
        // has run yet; fighter pictures are the player's own ships (the docked or freed one).
        const bool shown = row[OBJ_STATE] >= ST_FORMATION && row[OBJ_FRAME] >= 0;
        if (shown && row[OBJ_KIND] != KIND_SHIP)
            screen.enemies.push_back({row[OBJ_X], row[OBJ_Y], row[OBJ_KIND] == KIND_CAPTURED,
                                      row[OBJ_KIND] == KIND_BOSS || row[OBJ_KIND] == KIND_BOSS_HIT});
    }
    const int beamSlot = dg[DG_BEAM_SLOT];
    if (app.object_game && beamSlot >= 0 && beamSlot < OBJECT_SLOTS && dg[DG_BEAM_HEIGHT] > 0) {
        screen.beamShown = true;
        screen.beamWidth = app.beamWidth();
        screen.beamX = app.object_game[beamSlot][OBJ_X] + app.spriteHeight / 2 - screen.beamWidth / 2;
    }
    for (int i = 0; app.object_bullet && i < BULLET_ROWS; ++i)
        if (app.object_bullet[i][BUL_Y] >= 0)
            screen.bullets.push_back({app.object_bullet[i][BUL_X], app.object_bullet[i][BUL_Y]});
    return screen;
}

// Drawing one game frame: the star field, bullets, shots, pop-ups, the ship, the beam and the enemies.
#include "audio/SoundIds.h"
#include "game/GameRecord.h"
#include "game/ObjectStates.h"
#include "graphics/Graphics.h"
#include "shell/GameLoop.h"
#include "sprites/Sprodel.h"

namespace {
// Paints a frame of the running game from the game record and the object tables.
// paintLevelAndObjects clears the screen, shifts the origin in the states that use a view offset,
// and picks the overlay or the results screen by DG_STATE; paintPlayfieldLayer draws from back to
// front, from the stars to the enemies. Painting also changes the game: it advances the star
// scroll and twinkle, runs down the pop-up timers and rewrites the objects' visible flags, so an
// extra paint moves these on. The clip rectangle is shared by the drawing steps, so their order
// matters.
enum { SPRITE_EFFECTS = 4, SPRITE_GAME = 6, SPRITE_PANELS = 16 };
enum { FRAME_BULLET = 0, FRAME_FIRST_SHOT = 1, FRAME_BEAM_EFFECT = 44, STAR_COUNT = 128 };
enum { OBJECT_IDS_PER_KIND = 25, OBJECT_FRAMES_PER_ID_KIND = 9 };
// A star blinks on bit 3 of y + twinkle, so the twinkle repeats every 16 counts.
enum { STAR_TWINKLE_STEP = 2, STAR_TWINKLE_PERIOD = 16, STAR_SCROLL_STEP = 2 };

// value in 0..period-1, also for a negative value.
int wrapInto(int value, int period)
{
    // The remainder takes the sign of value: -2 % 320 is -2, and adding the period gives 318.
    const int r = value % period;
    return r < 0 ? r + period : r;
}
}

int GameLoop::topBarHeight() const { return m_SpritesList[SPRITE_PANELS]->getFrameHeight(0); }

int GameLoop::bottomPanelHeight() const { return m_SpritesList[SPRITE_PANELS]->getFrameHeight(1); }

void GameLoop::setPlayfieldClip(Graphics* g)
{
    const int T = topBarHeight();
    // The height leaves out the top bar, the bottom panel, one sprite cell and 16 more pixels.
    g->setClip(0, T, m_nScreenWidth, m_nScreenHeight - bottomPanelHeight() - T - spriteHeight - 16);
}

void GameLoop::paintLevelAndObjects(Graphics* g)
{
    const int W = m_nScreenWidth, H = m_nScreenHeight;
    if (data_game[DG_STATE] == GS_NOT_READY)
        return;
    if (m_iCurrentPhase == PHASE_GAME)
        addTouchButton(0, topBarHeight(), W, H - bottomPanelHeight() - topBarHeight(), 0, TOUCH_PLAYFIELD);
    g->setColor(0);
    // The origin goes back to the screen corner first, because the clip and the fill below are
    // given in screen coordinates.
    g->translate(-g->getTranslateX(), -g->getTranslateY());
    g->setClip(0, 0, W, H);
    g->fillRect(0, 0, W, H);
    const int state = data_game[DG_STATE];
    if (state <= 0 || state == 1 || state == 2) {
        g->setClip(data_game[DG_VIEW_X], data_game[DG_VIEW_Y], W, H);
        g->translate(data_game[DG_VIEW_X], data_game[DG_VIEW_Y]);
    }
    if (state == GS_BOX)
        drawOverlay(g, OVERLAY_PLAYFIELD);
    if (state == GS_RESULTS)
        paintResults(g);
    if (enemy) {
        drawOverlay(g, OVERLAY_PLAYFIELD);
        paintTouchScreen(g);
    }
}

void GameLoop::paintStarField(Graphics* g)
{
    // The scroll is kept within one screen height: the stars' places repeat with it.
    if (m_iCurrentPhase == PHASE_GAME && m_nScreenHeight > 0) {
        const int dir = data_game[DG_STAR_DIR];
        // Only the sign of DG_STAR_DIR counts; 0 holds the stars in place, though they keep
        // blinking.
        const int step = dir > 0 ? STAR_SCROLL_STEP : dir < 0 ? -STAR_SCROLL_STEP : 0;
        data_game[DG_STAR_SCROLL] = wrapInto(data_game[DG_STAR_SCROLL] + step, m_nScreenHeight);
    }
    paintStars(g);
}

void GameLoop::paintStars(Graphics* g)
{
    // The twinkle advances on each call, also in phases where paintStarField leaves the scroll
    // alone.
    data_game[DG_STAR_TWINKLE] = wrapInto(data_game[DG_STAR_TWINKLE] + STAR_TWINKLE_STEP, STAR_TWINKLE_PERIOD);
    const int H = m_nScreenHeight;
    if (H <= 0)
        return;
    for (int i = 0; i < STAR_COUNT; ++i) {
        const int x = data_star[i][0], y = data_star[i][1];
        // Odd and even columns blink in opposite phase, four calls shown and four hidden.
        const bool lit = ((y + data_game[DG_STAR_TWINKLE]) & 8) != 0;
        if (lit != ((x & 1) != 0))
            continue;
        const int sy = wrapInto(y + data_game[DG_STAR_SCROLL], H);
        g->setColor(data_star[i][2]);
        g->drawLine(x, sy, x, sy);
    }
}

// Example: id 30 is kind 1 with r = 5, so k = 2 and the frame is 9 + 2 = 11. The last id of a
// kind, r = 24, would give k = 9, a frame of the next kind, so it falls back to the pose frame.
int GameLoop::objectFrameForId(int id)
{
    // 25 ids per kind over 9 frames: the pose frame, then one frame for each three ids.
    const int r = id % OBJECT_IDS_PER_KIND;
    const int k = r == 0 ? 0 : r / 3 + 1;
    return id / OBJECT_IDS_PER_KIND * OBJECT_FRAMES_PER_ID_KIND + (k < OBJECT_FRAMES_PER_ID_KIND ? k : 0);
}

void GameLoop::drawObject(Graphics* g, int id, int x, int y)
{
    if (id < 0 || !m_SpritesList || !m_SpritesList[SPRITE_GAME])
        return;
    m_SpritesList[SPRITE_GAME]->paintFrame(g, objectFrameForId(id), x, y, 0);
}

void GameLoop::paintPlayfieldLayer(Graphics* g)
{
    const int W = m_nScreenWidth, H = m_nScreenHeight;
    Sprodel* effects = m_SpritesList[SPRITE_EFFECTS];
    Sprodel* game = m_SpritesList[SPRITE_GAME];

    setPlayfieldClip(g);
    drawOverlay(g, OVERLAY_STARS);
    // The band filled here runs down to the screen's bottom edge, beyond the playfield clip, so
    // the clip is opened first.
    g->setClip(0, 0, W, H);
    g->setColor(0);
    g->fillRect(0, H - spriteHeight - FONT_MENU_HEIGHT, W, spriteHeight + FONT_MENU_HEIGHT);
    if (data_game[DG_STATE] == GS_BOX)
        return;

    setPlayfieldClip(g);
    for (int i = 0; i < BULLET_ROWS; ++i)
        if (object_bullet[i][BUL_Y] >= 0)
            effects->paintFrame(g, FRAME_BULLET, object_bullet[i][BUL_X], object_bullet[i][BUL_Y], 0);

    // A single ship has a width of spriteHeight - 1, so a width above spriteHeight means a double
    // ship.
    const bool doubleShip = data_game[DG_PLAYER_WIDTH] > spriteHeight;
    for (int shot : {DG_SHOT1_X, DG_SHOT2_X}) {
        // A shot's x, y and direction lie side by side in the record. A negative direction means
        // no shot in flight; directions 0 to 7 use frames 1 to 8.
        const int x = data_game[shot], y = data_game[shot + 1], dir = data_game[shot + 2];
        if (dir < 0)
            continue;
        effects->paintFrame(g, FRAME_FIRST_SHOT + dir, x, y, 0);
        // Only a shot going straight up gets the second picture. Its offset, one cell less a
        // pixel, is also the distance between the two columns that shotTouches tests.
        if (dir == 0 && doubleShip)
            effects->paintFrame(g, FRAME_FIRST_SHOT, x + spriteHeight - 1, y, 0);
    }

    // Pop-up timers run down here only: a pop-up lasts a number of painted frames.
    for (int i = 0; i < EFFECT_ROWS; ++i) {
        short* fx = object_effect[i];
        if (fx[FX_TIMER] < 0)
            continue;
        // A timer of 0 is painted once more and drops to -1, so a pop-up started at 36 can show
        // for 37 paints.
        --fx[FX_TIMER];
        effects->paintFrame(g, fx[FX_FRAME], fx[FX_X], fx[FX_Y], 0);
    }

    if (data_game[DG_PLAYER_FRAME] != -1) {
        const int base = data_game[DG_PLAYER_BASE];
        const bool fromGameSprite =
            base == KIND_SHIP || base == KIND_CAPTURED || data_game[DG_PLAYER_STATE] != PS_EXPLODING;
        Sprodel* ship = fromGameSprite ? game : effects;
        ship->paintFrame(g, data_game[DG_PLAYER_FRAME], data_game[DG_PLAYER_X], data_game[DG_PLAYER_Y], 0);
    }

    if (data_game[DG_BEAM_SLOT] >= 0) {
        const int* boss = object_game[data_game[DG_BEAM_SLOT]];
        const int bw = effects->getFrameWidth(FRAME_BEAM_EFFECT);
        const int x0 = boss[OBJ_X] + spriteHeight / 2 - bw / 2;
        const int y0 = boss[OBJ_Y] + spriteHeight - 1;
        // The beam grows by revealing more of the same picture.
        g->setClip(x0, y0, bw, data_game[DG_BEAM_HEIGHT]);
        effects->paintFrame(g, FRAME_BEAM_EFFECT + data_game[DG_FRAME] % 3, x0, y0, 0);
        // Without this the enemies would be cut to the beam's rectangle.
        setPlayfieldClip(g);
    }

    // This hides whole enemies only; explosions are still painted.
    const bool hideEnemies = data_game[DG_PLAYER_STATE] == PS_SWITCH || ignorePaint;
    const int keepVisible = isIngameMenu && data_game[DG_STATE] != GS_RESULTS ? 1 : 0;
    // Counting down lets lower slots paint over higher ones. The flag is normally cleared after
    // use, so an object has to be marked visible again to appear in the next paint.
    for (int slot = OBJECT_SLOTS - 1; slot >= 0; --slot) {
        int* obj = object_game[slot];
        if (obj[OBJ_VISIBLE] > 0 && obj[OBJ_FRAME] >= 0) {
            if (obj[OBJ_STATE] == ST_EXPLODING)
                effects->paintFrame(g, obj[OBJ_FRAME], obj[OBJ_X], obj[OBJ_Y], 0);
            else if (!hideEnemies)
                game->paintFrame(g, obj[OBJ_FRAME], obj[OBJ_X], obj[OBJ_Y], 0);
        }
        // Behind the in-game menu the frozen picture keeps its objects.
        obj[OBJ_VISIBLE] = keepVisible;
    }
    g->setClip(0, 0, W, H);
}

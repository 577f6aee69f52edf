// Drawing a game frame on the real sprites: what is painted, and the counters the drawing runs down.
#include "GameFixture.h"
#include "audio/SoundIds.h"
#include "sprites/Sprodel.h"
#include <QImage>
#include <numeric>

namespace {
// Paints single game frames into the off-screen buffer and checks the lit pixels and the counters
// that drawing changes. SetUp brings the game under control and darkens the field; a test then
// writes state straight into the dg slots, object records or effect record, calls paint and reads
// pixels back through buffer. The star and sprite tests call narrower drawing functions instead,
// so they fill the buffer and set the clip themselves.
class PlayfieldFixture : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        // A fatal failure inside the helper would merely return from the helper; the macro ends
        // SetUp as well.
        ASSERT_NO_FATAL_FAILURE(startUnderControl());
        darkField();
    }

    QImage* buffer() { return static_cast<QImage*>(app->m_screenBuffer->getQImage()); }
    void paint() { app->paintLevelAndObjects(app->m_screenBuffer->getGraphics()); }

    // Lit pixels inside a rectangle of the logical screen.
    int litPixels(int x, int y, int w, int h)
    {
        // Coordinates off the screen are skipped, so a rectangle may hang over an edge. Opaque
        // black alone counts as unlit.
        int lit = 0;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                if (i >= 0 && j >= 0 && i < W() && j < H() && buffer()->pixel(i, j) != 0xFF000000u)
                    ++lit;
        return lit;
    }
    // The playfield between the score panel and the ship row, where only the test's objects show.
    int litInField()
    {
        const int top = app->topBarHeight() + 2 * app->FONT_MENU_HEIGHT;
        return litPixels(0, top, W(), 240 - top);
    }
};
} // namespace

TEST_F(PlayfieldFixture, NotReadyPaintsNothingAtAll)
{
    // A colour other than black, so that even a plain clearing of the screen would show.
    buffer()->fill(0xFF123456u);
    dg(DG_STATE) = GS_NOT_READY;
    paint();
    EXPECT_EQ(buffer()->pixel(0, 0), 0xFF123456u);
    EXPECT_EQ(buffer()->pixel(W() / 2, H() / 2), 0xFF123456u);
}

TEST_F(PlayfieldFixture, PopUpWithTimerZeroIsDrawnOnceMore)
{
    short* fx = app->object_effect[0];
    // Timer 0 still draws once and steps to -1; the second paint finds it negative and must leave
    // the field dark.
    fx[FX_TIMER] = 0;
    fx[FX_FRAME] = 37;
    fx[FX_X] = 100;
    fx[FX_Y] = 120;
    paint();
    EXPECT_GT(litInField(), 0);
    EXPECT_EQ(fx[FX_TIMER], -1);
    paint();
    EXPECT_EQ(litInField(), 0);
}

TEST_F(PlayfieldFixture, BeamIsRevealedByItsHeight)
{
    int* boss = obj(0);
    boss[OBJ_X] = 100;
    boss[OBJ_Y] = 60;
    // The beam hangs on object slot 0, the boss placed above.
    dg(DG_BEAM_SLOT) = 0;
    dg(DG_BEAM_HEIGHT) = 0;
    paint();
    EXPECT_EQ(litInField(), 0);
    dg(DG_BEAM_HEIGHT) = 30;
    paint();
    // Half the width of frame 44 is taken off, so the searched strip is centred under the boss.
    const int x0 = 100 + sh() / 2 - app->m_SpritesList[4]->getFrameWidth(44) / 2;
    const int y0 = 60 + sh() - 1;
    EXPECT_GT(litPixels(x0, y0, 48, 30), 0);
    EXPECT_EQ(litPixels(0, y0 + 30, W(), 100), 0); // nothing below the revealed height
}

TEST_F(PlayfieldFixture, DrawnFlagsAreClearedAfterThePass)
{
    for (bool menuOpen : {false, true}) {
        app->isIngameMenu = menuOpen;
        for (int slot = 0; slot < OBJECT_SLOTS; ++slot) {
            obj(slot)[OBJ_VISIBLE] = 1;
            obj(slot)[OBJ_FRAME] = slot % 3 == 0 ? -1 : 1;
            obj(slot)[OBJ_STATE] = ST_FORMATION;
            obj(slot)[OBJ_X] = (slot * 7) % 200;
            obj(slot)[OBJ_Y] = 60 + slot;
        }
        paint();
        for (int slot = 0; slot < OBJECT_SLOTS; ++slot)
            ASSERT_EQ(obj(slot)[OBJ_VISIBLE], menuOpen ? 1 : 0) << slot;
    }
    app->isIngameMenu = false;
}

TEST_F(PlayfieldFixture, OnlyVisibleObjectsWithAFrameAreDrawn)
{
    int* o = obj(10);
    o[OBJ_STATE] = ST_FORMATION;
    o[OBJ_X] = 100;
    o[OBJ_Y] = 100;
    struct Case {
        int visible, frame;
        bool drawn;
    } cases[] = {{1, 1, true}, {0, 1, false}, {-1, 1, false}, {1, -1, false}};
    for (const Case& c : cases) {
        o[OBJ_VISIBLE] = c.visible;
        o[OBJ_FRAME] = c.frame;
        paint();
        EXPECT_EQ(litPixels(100, 100, 16, 16) > 0, c.drawn) << c.visible << " " << c.frame;
    }
}

TEST_F(PlayfieldFixture, DoubleShipShotIsDrawnTwice)
{
    dg(DG_PLAYER_FRAME) = -1;
    dg(DG_SHOT1_X) = 100;
    dg(DG_SHOT1_Y) = 100;
    dg(DG_SHOT1_DIR) = 0;
    paint();
    // The pixel count of one shot is the measure for the doubled one.
    const int single = litInField();
    EXPECT_GT(single, 0);
    EXPECT_EQ(litPixels(100 + sh() - 1, 100, 6, 12), 0);
    // This width puts the second shot sh() - 1 to the right. Exactly twice the pixels means that
    // the two copies do not overlap.
    dg(DG_PLAYER_WIDTH) = 2 * (sh() - 1);
    paint();
    EXPECT_EQ(litInField(), 2 * single);
    // Direction -1 hides both shots although position and width are still set.
    dg(DG_SHOT1_DIR) = -1;
    paint();
    EXPECT_EQ(litInField(), 0);
}

TEST_F(PlayfieldFixture, StarsWrapIntoTheScreenBothWays)
{
    // One star in an even column, shown while bit 3 of y + twinkle is clear.
    struct Case {
        // Wrapping by the screen height: H() - 1 + 2 gives 1, and 0 - 2 gives H() - 2.
        int y, scroll, shownAt;
    } cases[] = {{H() - 1, 2, 1}, {H() - 1, -2, H() - 3}, {0, -2, H() - 2}};
    for (const Case& c : cases) {
        app->data_star[0][0] = 50;
        app->data_star[0][1] = c.y;
        app->data_star[0][2] = 0xFFFFFF;
        // paintStars adds 2 to the twinkle, then y + twinkle must have bit 3 clear.
        dg(DG_STAR_TWINKLE) = ((16 - (c.y + 2) % 16) % 16);
        dg(DG_STAR_SCROLL) = c.scroll;
        buffer()->fill(0xFF000000u);
        Graphics* g = app->m_screenBuffer->getGraphics();
        g->setClip(0, 0, W(), H());
        app->paintStars(g);
        EXPECT_EQ(buffer()->pixel(50, c.shownAt), 0xFFFFFFFFu) << "y " << c.y << " scroll " << c.scroll;
        // One lit pixel in all: the star is not also drawn at its unwrapped place.
        EXPECT_EQ(litPixels(0, 0, W(), H()), 1);
    }
}

TEST_F(PlayfieldFixture, TheShipCapturedMessageSoundsItsJingleInTheFrameItRunsOut)
{
    struct Case {
        int banner, timer;
        bool heard;
    } cases[] = {{BANNER_SHIP_CAUGHT, 1, false}, {BANNER_SHIP_CAUGHT, 0, true}, {BANNER_SHIP_CAUGHT, -1, false},
                 {15, 0, false}};
    for (const Case& c : cases) {
        // Otherwise the jingle of the timer 0 case could still be the current sound in the next
        // one.
        app->stopAudio();
        dg(DG_BANNER) = c.banner;
        dg(DG_BANNER_TIMER) = c.timer;
        paint();
        EXPECT_EQ(app->iSoundId_ == SND_SHIP_CAPTURED_MESSAGE, c.heard) << c.banner << " " << c.timer;
    }
}

// Each pass adds 2 to both counters; the scroll stays within 0..H-1 and the twinkle modulo its
// period 16, which draws the same field as counters growing without bound.
TEST_F(PlayfieldFixture, StarCountersStayWithinTheirPeriodsAndTheFieldRepeats)
{
    app->initStars();
    ASSERT_EQ(app->getCurrentPhase(), PHASE_GAME);
    Graphics* g = app->m_screenBuffer->getGraphics();
    auto field = [&] {
        buffer()->fill(0xFF000000u);
        g->setClip(0, 0, W(), H());
        app->drawOverlay(g, GameLoop::OVERLAY_STARS);
        return buffer()->copy();
    };
    // Passes of 2 pixels and 2 twinkle counts that bring both back where they began: a whole
    // screen height of scrolling, and a multiple of the twinkle's 16.
    const int passes = std::lcm(H() / std::gcd(H(), 2), 8);
    for (int dir : {1, -1}) {
        dg(DG_STAR_DIR) = dir;
        dg(DG_STAR_SCROLL) = 0;
        dg(DG_STAR_TWINKLE) = 0;
        const QImage first = field();
        for (int pass = 2; pass <= passes; ++pass) {
            app->drawOverlay(g, GameLoop::OVERLAY_STARS);
            ASSERT_GE(dg(DG_STAR_SCROLL), 0) << "dir " << dir << " pass " << pass;
            ASSERT_LT(dg(DG_STAR_SCROLL), H()) << "dir " << dir << " pass " << pass;
            ASSERT_GE(dg(DG_STAR_TWINKLE), 0) << "dir " << dir << " pass " << pass;
            ASSERT_LT(dg(DG_STAR_TWINKLE), 16) << "dir " << dir << " pass " << pass;
        }
        EXPECT_EQ(field(), first) << "dir " << dir;
    }
}

TEST_F(PlayfieldFixture, DrawObjectPaintsTheGameSpritesFrameForAnId)
{
    // Nine frames for each 25 ids: the pose for r = 0, then r / 3 + 1, and r = 24 back to the pose.
    struct Case {
        // Traced for 73: 73 = 2 * 25 + 23, so the frame is 2 * 9 + 23 / 3 + 1 = 26.
        int id, frame;
    } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {11, 4}, {21, 8}, {23, 8}, {24, 0},
                 {25, 9}, {26, 10}, {49, 9}, {50, 18}, {73, 26}, {74, 18}, {299, 99}};
    for (const Case& c : cases)
        EXPECT_EQ(GameLoop::objectFrameForId(c.id), c.frame) << "id " << c.id;

    Graphics* g = app->m_screenBuffer->getGraphics();
    Sprodel* game = app->m_SpritesList[6];
    for (int id : {1, 26, 299}) {
        buffer()->fill(0xFF000000u);
        g->setClip(0, 0, W(), H());
        game->paintFrame(g, GameLoop::objectFrameForId(id), 60, 70, 0);
        const QImage expected = buffer()->copy();
        // Guards against two black pictures passing as equal.
        ASSERT_GT(litPixels(60, 70, sh(), sh()), 0) << "id " << id;
        buffer()->fill(0xFF000000u);
        app->drawObject(g, id, 60, 70);
        EXPECT_EQ(buffer()->copy(), expected) << "id " << id;
    }
    buffer()->fill(0xFF000000u);
    // A negative id must draw nothing.
    app->drawObject(g, -1, 60, 70);
    EXPECT_EQ(litPixels(0, 0, W(), H()), 0);
}

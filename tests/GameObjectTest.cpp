// Tests of the animated sprite instance: animation ticks, holds, freezing and fixed-point position.
#include "SpriteFixtures.h"
#include "sprites/GameObject.h"
#include "sprites/Sprodel.h"
#include <climits>
#include <gtest/gtest.h>

using namespace spritefixtures;

namespace {

// Frames 0, 1, 2 show one pixel of colours 1, 2, 3; animation 0 cycles them one tick each,
// animation 1 holds frame 1 after one tick of frame 0, animation 2 shows frame 2 for two ticks.
class GameObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Module n is the single pixel in column n of the 3x1 picture, which holds colour n + 1,
        // so a colour read back from a canvas tells which frame was painted.
        Description d;
        d.modules = {{0, 0, 1, 1}, {1, 0, 1, 1}, {2, 0, 1, 1}};
        d.frames = {{1, 1, 0, 0, {{0, 0, 0, 0}}}, {1, 1, 0, 0, {{1, 0, 0, 0}}}, {1, 1, 0, 0, {{2, 0, 0, 0}}}};
        // A step opens with its frame and its ticks: {2, 2, ...} keeps frame 2 for two ticks, and
        // 255 ticks is the hold.
        d.anims = {{{0, 1, 0, 0, 0}, {1, 1, 0, 0, 0}, {2, 1, 0, 0, 0}},
                   {{0, 1, 0, 0, 0}, {1, 255, 0, 0, 0}},
                   {{2, 2, 0, 0, 0}}};
        const Bytes description = encodeDescription(d, 0x00E0);
        // A fatal failure here keeps the test body from running on a sprite that did not load.
        ASSERT_TRUE(sprite.loadAnims(description.data(), 0, static_cast<int>(description.size())));
        const Bytes picture = encodePicture(3, 1, {1, 2, 3});
        ASSERT_TRUE(sprite.loadImage(picture.data(), 0, static_cast<int>(picture.size()), false));
    }

    // Declared before the object, whose initialiser takes its address; members are built in this
    // order and destroyed in reverse.
    Sprodel sprite;
    GameObject object{0, &sprite};
};

TEST_F(GameObjectTest, StartsWithoutAnimationAndPaintsNothing)
{
    GameObject fresh(7, &sprite);
    EXPECT_EQ(fresh.m_nAnim, -1);
    EXPECT_EQ(fresh.m_nType, 7);
    EXPECT_EQ(fresh.m_pSprite, &sprite);
    Canvas canvas(8, 8);
    fresh.paint(canvas.g());
    fresh.update();
    EXPECT_TRUE(canvas.blank());
}

TEST_F(GameObjectTest, ThreeStepAnimationCyclesAndMarksItsEnd)
{
    // State is recorded before each update, so entry i is what i updates have led to. The third
    // update wraps from step 2 to step 0 and sets the end flag, which then stays set through the
    // second round.
    object.setAnim(0);
    std::vector<int> shown;
    std::vector<bool> ended;
    for (int tick = 0; tick < 5; ++tick) {
        shown.push_back(object.m_nAnimFrame);
        ended.push_back(object.m_bAnimEnded);
        object.update();
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 0, 1}));
    EXPECT_EQ(ended, (std::vector<bool>{false, false, false, true, true}));
}

TEST_F(GameObjectTest, SetAnimWithThePlayingAnimationDoesNotRestart)
{
    object.setAnim(0);
    object.update();
    object.setAnim(0);
    EXPECT_EQ(object.m_nAnimFrame, 1);
    EXPECT_EQ(object.m_nAnimTime, 1);
    // Another animation number does restart: step and time fall from 1 back to 0.
    object.setAnim(2);
    EXPECT_EQ(object.m_nAnimFrame, 0);
    EXPECT_EQ(object.m_nAnimTime, 0);
    EXPECT_FALSE(object.m_bAnimEnded);
}

TEST_F(GameObjectTest, AStepOfTwoTicksShowsForTwoTicks)
{
    // m_nAnimFrame counts steps, not sprite frames: animation 2 shows sprite frame 2 from its only
    // step, 0. The second update uses up the step's two ticks and wraps to the same step, so just
    // the end flag tells that a round is over.
    object.setAnim(2);
    object.update();
    EXPECT_EQ(object.m_nAnimFrameTime, 1);
    EXPECT_FALSE(object.m_bAnimEnded);
    object.update();
    EXPECT_EQ(object.m_nAnimFrame, 0);
    EXPECT_EQ(object.m_nAnimFrameTime, 0);
    EXPECT_TRUE(object.m_bAnimEnded);
}

TEST_F(GameObjectTest, AHoldStepStaysForEver)
{
    object.setAnim(1);
    // The first update leaves step 0; the other nine find the hold and change nothing, and
    // reaching it counts as the animation's end.
    for (int tick = 0; tick < 10; ++tick)
        object.update();
    EXPECT_EQ(object.m_nAnimFrame, 1);
    EXPECT_EQ(object.m_nAnimTime, 0);
    EXPECT_TRUE(object.m_bAnimEnded);
}

TEST_F(GameObjectTest, PositionIsFixedPointAndPaintRoundsDown)
{
    object.setPosition(240, 400);
    EXPECT_EQ(object.m_nX, 245760);
    EXPECT_EQ(object.m_nY, 409600);
    object.setAnim(0);
    object.update(); // step 1: colour 2
    Canvas canvas(250, 410);
    // 1023 is the largest fraction still inside pixel 240: 246783 / 1024 is just under 241, so
    // rounding to nearest would paint at 241.
    object.m_nX += 1023;
    object.paint(canvas.g());
    EXPECT_EQ(canvas.indexAt(240, 400), 2);
    EXPECT_EQ(canvas.indexAt(241, 400), 0);
    // The old position was taken by the update, before the 1023 was added.
    EXPECT_EQ(object.m_nOldX, 245760);
}

// Positions are stored as pixels x 1024, which overflows beyond 2,097,151 pixels either way; such a
// position stops at the edge the fixed point holds.
TEST_F(GameObjectTest, APositionBeyondTheFixedPointStopsAtItsEdge)
{
    const int edge = INT_MAX / 1024;
    // edge is 2097151 and edge * 1024 is 2147482624; one pixel more would give 2147483648, one
    // above INT_MAX. The lower limit mirrors the upper, so INT_MIN stops at -2147482624.
    struct Case {
        int pixels, fixed;
    } cases[] = {{-240, -245760}, {edge, edge * 1024}, {edge + 1, edge * 1024}, {INT_MAX, edge * 1024},
                 {-edge, -edge * 1024}, {INT_MIN, -edge * 1024}};
    for (const Case& c : cases) {
        object.setPosition(c.pixels, c.pixels);
        EXPECT_EQ(object.m_nX, c.fixed) << c.pixels;
        EXPECT_EQ(object.m_nY, c.fixed) << c.pixels;
    }
}

TEST_F(GameObjectTest, FreezeFlagsStopUpdateOrTheAnimation)
{
    object.setAnim(0);
    object.setPosition(10, 20);
    // With this flag update leaves even the old position alone: it stays 0 although the object now
    // stands at 10, 20.
    object.m_nFlags = GameObject::kFreezeUpdate;
    object.update();
    EXPECT_EQ(object.m_nOldX, 0);
    EXPECT_EQ(object.m_nOldY, 0);
    EXPECT_EQ(object.m_nAnimFrame, 0);
    EXPECT_EQ(object.m_nAnimTime, 0);

    // Replaces the first flag. The old position follows again, while the animation stays on step
    // 0.
    object.m_nFlags = GameObject::kFreezeAnim;
    object.update();
    EXPECT_EQ(object.m_nOldX, 10 * 1024);
    EXPECT_EQ(object.m_nAnimFrame, 0);
}

TEST_F(GameObjectTest, AnAnimationTheSpriteLacksIsNotPlayed)
{
    // The sprite has animations 0 to 2 only.
    object.setAnim(9);
    object.update();
    EXPECT_EQ(object.m_nAnimFrame, 0);
    // With no sprite at all, setAnim, update and paint must each cope with the null pointer.
    GameObject orphan(0, nullptr);
    orphan.setAnim(0);
    orphan.update();
    Canvas canvas(8, 8);
    orphan.paint(canvas.g());
    EXPECT_EQ(orphan.m_nAnimFrame, 0);
    EXPECT_TRUE(canvas.blank());
}

} // namespace

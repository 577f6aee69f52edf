// The game's own sprites, read from its resources: every frame the game names is painted, at its size.
#include "AppFixture.h"
#include "resources/ResourceManager.h"
#include "sprites/Sprodel.h"
#include <QImage>
#include <memory>
#include <vector>

namespace {

std::vector<int> range(int first, int last)
{
    std::vector<int> frames;
    for (int f = first; f <= last; ++f)
        frames.push_back(f);
    return frames;
}

std::vector<int> join(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The frames the game addresses in each sprite; the others may be empty.
struct NamedFrames {
    int sprite;
    std::vector<int> frames;
};

const NamedFrames kNamedFrames[] = {
    {0, {0}},
    {GameLoop::kSpriteMenuIcons,
     {ICON_PLAYERS, ICON_START, ICON_STAGE, ICON_DIFFICULTY, ICON_STORE, ICON_LANGUAGE, ICON_PLAY, ICON_HIGH_SCORES,
      ICON_BOOK, ICON_ENEMIES, ICON_SCORING, ICON_CONTROLS, ICON_HELP, ICON_ABOUT, ICON_SOUND, ICON_YES, ICON_NO,
      ICON_BACK, ICON_TOUCH_CONTROLS}},
    {4, join(range(0, 8), range(22, 47))},
    {6, range(0, 303)},
    {8, {0}},
    {10, {0}},
    {12, {0}},
    {14, range(0, 16)},
    {16, {0, 1}},
    {18, {0, 1}},
};

// Frame sizes the layout of the game and its controls relies on.
struct FrameSize {
    int sprite, first, last, width, height; // a height of 0 is not checked
};

const FrameSize kFrameSizes[] = {
    {4, 22, 25, 32, 32}, {4, 26, 27, 16, 16}, {4, 28, 30, 32, 32},
    {6, 0, 303, 16, 16}, {14, 5, 8, 60, 52}, {14, 9, 10, 59, 59},
    {14, 11, 12, 33, 20}, {14, 13, 16, 27, 48}, {16, 0, 0, 230, 22},
    {16, 1, 1, 230, 66}, {18, 0, 0, 24, 0}, {18, 1, 1, 212, 0},
};

class ShippedSprites : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        app->loadSpriteSets();
        // The maker's logo is loaded by its own screen, not by the loading step.
        app->m_pRM->resManagerInit("s", GameLoop::kSpriteListSize, aryPACKAGE_SPRODEL);
        int descriptionLength = 0, pictureLength = 0;
        std::unique_ptr<byte[]> description(app->m_pRM->resManagerRead(0, &descriptionLength));
        std::unique_ptr<byte[]> picture(app->m_pRM->resManagerRead(1, &pictureLength));
        app->m_pRM->resManagerClose();
        ASSERT_TRUE(description && picture);
        ASSERT_TRUE(logo.loadAnims(description.get(), 0, descriptionLength));
        ASSERT_TRUE(logo.loadImage(picture.get(), 0, pictureLength, false));
    }

    Sprodel* sprite(int k) { return k == 0 ? &logo : app->m_SpritesList[k]; }

    // Opaque pixels of one frame painted at the centre of a magenta canvas.
    int paintedPixels(Sprodel* s, int frame)
    {
        Image canvas(new QImage(600, 400, QImage::Format_RGB32));
        QImage* pixels = static_cast<QImage*>(canvas.getQImage());
        pixels->fill(0xFFFF00FFu);
        s->paintFrame(canvas.getGraphics(), frame, 300, 200, 0);
        int painted = 0;
        for (int y = 0; y < pixels->height(); ++y)
            for (int x = 0; x < pixels->width(); ++x)
                painted += pixels->pixel(x, y) != 0xFFFF00FFu;
        return painted;
    }

    Sprodel logo;
};

} // namespace

TEST_F(ShippedSprites, EveryNamedFrameIsPainted)
{
    for (const NamedFrames& named : kNamedFrames) {
        Sprodel* s = sprite(named.sprite);
        ASSERT_NE(s, nullptr) << "sprite " << named.sprite;
        for (int frame : named.frames)
            EXPECT_GT(paintedPixels(s, frame), 0) << "sprite " << named.sprite << " frame " << frame;
    }
}

// The menu tables are checked against this count when the game is built.
TEST_F(ShippedSprites, TheMenuIconSpriteHasTheFramesTheMenusCount)
{
    EXPECT_EQ(sprite(GameLoop::kSpriteMenuIcons)->m_nFrames, ICON_FRAME_COUNT);
}

TEST_F(ShippedSprites, FramesHaveTheSizesTheLayoutNeeds)
{
    for (const FrameSize& size : kFrameSizes)
        for (int frame = size.first; frame <= size.last; ++frame) {
            Sprodel* s = sprite(size.sprite);
            EXPECT_EQ(s->getFrameWidth(frame), size.width) << "sprite " << size.sprite << " frame " << frame;
            if (size.height) {
                EXPECT_EQ(s->getFrameHeight(frame), size.height) << "sprite " << size.sprite << " frame " << frame;
            }
        }
    EXPECT_EQ(app->spriteHeight, 16);
    EXPECT_EQ(sprite(18)->getFramePosX(0), 12); // the slider knob's anchor
    // The game sprite's frames are anchored at their top-left corner.
    for (int frame = 0; frame <= 303; ++frame) {
        EXPECT_EQ(sprite(6)->getFramePosX(frame), 0) << frame;
        EXPECT_EQ(sprite(6)->getFramePosY(frame), 0) << frame;
    }
}

// Start-up loading: its steps, the row of dots, and the sprite sets it loads.
#include "AppFixture.h"
#include "game/GameRecord.h"
#include "sprites/Sprodel.h"
#include <QImage>

namespace {
// The x of every dot on the loading screen's dot row.
std::vector<int> dotColumns(GameLoop* app)
{
    const QImage* buffer = static_cast<QImage*>(app->m_screenBuffer->getQImage());
    std::vector<int> dots;
    const int y = app->m_nScreenHeight - 4;
    for (int x = 0; x < app->m_nScreenWidth; ++x)
        if (buffer->pixel(x, y) != 0xFF000000u && (x == 0 || buffer->pixel(x - 1, y) == 0xFF000000u))
            dots.push_back(x);
    return dots;
}
}

TEST_F(AppFixture, LoadingDotsGrowOneStepPerFrame)
{
    frame(); // the init frame enters loading: no dot yet
    EXPECT_EQ(app->getCurrentPhase(), PHASE_LOADING);
    EXPECT_TRUE(dotColumns(app).empty());
    frame(); // step 0
    EXPECT_EQ(dotColumns(app), (std::vector<int>{2, 8, 14, 20}));
    for (int i = 1; i < 10; ++i)
        frame();
    EXPECT_EQ(app->loadingStep, 10);
    const std::vector<int> dots = dotColumns(app);
    ASSERT_FALSE(dots.empty());
    EXPECT_EQ(dots.back(), 236);
    EXPECT_EQ(dots.size(), 40u);
}

TEST_F(AppFixture, LoadingReadsEverySpriteSetFromTheGamesOwnResources)
{
    for (int i = 0; i < 10; ++i) // up to step 7, the sprite sets
        frame();
    ASSERT_NE(app->m_SpritesList, nullptr);
    for (int k = 0; k < GameLoop::kSpriteListSize; ++k) {
        if (k < 2 || k % 2 == 1) {
            EXPECT_EQ(app->m_SpritesList[k], nullptr) << k;
            continue;
        }
        ASSERT_NE(app->m_SpritesList[k], nullptr) << k;
        EXPECT_GT(app->m_SpritesList[k]->m_nFrames, 0) << "sprite set " << k;
    }
    EXPECT_EQ(app->spriteHeight, 16);
}

TEST_F(AppFixture, TheFrameThatRunsTheLastStepShowsTheFirstMenu)
{
    for (int i = 0; i < 11; ++i)
        frame();
    ASSERT_EQ(app->getCurrentPhase(), PHASE_LOADING);
    ASSERT_EQ(app->loadingStep, 10);
    frame();
    EXPECT_EQ(app->getCurrentPhase(), PHASE_MENU);
    EXPECT_EQ(app->iMenuIndex_, MENU_SOUND_QUESTION);
    EXPECT_EQ(app->iMenuPos_, 2) << "the first answer is selected";
    // That frame already shows the menu's frame instead of the dots.
    const QImage* buffer = static_cast<QImage*>(app->m_screenBuffer->getQImage());
    int frameColour = 0;
    for (int y = 0; y < buffer->height(); ++y)
        for (int x = 0; x < buffer->width(); ++x)
            frameColour += buffer->pixel(x, y) == 0xFF55AA55u;
    EXPECT_GT(frameColour, 100);
    EXPECT_TRUE(dotColumns(app).empty());
}

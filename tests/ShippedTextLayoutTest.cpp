// The shipped fonts and text packs through the game's readers: every language loads whole, names convert, help pages wrap, the pause message shows.
#include "AppFixture.h"
#include "text/FontIds.h"
#include "text/FontString.h"
#include "text/TextIds.h"
#include <QImage>
#include <memory>

namespace {

class ShippedTextLayout : public AppFixture, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        app->iTxtStartLanguage_ = GetParam();
        for (int i = 0; i < 14; ++i)
            frame();
    }
    QImage* screen() { return static_cast<QImage*>(app->m_screenBuffer->getQImage()); }
};

} // namespace

TEST_P(ShippedTextLayout, EveryTextLoadsAndEveryHelpPageFitsItsWidth)
{
    ASSERT_TRUE(app->fntIsLoaded(FNT_TEXT));
    ASSERT_TRUE(app->fntIsLoaded(FNT_TITLE));
    EXPECT_EQ(app->FONT_TEXT_HEIGHT, 14);
    EXPECT_EQ(app->FONT_TITLE_HEIGHT, 21);
    EXPECT_EQ(app->sTxtPackLoaded_[0], GetParam());
    for (int id = 0; id < 5; ++id)
        EXPECT_NE(app->vTxtWordsLanguage_[id], nullptr) << "language name " << id;
    for (int id = 0; id < TXT_STRING_COUNT; ++id) {
        std::unique_ptr<FNT_STRING_FORMAT> s(app->txtGetString(id));
        EXPECT_EQ(s->length == 0, id == TXT_EMPTY) << "text " << id;
    }
    // The text page's width with the scroll bar, the narrower of its two.
    app->fntFontSet(FNT_TEXT);
    const int width = app->m_nScreenWidth - 34 - 6;
    for (int id : {TXT_HELP_HOW_TO_PLAY, TXT_HELP_ENEMIES, TXT_HELP_CAPTURE, TXT_HELP_CHALLENGING, TXT_HELP_CONTROLS}) {
        const short* record = app->txtPrecalcTextSize(id, width);
        ASSERT_NE(record, nullptr);
        const int lines = (record[0] - 5) / 2;
        EXPECT_GT(lines, 1) << "text " << id;
        // A line may reach one spacing past the box: the spacing after its last glyph.
        for (int k = 0; k < lines; ++k)
            EXPECT_LE(record[6 + 2 * k], width + app->iFntCurLetterSpace_) << "text " << id << " line " << k;
    }
}

TEST_P(ShippedTextLayout, ThePauseScreenShowsTheMessageInTheMiddle)
{
    app->hideNotify();
    app->showNotify();
    frame();
    int left = screen()->width(), right = -1, top = -1, bottom = -1;
    for (int y = 0; y < screen()->height(); ++y)
        for (int x = 0; x < screen()->width(); ++x)
            if ((screen()->pixel(x, y) & 0xFFFFFFu) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = top < 0 ? y : top;
                bottom = y;
            }
    ASSERT_GE(right, 0) << "nothing drawn";
    // Centred in the box (5, 0, W - 10, H - 20) within a pixel or two of rounding.
    EXPECT_NEAR(left + right, 5 + (app->m_nScreenWidth - 5), 3);
    EXPECT_NEAR(top + bottom, app->m_nScreenHeight - 20, 16);
    EXPECT_LT(bottom - top, 3 * 14);
}

INSTANTIATE_TEST_SUITE_P(ShippedTextLayoutTest, ShippedTextLayout, ::testing::Values(0, 1, 2, 3, 4));

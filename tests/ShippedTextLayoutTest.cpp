// The shipped fonts and text packs through the game's readers: every language loads whole, names convert, help pages wrap, the pause message shows, the game's messages fit.
#include "AppFixture.h"
#include "DrawnBox.h"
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
    const QRect drawn = drawnBox(*screen());
    ASSERT_FALSE(drawn.isEmpty()) << "nothing drawn";
    // Centred in the box (5, 0, W - 10, H - 20) within a pixel or two of rounding.
    EXPECT_NEAR(drawn.left() + drawn.right(), 5 + (app->m_nScreenWidth - 5), 3);
    EXPECT_NEAR(drawn.top() + drawn.bottom(), app->m_nScreenHeight - 20, 16);
    EXPECT_LT(drawn.bottom() - drawn.top(), 3 * 14);
}

// The game's one-line messages, built as the overlay builds them with the largest numbers they
// show, fit the screen; the results' numbers fit after the widest results label.
TEST_P(ShippedTextLayout, EveryGameMessageFitsTheScreen)
{
    auto text = [&](int id) {
        std::unique_ptr<wchar_t[]> s(app->txtConvertTextToString(id));
        return s ? std::wstring(s.get()) : std::wstring();
    };
    // A three-digit stage and the largest bonus.
    const int stage = 255, bonus = 10000;
    const struct {
        const char* what;
        std::wstring line;
    } lines[] = {
        {"player line", text(TXT_PLAYER) + L" 2"},
        {"stage line", text(TXT_STAGE) + L" " + std::to_wstring(stage)},
        {"challenging-stage banner, upper line", text(TXT_CHALLENGING_STAGE)},
        {"challenging-stage banner, middle line", text(TXT_STAGE)},
        {"ready", text(TXT_READY)},
        {"ready, player", L" " + text(TXT_PLAYER) + L" 2"},
        {"game over", text(TXT_GAME_OVER)},
        {"fighter captured", text(TXT_FIGHTER_CAPTURED)},
        {"hits", text(TXT_CHALLENGE_HITS) + L" 40"},
        {"bonus", text(TXT_BONUS) + L" " + std::to_wstring(bonus)},
        {"perfect", text(TXT_PERFECT)},
        {"perfect bonus", text(TXT_SPECIAL) + L" " + text(TXT_BONUS) + L" " + std::to_wstring(bonus) + L" " + text(TXT_PTS)},
        {"results title", text(TXT_RESULTS)},
        {"score panel", text(TXT_HIGH_SCORE)},
    };
    app->fntFontSet(FNT_TEXT);
    const int w = app->m_nScreenWidth;
    for (const auto& l : lines)
        EXPECT_LE(app->txtGetStringWidth(l.line.c_str()), w) << "language " << GetParam() << ": " << l.what;
    int label = 0;
    for (int id : {TXT_SHOTS_FIRED, TXT_NUMBER_OF_HITS, TXT_HIT_MISS_RATIO})
        label = std::max(label, app->txtGetStringWidth(id));
    EXPECT_LE(w / 4 + label + app->txtGetStringWidth(L"   9999"), w) << "language " << GetParam() << ": results";
}

INSTANTIATE_TEST_SUITE_P(ShippedTextLayoutTest, ShippedTextLayout, ::testing::Values(0, 1, 2, 3, 4));

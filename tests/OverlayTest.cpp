// The game's overlay on the shipped fonts, texts and sprites: messages, the challenging-stage result, the score panel and the results screen.
#include "GameFixture.h"
#include "sprites/Sprodel.h"
#include "text/FontIds.h"
#include "text/TextIds.h"
#include <QImage>
#include <memory>
#include <string>
#include <vector>

namespace {
// A line of text as the overlay must draw it: the string, where, in which ink, with which anchor.
struct Line {
    // Text as drawn, including leading spaces: the fixture measures and draws the string
    // unchanged, so the spaces count towards its width and shift a centred line.
    std::wstring text;
    // With HCENTER, x is the middle of the line, otherwise its left edge; y is the top row.
    // palette takes one of the INK_ values.
    int x, y, palette, anchor;
};

// Checks the overlay by pixels: a test sets game data, paints, then compares the screen with the
// same text drawn alone on a black canvas, or counts lit pixels where nothing may show. Both
// methods treat any colour other than black as ink, so they need a dark background behind the
// text.
class OverlayFixture : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        // A fatal failure inside a helper returns from that helper alone; the macro makes SetUp
        // return as well, so the later steps don't run on a half-started game.
        ASSERT_NO_FATAL_FAILURE(startUnderControl());
        darkField();
        // The tests stack lines at multiples of F(). With a height of 0 the rows H/2 - F() and H/2
        // would coincide and the message band would shrink to 20 rows.
        ASSERT_GT(F(), 0) << "the text font is not loaded";
    }

    int F() { return app->FONT_MENU_HEIGHT; }
    QImage* screen() { return static_cast<QImage*>(app->m_screenBuffer->getQImage()); }
    void paint() { app->paintLevelAndObjects(app->m_screenBuffer->getGraphics()); }

    std::wstring text(int id)
    {
        // The unique_ptr takes over the returned array and releases it with delete[]; a null
        // result becomes an empty string instead of being dereferenced.
        std::unique_ptr<wchar_t[]> s(app->txtConvertTextToString(id));
        return s ? std::wstring(s.get()) : std::wstring();
    }

    // Where a line's ink may fall: its measured width from the anchored x, one font height down.
    QRect lineBox(const Line& l)
    {
        // The font is selected again here because painting the screen may have left another one
        // current, and both the width and the height below are read from the app's font state.
        app->fntFontSet(FNT_TEXT);
        const int w = app->fntGetStringWidth(l.text.c_str());
        int x = l.x;
        // A 41 pixel wide line centred on x = 113 starts at 113 - 20 = 93, since the shift rounds
        // the half width down.
        if (l.anchor & HCENTER)
            x -= w >> 1;
        // Clipping to the screen keeps the pixel loops from reading outside the images when a line
        // is wider than the screen or runs past its edge.
        return QRect(x, l.y, w, app->iFntFontHeight_()).intersected(QRect(0, 0, W(), H()));
    }

    // The screen shows exactly the pixels of the line drawn alone, inside the line's box.
    void expectDrawn(const Line& l, const std::string& what)
    {
        QImage reference(W(), H(), QImage::Format_RGB32);
        reference.fill(0xFF000000u);
        Image canvas(new QImage(W(), H(), QImage::Format_RGB32));
        // Opaque black makes untouched pixels read as zero once the alpha byte is masked off,
        // which is how ink is told from background.
        static_cast<QImage*>(canvas.getQImage())->fill(0xFF000000u);
        Graphics* g = canvas.getGraphics();
        g->setClip(0, 0, W(), H());
        app->fntFontSet(FNT_TEXT);
        app->fntSetPalette(l.palette);
        app->fntDrawString(g, l.text.c_str(), l.x, l.y, l.anchor);
        const QImage& ref = *static_cast<QImage*>(canvas.getQImage());
        // Taken from the same line that was just drawn, so the box and the reference agree on
        // anchor and font.
        const QRect box = lineBox(l);
        int inked = 0, wrong = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                const bool ink = (ref.pixel(x, y) & 0xFFFFFFu) != 0;
                inked += ink;
                // A neighbouring line may touch the box's outer columns.
                const bool edge = x == box.left() || x == box.right();
                // Inside the box black pixels must match too, so stray ink between the letters
                // fails. In the first and last column a pixel is compared only where the reference
                // has ink.
                wrong += (ink || !edge) && ref.pixel(x, y) != screen()->pixel(x, y);
            }
        // Without this, an empty string or a box wholly off the screen would compare no ink and
        // pass.
        EXPECT_GT(inked, 0) << what << ": the expected line draws nothing";
        EXPECT_EQ(wrong, 0) << what << ": the screen differs from \"" << QString::fromWCharArray(l.text.c_str()).toStdString()
                            << "\" at (" << l.x << ", " << l.y << ")";
    }

    int litIn(const QRect& r)
    {
        int lit = 0;
        // QRect's bottom() and right() are inclusive, hence <=; an empty rectangle runs no
        // iterations and gives 0.
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                lit += (screen()->pixel(x, y) & 0xFFFFFFu) != 0;
        return lit;
    }
    // The band of the message lines down to the ship-captured line, clear of the score panel and the ship row.
    QRect messageBand() { return QRect(0, H() / 2 - F(), W(), F() + 20 + F()); }
};
} // namespace

TEST_F(OverlayFixture, EveryBannerShowsItsLinesAndANegativeTimerHidesThem)
{
    const int cx = W() / 2, U = H() / 2 - F(), M = H() / 2;
    const std::wstring player1 = text(TXT_PLAYER) + L" 1", stage = text(TXT_STAGE);
    struct Case {
        const char* what;
        int banner, timer, level;
        // An empty list means that the whole message band must stay black.
        std::vector<Line> lines;
    } cases[] = {
        {"stage 1 start", -2, 10, 1, {{player1, cx, U, INK_CYAN, HCENTER}, {stage + L" 1", cx, M, INK_CYAN, HCENTER}}},
        {"stage 5 start", -2, 10, 5, {{stage + L" 5", cx, M, INK_CYAN, HCENTER}}},
        {"challenging stage", -3, 10, 3,
         {{text(TXT_CHALLENGING_STAGE), cx, U, INK_CYAN, HCENTER}, {stage, cx, M, INK_CYAN, HCENTER}}},
        {"first stage, timer 55", -6, 55, 1, {{player1, cx, U, INK_CYAN, HCENTER}}},
        {"first stage, timer 54", -6, 54, 1, {{stage + L" 1", cx, M, INK_CYAN, HCENTER}}},
        {"game over", -8, 10, 1, {{text(TXT_GAME_OVER), cx, U, INK_CYAN, HCENTER}}},
        {"ship captured", 13, 10, 1, {{text(TXT_FIGHTER_CAPTURED), cx, H() / 2 + 20, INK_RED, HCENTER}}},
        {"ready", 15, 10, 1, {{text(TXT_READY), cx, U, INK_CYAN, HCENTER}}},
        {"ready after a change of player", 20, 10, 1,
         {{text(TXT_READY), cx, U, INK_CYAN, HCENTER}, {L" " + player1, cx, M, INK_CYAN, HCENTER}}},
        {"timer -1", -2, -1, 1, {}},
        {"no message", 7, 10, 1, {}},
    };
    for (const Case& c : cases) {
        // The cases share one game, so banner, timer and level are set anew each time; the empty
        // cases at the end also prove that text from the case before is gone.
        dg(DG_BANNER) = c.banner;
        dg(DG_BANNER_TIMER) = c.timer;
        dg(DG_LEVEL) = c.level;
        paint();
        int inkOfLines = 0;
        for (const Line& l : c.lines) {
            expectDrawn(l, c.what);
            // Cut to the band so that the sum can equal the band's own count. This works while the
            // boxes of a case don't overlap, as shared ink would be counted twice.
            inkOfLines += litIn(lineBox(l).intersected(messageBand()));
        }
        // Nothing else is drawn in the message band.
        EXPECT_EQ(litIn(messageBand()), inkOfLines) << c.what;
    }
}

// The perfect line shows the bonus actually awarded, DG_GROUP_KILLS.
TEST_F(OverlayFixture, ChallengingResultAddsALinePerStepAndShowsTheBonusAwarded)
{
    const int cx = W() / 2, M = H() / 2;
    app->fntFontSet(FNT_TEXT);
    const int hitsLabel = app->txtGetStringWidth(TXT_CHALLENGE_HITS);
    const int bonusLabel = app->txtGetStringWidth(TXT_BONUS);
    dg(DG_BANNER) = GS_CHALLENGE_RESULT;

    // 32 hits: the count, then the bonus line, each centred as a pair.
    dg(DG_BONUS_HITS) = 32;
    dg(DG_GROUP_KILLS) = 3200;
    const int hitsW = app->fntGetStringWidth(L" 32"), bonusW = app->fntGetStringWidth(L" 3200");
    // Each half of the pair is shifted by half the other's width, so together they are centred.
    // With cx = 113, a 60 pixel label and a 20 pixel number, the label is centred on 103 and
    // covers 73 to 133, the number on 143 and covers 133 to 153.
    const Line hitsLabelLine{text(TXT_CHALLENGE_HITS), cx - hitsW / 2, M, INK_CYAN, HCENTER};
    const Line hitsLine{L" 32", cx + hitsLabel / 2, M, INK_CYAN, HCENTER};
    const Line bonusLabelLine{text(TXT_BONUS), cx - bonusW / 2, M + F(), INK_CYAN, HCENTER};
    const Line bonusLine{L" 3200", cx + bonusLabel / 2, M + F(), INK_CYAN, HCENTER};
    // The steps are cumulative: the hits label is expected throughout, the count from step 1, the
    // bonus label from step 2 and the bonus value from step 3.
    for (int step = 0; step <= 3; ++step) {
        dg(DG_RESULT_STEP) = step;
        dg(DG_BANNER_TIMER) = 30;
        paint();
        const std::string what = "step " + std::to_string(step);
        expectDrawn(hitsLabelLine, what);
        if (step >= 1)
            expectDrawn(hitsLine, what);
        else
            EXPECT_EQ(litIn(lineBox(hitsLine).adjusted(hitsLabel / 2 + 2, 0, 0, 0)), 0) << what;
        // Before step 2 the entire row below the hits line must be black across the screen, not
        // just the label's box.
        if (step >= 2)
            expectDrawn(bonusLabelLine, what);
        else
            EXPECT_EQ(litIn(QRect(0, M + F(), W(), F())), 0) << what;
        if (step >= 3)
            expectDrawn(bonusLine, what);
    }

    // All 40: the perfect line blinks four frames on and four off in step 2, then stays; the
    // bonus line of step 3 reads the 10000 awarded.
    dg(DG_BONUS_HITS) = 40;
    dg(DG_GROUP_KILLS) = 10000;
    const Line perfect{text(TXT_PERFECT), cx, M - F(), INK_RED, HCENTER};
    dg(DG_RESULT_STEP) = 2;
    for (int timer = 0; timer < 16; ++timer) {
        dg(DG_BANNER_TIMER) = timer;
        paint();
        // Timers 0 to 3 and 8 to 11 give an even quotient and hide the line; 4 to 7 and 12 to 15
        // show it. Timer 9 gives 9 / 4 = 2, hidden. Sixteen values cover two full blinks.
        const bool shown = (timer / 4) % 2 == 1;
        if (shown)
            expectDrawn(perfect, "step 2, timer " + std::to_string(timer));
        else
            EXPECT_EQ(litIn(lineBox(perfect)), 0) << "step 2, timer " << timer;
    }
    dg(DG_RESULT_STEP) = 3;
    // Timer 0 falls in a hidden phase of step 2, so finding the line here shows that step 3 no
    // longer blinks.
    dg(DG_BANNER_TIMER) = 0;
    paint();
    expectDrawn(perfect, "step 3");
    // Unlike the ordinary bonus, this is one string centred as a whole, so no half-width shifts
    // are needed.
    expectDrawn({text(TXT_SPECIAL) + L" " + text(TXT_BONUS) + L" 10000 " + text(TXT_PTS), cx, M + F(), INK_YELLOW,
                 HCENTER},
                "perfect bonus line");
    expectDrawn({text(TXT_CHALLENGE_HITS), cx - app->fntGetStringWidth(L" 40") / 2, M, INK_CYAN, HCENTER},
                "perfect hits label");
}

TEST_F(OverlayFixture, ScorePanelShowsSpareShipsAndHidesTheHighScoreWhenItShould)
{
    const int B = app->bottomPanelHeight(), shipY = H() - B - sh() - 10;
    const int T = app->topBarHeight();
    // Probes the middle half of eight cells, each sh() wide from x = 1, and counts those with any
    // ink. With sh() = 16, cell 2 is read from x = 37 to 44. Looking at eight cells catches a
    // sixth ship when 7 lives should show five.
    auto shipsShown = [&] {
        int n = 0;
        for (int j = 0; j < 8; ++j)
            n += litIn(QRect(1 + j * sh() + sh() / 4, shipY, sh() / 2, sh())) > 0;
        return n;
    };
    dg(DG_SCORE) = 1230;
    dg(DG_SCORE_BEFORE) = 1230;
    // Differs from the score, so drawing the wrong one of the two values would be noticed.
    dg(DG_HIGH_SCORE) = 30000;
    const Line highScore{text(TXT_HIGH_SCORE), W() / 2, T, INK_RED, HCENTER};
    const Line highValue{L"30000", W() / 2, T + F(), INK_WHITE, HCENTER};
    struct Case {
        const char* what;
        // ships is the number of icons expected, which is not simply lives: 7 lives show 5, and
        // difficulty 3 shows none despite 3 lives.
        int lives, difficulty, playerState, partnerSlot, ships;
        bool highScoreShown;
    } cases[] = {
        {"7 lives", 7, 0, PS_CONTROL, 0, 5, true},
        {"2 lives", 2, 1, PS_CONTROL, 0, 2, true},
        {"no lives", 0, 0, PS_CONTROL, 0, 0, true},
        {"challenging stages only", 3, 3, PS_CONTROL, 0, 0, false},
        {"players switching", 2, 0, PS_SWITCH, 0, 2, false},
        {"players returning", 2, 0, PS_RETURN, 0, 2, false},
        {"ship held by a boss", 2, 0, PS_CONTROL, -1, 2, false},
    };
    for (const Case& c : cases) {
        dg(DG_LIVES) = c.lives;
        app->gameDifficulty = c.difficulty;
        dg(DG_PLAYER_STATE) = c.playerState;
        dg(DG_PARTNER_SLOT) = c.partnerSlot;
        paint();
        EXPECT_EQ(shipsShown(), c.ships) << c.what;
        expectDrawn({L"1" + text(TXT_UP), 2 * app->txtGetStringWidth(TXT_UP) / 3, T, INK_RED, LEFT}, c.what);
        expectDrawn({L"1230", 2 * app->txtGetStringWidth(TXT_UP) / 3, T + F(), INK_WHITE, LEFT}, c.what);
        if (c.highScoreShown) {
            expectDrawn(highScore, c.what);
            expectDrawn(highValue, c.what);
        } else {
            // The two counts are added, so leftover ink from either the label or the value fails
            // the case.
            EXPECT_EQ(litIn(lineBox(highScore)) + litIn(lineBox(highValue)), 0) << c.what;
        }
    }
}

TEST_F(OverlayFixture, ResultsScreenShowsCountsAndTheRatio)
{
    app->fntFontSet(FNT_TEXT);
    // The number column starts after the widest of the three labels: widths of 70, 95 and 88 would
    // put x2 at x1 + 95. The gap between label and number comes from the three spaces that begin
    // the value strings.
    int labels = 0;
    for (int id : {TXT_SHOTS_FIRED, TXT_NUMBER_OF_HITS, TXT_HIT_MISS_RATIO})
        labels = std::max(labels, app->txtGetStringWidth(id));
    const int x1 = W() / 4, x2 = x1 + labels;
    struct Case {
        int shots, hits;
        // 0 of 0 must give 0% rather than divide by zero, and 1 of 3 gives 33%, without decimals.
        std::wstring ratio;
    } cases[] = {{0, 0, L"   0%"}, {40, 30, L"   75%"}, {3, 0, L"   0%"}, {7, 7, L"   100%"}, {3, 1, L"   33%"}};
    for (const Case& c : cases) {
        dg(DG_STATE) = GS_RESULTS;
        dg(DG_SHOTS_FIRED) = c.shots;
        dg(DG_HITS) = c.hits;
        paint();
        const std::string what = std::to_string(c.hits) + " of " + std::to_string(c.shots);
        expectDrawn({text(TXT_RESULTS), W() / 2, H() / 2 - 2 * F(), INK_RED, HCENTER}, what);
        expectDrawn({text(TXT_SHOTS_FIRED), x1, H() / 2 - F(), INK_YELLOW, LEFT}, what);
        expectDrawn({L"   " + std::to_wstring(c.shots), x2, H() / 2 - F(), INK_YELLOW, LEFT}, what);
        expectDrawn({L"   " + std::to_wstring(c.hits), x2, H() / 2, INK_YELLOW, LEFT}, what);
        expectDrawn({text(TXT_HIT_MISS_RATIO), x1, H() / 2 + F(), INK_WHITE, LEFT}, what);
        expectDrawn({c.ratio, x2, H() / 2 + F(), INK_WHITE, LEFT}, what);
    }
}

TEST_F(OverlayFixture, LoadingBarFillsByItsPercentage)
{
    Graphics* g = app->m_screenBuffer->getGraphics();
    g->setClip(0, 0, W(), H());
    dg(DG_LOAD_PERCENT) = 50;
    // drawOverlay is called directly here instead of through paint(), so the test sets the clip
    // and blacks out the screen itself.
    screen()->fill(0xFF000000u);
    app->drawOverlay(g, GameLoop::OVERLAY_LOADING_BAR);
    // The bar is 180 pixels wide and centred, so 50 percent fills 90 of them: offset 89 is the
    // last filled column and 91 lies safely beyond. Row y + 10 is the middle of the screen.
    const int x = W() / 2 - 90, y = H() / 2 - 10;
    EXPECT_EQ(screen()->pixel(x + 89, y + 10) & 0xFFFFFFu, 0xFFFFFFu) << "filled half";
    EXPECT_EQ(screen()->pixel(x + 91, y + 10) & 0xFFFFFFu, 0x202020u) << "background beyond the fill";
    // The outline's right edge is at offset 180, one column past the 180 pixels of the bar's
    // interior.
    EXPECT_EQ(screen()->pixel(x + 180, y + 10) & 0xFFFFFFu, 0xFFFFFFu) << "outline";
}

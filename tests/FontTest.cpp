// Fonts: reading libraries and descriptors (sound and damaged), the font slots, measuring, and glyph drawing checked by pixel.
#include "TextAppFixture.h"
#include "graphics/ImageExt.h"
#include "text/FontIds.h"
#include <functional>

using namespace textfixtures;

namespace {

// Gives the tests of this file their own suite name; the canvas, the app and the encoders come
// from the shared fixture.
class FontTest : public TextAppFixture {};

// The fixture font with another height, so that two slots can be told apart.
FontDesc titleFont()
{
    // Height, baseline distance, space and spacing differ from the fixture font's 9, 7, 4 and 1,
    // so reading any of them tells which slot is current.
    FontDesc f = fixtureFont();
    f.height = 12;
    f.topDec = 9;
    f.space = 3;
    f.spacing = 2;
    return f;
}

} // namespace

TEST_F(FontTest, DescriptorWithAndWithoutMagic)
{
    initFonts(false);
    FontDesc old = fixtureFont();
    old.fac = false;
    old.flags = 0x1234;
    ASSERT_TRUE(loadFont(0, fixtureFont()));
    ASSERT_TRUE(loadFont(1, old));
    struct Case {
        int font, specials, flags;
    };
    for (const Case c : {Case{0, 1, 0}, Case{1, 0, 0x1234}}) {
        SCOPED_TRACE(c.font == 0 ? "FAC header" : "older header");
        app->fntFontSet(c.font);
        EXPECT_EQ(app->iFntFontHeight_(), 9);
        EXPECT_EQ(app->iFntFontTopDec_(), 7);
        EXPECT_EQ(app->byFntSpaceWidth_(), 4);
        EXPECT_EQ(app->iFntCurLetterSpace_, 1);
        EXPECT_EQ(app->iFntNbFontChars_(), static_cast<int>(fixtureFont().glyphs.size()));
        EXPECT_EQ(app->iFntNbFontSpecialChars_(), c.specials);
        EXPECT_EQ(app->iFntFlags_(), c.flags);
        EXPECT_EQ(app->fntGlyphWidth(G_A), 6);
        EXPECT_EQ(app->fntGlyphWidth(G_SPACE), 4);
        EXPECT_EQ(app->fntGlyphWidth(G_NBSP), 4);
        // The accented i is a special character only where the header has the section for it.
        EXPECT_EQ(app->fntGlyphWidth(G_I_ACUTE), c.specials ? 3 : 0);
        EXPECT_EQ(app->sFntCurLettersInfosIsSpecialChar_()[G_I_ACUTE], c.specials ? 0 : FontTables::kPlainGlyph);
    }
}

TEST_F(FontTest, NoSpecialCharactersLeaveTheComponentTablesNull)
{
    initFonts(false);
    FontDesc f = fixtureFont();
    f.specials.clear();
    ASSERT_TRUE(loadFont(0, f));
    EXPECT_EQ(app->vFntSpecialChairLettersIndex_(), nullptr);
    EXPECT_EQ(app->byFntSpecialChairLettersXOffset_(), nullptr);
    EXPECT_EQ(app->byFntSpecialChairLettersYOffset_(), nullptr);
    for (int g = 0; g < G_COUNT; ++g)
        EXPECT_EQ(app->sFntCurLettersInfosIsSpecialChar_()[g], FontTables::kPlainGlyph) << "glyph " << g;
    // An unlisted glyph measures nothing and draws nothing.
    app->fntDrawFontLetter(g(), G_I_ACUTE, 20, 20);
    EXPECT_EQ(inkedCount(), 0);
}

TEST_F(FontTest, LoadingALoadedFontChangesNothing)
{
    initFonts();
    ASSERT_TRUE(loadFont(1, titleFont()));
    EXPECT_EQ(app->iFntCurFont_, 1);
    const int8* widths = app->byFntCurLettersInfosWidth_();
    FontDesc other = fixtureFont();
    other.height = 30;
    EXPECT_FALSE(loadFont(0, other));
    EXPECT_EQ(app->iFntCurFont_, 1);
    EXPECT_EQ(app->iFntFontHeight_(), 12);
    EXPECT_EQ(app->byFntCurLettersInfosWidth_(), widths);
    app->fntFontSet(0);
    EXPECT_EQ(app->iFntFontHeight_(), 9);
}

TEST_F(FontTest, SwitchingFontsSwapsTheSlotsTablesAndSpacing)
{
    initFonts();
    const int8* widths0 = app->byFntCurLettersInfosWidth_();
    const ImageExt* image0 = app->imFntCurFont_();
    ASSERT_TRUE(loadFont(1, titleFont()));
    EXPECT_NE(app->byFntCurLettersInfosWidth_(), widths0);
    // The same id again only sets the spacing.
    const int8* widths1 = app->byFntCurLettersInfosWidth_();
    app->fntFontSet(1, 5);
    EXPECT_EQ(app->iFntCurLetterSpace_, 5);
    EXPECT_EQ(app->byFntCharSpacing_(), 2);
    EXPECT_EQ(app->byFntCurLettersInfosWidth_(), widths1);
    EXPECT_EQ(app->iFntFontHeight_(), 12);
    app->fntFontSet(0);
    EXPECT_EQ(app->byFntCurLettersInfosWidth_(), widths0);
    EXPECT_EQ(app->imFntCurFont_(), image0);
    EXPECT_EQ(app->iFntCurLetterSpace_, 1);
    app->fntFontSet(1);
    EXPECT_EQ(app->iFntCurLetterSpace_, 2);
    EXPECT_EQ(app->byFntSpaceWidth_(), 3);
    // An unloaded font cannot be made current by its id alone.
    app->fntFontSet(2);
    EXPECT_EQ(app->iFntCurFont_, 1);
}

TEST_F(FontTest, AnUnloadedFontIsNoFontWhenMadeCurrent)
{
    initFonts();
    ASSERT_TRUE(loadFont(1, titleFont()));
    app->fntFontUnload(0);
    EXPECT_TRUE(app->fntIsLoaded(1));
    EXPECT_EQ(app->iFntFontHeight_(), 12);
    // By id and spacing the empty slot becomes current, and the current font has no tables then.
    app->fntFontSet(0, 1);
    EXPECT_EQ(app->iFntCurFont_, 0);
    EXPECT_EQ(app->byFntCurLettersInfosWidth_(), nullptr);
    EXPECT_EQ(app->imFntCurFont_(), nullptr);
    EXPECT_EQ(app->iFntFontHeight_(), 0);
    std::unique_ptr<FNT_STRING_FORMAT> s = coded(u"AB");
    EXPECT_EQ(app->fntGetStringWidth(s.get()), 1);
    app->fntDrawString(g(), s.get(), 10, 10, 0);
    EXPECT_EQ(inkedCount(), 0);
    app->fntFontSet(1);
    EXPECT_EQ(app->fntGetStringWidth(s.get()), 14);
}

TEST_F(FontTest, UnloadingTheCurrentFontTwiceIsHarmless)
{
    initFonts();
    app->fntFontUnload(0);
    EXPECT_FALSE(app->fntIsLoaded(0));
    EXPECT_EQ(app->byFntCurLettersInfosWidth_(), nullptr);
    EXPECT_EQ(app->sFntCurLettersInfosIsSpecialChar_(), nullptr);
    EXPECT_EQ(app->imFntCurFont_(), nullptr);
    EXPECT_EQ(app->iFntCurFont_, 0);
    app->fntFontUnload(0);
    std::unique_ptr<FNT_STRING_FORMAT> s = coded(u"AB");
    app->fntDrawString(g(), s.get(), 10, 10, 0);
    EXPECT_EQ(inkedCount(), 0);
    // The slot can be filled again.
    EXPECT_TRUE(loadFont(0, fixtureFont()));
    app->fntDrawString(g(), s.get(), 10, 10, 0);
    EXPECT_GT(inkedCount(), 0);
}

TEST_F(FontTest, DamagedLibrariesLoadNoFont)
{
    const Bytes good = encodeLibrary(libraryCodes());
    struct Case {
        const char* name;
        Bytes library;
    };
    Bytes tooMany = encodeLibrary(std::vector<uint16_t>(255, 'A'));
    // Thirty bytes are the two-byte count and 14 code points, fewer than the count promises.
    Bytes cut(good.begin(), good.begin() + 30);
    const Case cases[] = {
        {"empty", {}}, {"one byte", {0}}, {"no code points", {0, 0}}, {"255 code points", tooMany},
        {"count past the element", cut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        debugLines = 0;
        // Each case runs a full init and uninit, so no library or font is carried over into the
        // next.
        app->fntFontInit();
        EXPECT_FALSE(app->fntReadCharLibrary(c.library.data(), static_cast<int>(c.library.size())));
        EXPECT_EQ(app->cFntCharList_, nullptr);
        EXPECT_FALSE(loadFont(0, fixtureFont()));
        EXPECT_FALSE(app->fntIsLoaded(0));
        // The font is refused only because there is no library to check its glyphs against; its
        // own bytes are good.
        EXPECT_EQ(debugLines, 2); // the library's line and the font's
        app->fntFontUninit();
    }
}

TEST_F(FontTest, DamagedDescriptorsLoadNoFont)
{
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
    };
    const Case cases[] = {
        {"header cut short", [](Bytes& d) { d.resize(10); }},
        {"older header cut short", [](Bytes& d) { d = {9, 7, 4}; }},
        {"plain count too large", [](Bytes& d) { d[7] = 1; }},
        {"special count too large", [](Bytes& d) { d[10] = 9; }},
        {"last record cut", [](Bytes& d) { d.pop_back(); }},
        {"glyph past the library", [](Bytes& d) { d[13] = G_COUNT; }},
        {"component past the library", [](Bytes& d) { d[d.size() - 3] = 200; }},
        {"special glyph past the library", [](Bytes& d) { d[d.size() - 10] = 253; }},
        {"glyph wider than 127", [](Bytes& d) { d[14] = 200; }},
        {"height 0", [](Bytes& d) { d[3] = 0; }},
        {"negative height", [](Bytes& d) { d[3] = 0xF0; }},
    };
    initFonts(false);
    const Bytes good = encodeDescriptor(fixtureFont());
    const Bytes picture = encodeFontPicture(fixtureFont(), kPictureWidth, kPictureHeight);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes d = good;
        c.damage(d);
        debugLines = 0;
        EXPECT_FALSE(app->fntFontLoadElements(0, d.data(), static_cast<int>(d.size()), picture.data(),
                                              static_cast<int>(picture.size())));
        EXPECT_FALSE(app->fntIsLoaded(0));
        EXPECT_EQ(app->iFntCurFont_, FNT_NONE);
        EXPECT_EQ(debugLines, 1);
    }
    // A damaged picture refuses the font as well.
    Bytes cutPicture(picture.begin(), picture.begin() + static_cast<long>(picture.size() / 2));
    EXPECT_FALSE(app->fntFontLoadElements(0, good.data(), static_cast<int>(good.size()), cutPicture.data(),
                                          static_cast<int>(cutPicture.size())));
    EXPECT_FALSE(app->fntIsLoaded(0));
    EXPECT_TRUE(app->fntFontLoadElements(0, good.data(), static_cast<int>(good.size()), picture.data(),
                                         static_cast<int>(picture.size())));
}

TEST_F(FontTest, Widths)
{
    initFonts();
    struct Case {
        std::u16string text;
        int width;
    };
    // Spacing goes between glyphs, not after the last: AB is 6 + 1 + 6 = 13, and A B is 6 + 1 + 4
    // + 1 + 6 = 18. With line breaks the widest line counts, whether it comes first or last. Empty
    // text gives -1 and not 0, which callers have to allow for.
    const Case cases[] = {
        {u"", -1},          {u"A", 6},         {u"AB", 13},          {u"A B", 18},
        {u"AB\nABC", 20},   {u"ABC\nA", 20},   {u"0-", 10},          {u"\u00ed", 3},
        {u"A\u00a0B", 18},
    };
    for (const Case& c : cases) {
        std::unique_ptr<FNT_STRING_FORMAT> s = coded(c.text);
        EXPECT_EQ(app->fntGetStringWidth(s.get()), c.width) << "case " << &c - cases;
    }
    // The cast picks the overload, since a wide string can be measured too.
    EXPECT_EQ(app->fntGetStringWidth(static_cast<const FNT_STRING_FORMAT*>(nullptr)), -1);
    // The skip code measures nothing.
    std::unique_ptr<FNT_STRING_FORMAT> s = coded(u"AB");
    FNT_STRING_FORMAT skipped(3);
    skipped.setChar(0, G_A);
    skipped.setChar(1, static_cast<signed char>(FNT_CODE_SKIP));
    skipped.setChar(2, G_A + 1);
    // The skip code adds neither a width nor a spacing; with a spacing of its own the result would
    // be 14.
    EXPECT_EQ(app->fntGetStringWidth(&skipped), 13);
    EXPECT_EQ(app->fntGetSubStringWidth(s.get(), 1, 1), 6);
    EXPECT_EQ(app->fntGetStringWidth(L"AB"), 13);
    // A wide string the library cannot hold measures as empty.
    EXPECT_EQ(app->fntGetStringWidth(L"A?"), -1);
}

TEST_F(FontTest, DrawingAnchorsAndLineBreaks)
{
    initFonts();
    struct Case {
        std::u16string text;
        int x, y, anchor;
        int left, top, right, bottom;
    };
    // Glyph tops are at the line's top: the baseline distance equals the letters' base.
    const Case cases[] = {
        {u"AB", 10, 20, LEFT | TOP, 10, 20, 22, 26},
        {u"AB", 100, 20, HCENTER | TOP, 94, 20, 106, 26},    // width 13, shifted by 6
        {u"AB", 100, 20, RIGHT | TOP, 87, 20, 99, 26},
        {u"AB", 10, 20, LEFT | VCENTER, 10, 16, 22, 22},     // height 9, moved up by 4
        {u"AB", 10, 20, LEFT | BOTTOM, 10, 11, 22, 17},
        {u"A\nB", 10, 20, LEFT | TOP, 10, 20, 26, 26},       // the break advances one space width
        {u"-", 10, 20, LEFT | TOP, 10, 23, 13, 23},          // base 4: three rows below the line top
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        clearCanvas();
        std::unique_ptr<FNT_STRING_FORMAT> s = coded(c.text);
        app->fntDrawString(g(), s.get(), c.x, c.y, c.anchor);
        const Box b = inkBox();
        EXPECT_EQ(b.left, c.left);
        EXPECT_EQ(b.top, c.top);
        EXPECT_EQ(b.right, c.right);
        EXPECT_EQ(b.bottom, c.bottom);
    }
    // After A's spacing the break adds the space width (4) and no spacing of its own.
    clearCanvas();
    std::unique_ptr<FNT_STRING_FORMAT> s = coded(u"A\nB");
    app->fntDrawString(g(), s.get(), 10, 20, 0);
    // A covers 10 to 15, its spacing is 16 and the break takes 17 to 20, so B starts at 21. The
    // drawing stays on one line here, although measuring treats the break as a new line.
    for (int x = 16; x <= 20; ++x)
        EXPECT_FALSE(inked(x, 22)) << x;
    EXPECT_TRUE(inked(21, 22));
}

TEST_F(FontTest, RangesAndClip)
{
    initFonts();
    std::unique_ptr<FNT_STRING_FORMAT> s = coded(u"ABC");
    app->fntDrawSubString(g(), s.get(), 10, 10, 3, 3, 0);
    // Start 1 and length 3 reach one past the end of ABC. Such a range is refused as a whole and
    // not shortened, while 1 and 2 below draw B and C from the given x.
    app->fntDrawSubString(g(), s.get(), 10, 10, 1, 3, 0);
    EXPECT_EQ(inkedCount(), 0);
    app->fntDrawSubString(g(), s.get(), 10, 10, 1, 2, 0);
    EXPECT_EQ(inkBox().left, 10);
    EXPECT_EQ(inkBox().right, 22);
    // A glyph straddling the clip is cut there, and the clip is as before afterwards.
    clearCanvas();
    // Columns 0 to 12 remain, so the A at 10 to 15 loses its right half. Glyph drawing sets clips
    // of its own, and the checks after it make sure the caller's comes back.
    g()->setClip(0, 0, 13, 400);
    app->fntDrawString(g(), s.get(), 10, 10, 0);
    EXPECT_EQ(inkBox().right, 12);
    EXPECT_EQ(g()->getClipWidth(), 13);
    EXPECT_EQ(g()->getClipX(), 0);
    g()->setClip(0, 0, 240, 400);
}

TEST_F(FontTest, SpecialCharacterWithANegativeOffset)
{
    initFonts();
    // 'í': the dotless i (2 x 7) and the acute (3 x 2, base 2) one row above it; the accent's
    // offset of -1 draws it at the pen and moves the i one pixel right.
    app->fntDrawFontLetter(g(), G_I_ACUTE, 50, 40);
    const Box b = inkBox();
    EXPECT_EQ(b.left, 50);
    EXPECT_EQ(b.right, 52);
    // The y given is the baseline: the i fills the seven rows 33 to 39 just above 40, and the
    // accent the two rows over it.
    EXPECT_EQ(b.top, 40 - 7 - 2);
    EXPECT_EQ(b.bottom, 39);
    for (int x = 50; x <= 52; ++x)
        EXPECT_TRUE(inked(x, 31) && inked(x, 32)) << "accent column " << x;
    for (int y = 33; y <= 39; ++y) {
        EXPECT_FALSE(inked(50, y)) << "row " << y;
        EXPECT_TRUE(inked(51, y) && inked(52, y)) << "row " << y;
    }
    // The total of 20 pixels rules out ink outside the two shapes, which the checks by row and
    // column would not notice.
    EXPECT_EQ(inkedCount(), 3 * 2 + 2 * 7);
}

TEST_F(FontTest, InksArePalettes)
{
    initFonts();
    std::unique_ptr<FNT_STRING_FORMAT> s = coded(u"A");
    struct Ink {
        int palette;
        QRgb colour; // as RGB565 widens it
    };
    // RGB565 keeps five bits of red and blue and six of green, the low bits reading as zero here:
    // FF becomes F8 in red and blue and FC in green.
    for (const Ink ink : {Ink{INK_WHITE, 0xF8FCF8}, Ink{INK_RED, 0xF80000}, Ink{INK_CYAN, 0x00FCD8},
                          Ink{INK_YELLOW, 0xF8FC00}}) {
        app->fntSetPalette(ink.palette);
        app->fntDrawString(g(), s.get(), 10, 10, 0);
        // The mask drops the alpha byte, which the expected colours do not carry.
        EXPECT_EQ(pixels()->pixel(12, 12) & 0xFFFFFFu, ink.colour) << "ink " << ink.palette;
    }
}

TEST_F(FontTest, LetterMetricsDescribeTheLastFontLoaded)
{
    initFonts();
    EXPECT_EQ(app->iFntLettersUppercaseMaxHeight_, 7);
    EXPECT_EQ(app->iFntLettersUppercaseMaxExtentTop_, 7);
    EXPECT_EQ(app->iFntLettersAllMaxHeight_, 7);
    // The baseline distance 7 less the capitals' extent of 7: they start right at the top of the
    // line.
    EXPECT_EQ(app->fntGetUppercaseTop(), 0);
    FontDesc tall = titleFont();
    // Only the small a grows, to 8 rows, so the maximum over all letters changes while that of the
    // capitals stays at 7.
    for (Glyph& gl : tall.glyphs)
        if (gl.g == G_SMALL_A)
            gl.h = gl.base = 8;
    ASSERT_TRUE(loadFont(1, tall));
    EXPECT_EQ(app->iFntLettersAllMaxHeight_, 8);
    EXPECT_EQ(app->iFntLettersUppercaseMaxHeight_, 7);
    app->fntFontSet(0);
    // Font 0 is current, the metrics still those of font 1.
    EXPECT_EQ(app->fntGetLettersTop(), 7 - 8);
}

// A damaged font can make a character its own component; without the depth limit drawing it would
// never end.
TEST_F(FontTest, ASpecialCharacterMadeOfItselfEnds)
{
    initFonts(false);
    // A damaged font whose 'í' is built from itself: the components stop after a few levels.
    FontDesc f = fixtureFont();
    f.specials[0].c1 = G_I_ACUTE;
    ASSERT_TRUE(loadFont(0, f));
    app->fntDrawFontLetter(g(), G_I_ACUTE, 50, 40);
    // Four levels each draw their accent one pixel further right; the fifth draws nothing.
    EXPECT_EQ(inkedCount(), (3 + 3) * 2);
    EXPECT_EQ(inkBox().right, 50 + 3 + 2);
}

// Texts: wrapping into size records, the record cache, boxes, special words, conversions, language lists and damaged packs.
#include "TextAppFixture.h"
#include "text/FontIds.h"
#include "text/TextIds.h"
#include <algorithm>
#include <functional>

using namespace textfixtures;

namespace {

class TextTest : public TextAppFixture {
protected:
    std::vector<short> record(const std::u16string& text, int width)
    {
        std::unique_ptr<FNT_STRING_FORMAT> s = coded(text);
        std::unique_ptr<short[]> r(app->txtCalculateStringSize(s.get(), width));
        return std::vector<short>(r.get(), r.get() + r[0]);
    }
    // A pack of every text id: text 6 the game's name, the others given or "A".
    static std::vector<Bytes> pack(const std::vector<std::pair<int, std::u16string>>& texts)
    {
        std::vector<Bytes> strings(TXT_STRING_COUNT, fontCoded(u"A"));
        strings[TXT_GAME_NAME] = fontCoded(u"VYRNOX");
        strings[TXT_EMPTY].clear();
        for (const auto& t : texts)
            strings[static_cast<size_t>(t.first)] = fontCoded(t.second);
        return strings;
    }
    std::u16string text(int id) { return textfixtures::textOf(*app, id); }
};

} // namespace

TEST_F(TextTest, Wrapping)
{
    initFonts();
    // Letters advance 7 (6 and the spacing of 1), the space 5; a line may reach width + 1.
    struct Case {
        std::u16string text;
        int width;
        std::vector<short> lines; // last index and width of each line
    };
    const Case cases[] = {
        {u"", 50, {}},
        {u"AB CD", 100, {4, 33}},                        // the last line keeps its trailing spacing
        {u"AB CD", 20, {2, 14, 4, 13}},                  // the space stays at the end of its line
        {u"ABCDE", 20, {2, 20, 4, 13}},                  // too wide a word breaks before D
        {u"ABCD\nE", 20, {2, 20, 4, 6, 5, 7}},           // a break right after a wrapped line
        {u"AB\n\nC", 50, {2, 14, 3, 0, 4, 7}},           // an empty line between breaks
        {u"AB\n", 50, {2, 14}},                          // nothing after the last break
        {u"AB\u00a0CD", 20, {2, 18, 4, 13}},             // the no-break space is no break
        {u"AB CD EF", 35, {5, 33, 7, 13}},               // the last space on the line breaks it
        {u"AB", 3, {-1, -1, 0, 6, 1, 6}},                // a glyph wider than the box: an empty first line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        const std::vector<short> r = record(c.text, c.width);
        ASSERT_EQ(r.size(), 5 + c.lines.size());
        EXPECT_EQ(r[1], -1);
        EXPECT_EQ(r[2], c.width);
        EXPECT_EQ(r[3], 1);
        EXPECT_EQ(r[4], 0);
        EXPECT_EQ(std::vector<short>(r.begin() + 5, r.end()), c.lines);
    }
}

TEST_F(TextTest, WrappingKeepsSixteenBitEntries)
{
    initFonts();
    // Entries are stored as signed 16-bit values; the wrapping itself uses the width asked for.
    const std::vector<short> r = record(u"AB CD", 40000);
    EXPECT_EQ(r[2], -25536);
    EXPECT_EQ(std::vector<short>(r.begin() + 5, r.end()), (std::vector<short>{4, 33}));
    // A text id past 32,767 is kept in 16 bits and still found again.
    std::unique_ptr<FNT_STRING_FORMAT> s = coded(u"AB");
    app->txtTextModuleInit();
    const short* cached = app->txtPrecalcTextSize(s.get(), 40000, 20);
    EXPECT_EQ(cached[1], -25536);
    EXPECT_EQ(app->txtPrecalcTextSize(s.get(), 40000, 20), cached);
}

TEST_F(TextTest, SizeRecordCacheEvictsInTurnAndRecomputes)
{
    initTexts(pack({}));
    ASSERT_TRUE(loadFont(1, fixtureFont()));
    app->fntFontSet(0);
    for (int id = 0; id < 5; ++id)
        app->txtPrecalcTextSize(id, 50);
    for (int p = 0; p < 5; ++p)
        EXPECT_EQ(app->sTxtLastPrecalc_[p][1], p);
    // Further texts evict slots 0, 1, 2, 3, 4 and 0 again.
    const int expectedSlot[] = {0, 1, 2, 3, 4, 0};
    for (int i = 0; i < 6; ++i) {
        const short* r = app->txtPrecalcTextSize(10 + i, 50);
        EXPECT_EQ(r, app->sTxtLastPrecalc_[expectedSlot[i]]) << "text " << 10 + i;
        EXPECT_EQ(r[1], 10 + i);
    }
    // The same text, width, spacing and font: the cached record itself.
    const short* cached = app->txtPrecalcTextSize(15, 50);
    EXPECT_EQ(cached, app->sTxtLastPrecalc_[0]);
    EXPECT_EQ(app->txtPrecalcTextSize(15, 50), cached);
    EXPECT_EQ(app->txtPrecalcTextSize(15, 60)[2], 60);
    app->fntFontSet(1);
    EXPECT_EQ(app->txtPrecalcTextSize(15, 60)[4], 1);
    app->fntFontSet(1, 3);
    EXPECT_EQ(app->txtPrecalcTextSize(15, 60)[3], 3);
    EXPECT_EQ(app->txtGetPrecalcPosForText(15, false), 0);
    EXPECT_EQ(app->txtGetPrecalcPosForText(99, false), -1);
}

// Run-time ids are 20,480 + (h mod 65,536) / 2 in unsigned arithmetic, so they run to 53,247, not
// below 36,864, and stay above every pack id.
TEST_F(TextTest, RunTimeStringsShareTheCacheUnderTheirOwnIds)
{
    initTexts(pack({}));
    const int id = GameLoop::GetStringHashCode(L"AB CD");
    EXPECT_GE(id, 20480);
    EXPECT_EQ(GameLoop::GetStringHashCode(L""), 20480 + 9 / 2);
    EXPECT_EQ(app->txtGetTextNbLines(L"AB CD", 20), 2);
    const int pos = app->txtGetPrecalcPosForText(id, false);
    ASSERT_GE(pos, 0);
    const short* r = app->sTxtLastPrecalc_[pos];
    EXPECT_EQ(app->txtGetTextNbLines(L"AB CD", 20), 2);
    EXPECT_EQ(app->sTxtLastPrecalc_[pos], r);
}

TEST_F(TextTest, Boxes)
{
    // Lines of 1 to 5 letters, so the line drawn first tells by its width which line it is.
    initTexts(pack({{20, u"A\nBB\nCCC\nDDDD\nEEEEE"}, {21, u"ABC"}}));
    struct Case {
        int id, height, startLine, anchor;
        bool result;
        int top, left, right; // of the ink; -1 when nothing is drawn
    };
    // The box is at (10, 20), 100 wide; lines are 9 high and letters 7 high at the line's top.
    const Case cases[] = {
        {20, 100, 0, LEFT, true, 20, 10, 43},
        {20, 100, 0, VCENTER, true, 20 + (100 - 45) / 2, 10, 43},
        {20, 100, 0, BOTTOM, true, 20 + 100 - 45, 10, 43},
        {20, 100, 0, RIGHT, true, 20, 110 - 35, 108},             // line widths include the spacing
        {20, 22, 0, LEFT, false, 20, 10, 22},                      // two lines fit
        {20, 22, 0, VCENTER, false, 20 + (22 % 9) / 2, 10, 22},    // kept start line, moved down
        {20, 22, 3, VCENTER, true, 20 + (22 % 9) / 2, 10, 43},
        {20, 22, 0, BOTTOM, true, 20, 10, 43},                     // the last two lines from the top
        {20, 100, 5, LEFT, true, -1, -1, -1},                      // start line past the lines
        {20, 5, 0, LEFT, false, 20, 10, 15},                       // the first line is always drawn
        {21, 30, 0, HCENTER | VCENTER, true, 20 + (30 - 9) / 2, 60 - 21 / 2, 60 - 21 / 2 + 19},
        {TXT_EMPTY, 30, 0, LEFT, true, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        clearCanvas();
        EXPECT_EQ(app->txtDrawTextInBox(g(), c.id, 10, 20, 100, c.height, c.startLine, c.anchor), c.result);
        const Box b = inkBox();
        EXPECT_EQ(b.top, c.top);
        EXPECT_EQ(b.left, c.left);
        EXPECT_EQ(b.right, c.right);
    }
    // BOTTOM on overflow shows lines 3 and 4 (4 and 5 letters), nothing else.
    clearCanvas();
    app->txtDrawTextInBox(g(), 20, 10, 20, 100, 22, 0, BOTTOM);
    EXPECT_EQ(inkedCount(), (4 + 5) * 6 * 7);
}

TEST_F(TextTest, SpecialWords)
{
    initTexts(pack({{TXT_ABOUT_PAGE, u"A{9}B{9}{3}{8}C"}, {TXT_TAP_TO_START, u"{0} {11}"}, {40, u"V{9}"}}));
    // Words 3 to 8 and 10, 11 vanish; the version (the version resource's first line) appears twice.
    EXPECT_EQ(text(TXT_ABOUT_PAGE), u"A1.0.1B1.0.1C");
    EXPECT_EQ(text(TXT_TAP_TO_START), u"VYRNOX ");
    EXPECT_FALSE(app->isCurrentIdTextExist(TXT_ABOUT_PAGE));
    EXPECT_TRUE(app->isCurrentIdTextExist(TXT_EMPTY));
    EXPECT_EQ(app->iTxtHasSpecialwordListNextPos_, 3);

    // A one-off expansion with the version replaced by text 40's own expansion; the word comes back.
    std::unique_ptr<FNT_STRING_FORMAT> once(app->txtGetStringExpanded(TXT_ABOUT_PAGE, SPECIAL_WORD_VERSION, 40));
    EXPECT_EQ(bytesOf(once.get()), fontCoded(u"AV1.0.1BV1.0.1C"));
    std::unique_ptr<FNT_STRING_FORMAT> wide(app->txtGetStringExpanded(TXT_ABOUT_PAGE, SPECIAL_WORD_VERSION, L"-"));
    EXPECT_EQ(bytesOf(wide.get()), fontCoded(u"A-B-C"));
    EXPECT_EQ(text(TXT_ABOUT_PAGE), u"A1.0.1B1.0.1C");
    // For a text without special words, a copy.
    std::unique_ptr<FNT_STRING_FORMAT> plain(app->txtGetStringExpanded(TXT_GAME_NAME, SPECIAL_WORD_VERSION, 40));
    EXPECT_EQ(bytesOf(plain.get()), fontCoded(u"VYRNOX"));

    // Replacing a word drops the expansions that use it.
    app->txtReplaceSpecialWord(SPECIAL_WORD_VERSION, L"22");
    EXPECT_EQ(text(TXT_ABOUT_PAGE), u"A22B22C");
    EXPECT_EQ(text(TXT_TAP_TO_START), u"VYRNOX ");
    app->txtReplaceSpecialWord(SPECIAL_WORD_GAME_NAME, TXT_ABOUT_PAGE);
    EXPECT_EQ(text(TXT_TAP_TO_START), u"A22B22C ");
}

TEST_F(TextTest, AnExpansionIsBuiltOnceAndDropsTheTextsRecord)
{
    initTexts(pack({{TXT_ABOUT_PAGE, u"{9} ABC DEF"}}));
    std::unique_ptr<FNT_STRING_FORMAT> unexpanded = coded(u"X");
    app->txtPrecalcTextSize(unexpanded.get(), TXT_ABOUT_PAGE, 30);
    ASSERT_GE(app->txtGetPrecalcPosForText(TXT_ABOUT_PAGE, false), 0);
    std::unique_ptr<FNT_STRING_FORMAT> first(app->txtGetString(TXT_ABOUT_PAGE));
    EXPECT_EQ(app->txtGetPrecalcPosForText(TXT_ABOUT_PAGE, false), -1);
    const FNT_STRING_FORMAT* expansion = app->vTxtSpecialTextExpanded[0];
    app->txtPrecalcTextSize(TXT_ABOUT_PAGE, 30);
    std::unique_ptr<FNT_STRING_FORMAT> second(app->txtGetString(TXT_ABOUT_PAGE));
    EXPECT_EQ(app->vTxtSpecialTextExpanded[0], expansion);
    EXPECT_GE(app->txtGetPrecalcPosForText(TXT_ABOUT_PAGE, false), 0);
    EXPECT_EQ(bytesOf(second.get()), bytesOf(first.get()));
    EXPECT_EQ(app->txtGetTextNbLines(TXT_ABOUT_PAGE, 30), 3);
}

TEST_F(TextTest, WideStringConversions)
{
    initFonts();
    std::unique_ptr<FNT_STRING_FORMAT> s(app->txtConvertToFontFormat(L"AB\nC\u00ed", -1));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(bytesOf(s.get()), (Bytes{G_A, G_A + 1, FNT_CODE_LINE_BREAK, G_A + 2, G_I_ACUTE}));
    std::unique_ptr<wchar_t[]> back(app->txtConvertFromFontFormat(s.get()));
    EXPECT_EQ(std::wstring(back.get()), L"AB\nC\u00ed");
    std::unique_ptr<FNT_STRING_FORMAT> part(app->txtConvertToFontFormat(L"ABC", 2));
    EXPECT_EQ(bytesOf(part.get()), (Bytes{G_A, G_A + 1}));
    EXPECT_EQ(app->txtConvertToFontFormat(L"A?", -1), nullptr);
    std::unique_ptr<FNT_STRING_FORMAT> empty(app->txtConvertToFontFormat(L"", -1));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->length, 0);
    std::unique_ptr<wchar_t[]> none(app->txtConvertFromFontFormat(nullptr));
    EXPECT_EQ(std::wstring(none.get()), L"");
}

TEST_F(TextTest, LanguageListDecodesUtf8Names)
{
    initFonts();
    app->txtTextModuleInit();
    const Bytes list = encodeLanguageList(
        {{0, "ENGLISH"}, {1, "FRANCAIS"}, {4, "ESPA\xC3\x91OL"}, {2, "ITALIANO"}, {3, "DEUTSCH"}}, 4);
    ASSERT_TRUE(app->txtReadLanguageList(list.data(), static_cast<int>(list.size())));
    EXPECT_EQ(app->mLanguageNumber, 5);
    EXPECT_EQ(app->iTxtLanguagesUsedIndexCount, 5);
    const int ids[] = {0, 1, 4, 2, 3};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(app->txtGetLanguageIndex(i), ids[i]);
    EXPECT_EQ(bytesOf(app->vTxtWordsLanguage_[4]), fontCoded(u"ESPA\u00d1OL"));
    EXPECT_EQ(bytesOf(app->vTxtWordsLanguage_[1]), fontCoded(u"FRANCAIS"));
}

TEST_F(TextTest, DamagedLanguageListsKeepWhatWasRead)
{
    initFonts();
    app->txtTextModuleInit();
    const Bytes good = encodeLanguageList({{0, "ENGLISH"}, {1, "FRANCAIS"}, {2, "ITALIANO"}}, 2);
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        int languagesRead;
    };
    const Case cases[] = {
        {"empty", [](Bytes& b) { b.clear(); }, 0},
        {"one byte", [](Bytes& b) { b.resize(1); }, 0},
        {"more languages than entries", [](Bytes& b) { b[0] = 9; }, 3},
        {"name cut short", [](Bytes& b) { b.pop_back(); }, 2},
        {"id past the highest", [](Bytes& b) { b[2] = 7; }, 0},
        {"name length past the element", [](Bytes& b) { b[2 + 1 + 1] = 100; }, 0},
        {"name length byte of 128", [](Bytes& b) { b[2 + 1] = 0x80; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = good;
        c.damage(b);
        debugLines = 0;
        EXPECT_FALSE(app->txtReadLanguageList(b.data(), static_cast<int>(b.size())));
        EXPECT_EQ(app->mLanguageNumber, c.languagesRead);
        EXPECT_EQ(debugLines, 1);
        EXPECT_EQ(app->txtGetLanguageIndex(c.languagesRead), 0);
    }
}

TEST_F(TextTest, DamagedPacksYieldEmptyStrings)
{
    initFonts();
    app->txtTextModuleInit();
    const std::vector<Bytes> strings = pack({{TXT_ABOUT_PAGE, u"{9}A"}});
    const Bytes good = encodeTextPack(0, strings);
    const Bytes library = encodeLibrary(libraryCodes());
    // Where each string of the sound pack lies.
    auto offsetOf = [&](int id) {
        size_t pos = 6;
        for (int i = 0; i < id; ++i)
            pos += 2 + strings[static_cast<size_t>(i)].size();
        return pos;
    };
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        bool loads;
        std::vector<int> emptied; // texts that come out empty besides text 91
    };
    std::vector<int> from50;
    for (int id = 50; id < TXT_STRING_COUNT; ++id)
        from50.push_back(id);
    const Case cases[] = {
        {"cut inside the header", [](Bytes& b) { b.resize(5); }, false, {}},
        {"section offset past the element", [](Bytes& b) { b[0] = 0x40; }, false, {}},
        {"more texts than ids", [](Bytes& b) { b[5] = 105; }, false, {}},
        {"first id past the ids", [](Bytes& b) { b[3] = 1; }, false, {}},
        {"length past the element", [&](Bytes& b) { b[offsetOf(50)] = 0x7F; }, true, from50},
        {"negative length", [&](Bytes& b) { b[offsetOf(50)] = 0x80; }, true, from50},
        {"cut inside a string", [&](Bytes& b) { b.resize(offsetOf(50) + 2); }, true, from50},
        {"glyph past the library", [&](Bytes& b) { b[offsetOf(12) + 2] = G_COUNT; }, true, {12}},
        {"special word past 11", [&](Bytes& b) { b[offsetOf(TXT_ABOUT_PAGE) + 3] = 12; }, true, {TXT_ABOUT_PAGE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app->txtTextModuleUninit();
        app->fntReadCharLibrary(library.data(), static_cast<int>(library.size()));
        app->txtTextModuleInit();
        Bytes b = good;
        c.damage(b);
        debugLines = 0;
        EXPECT_EQ(app->txtReadTextPack(b.data(), static_cast<int>(b.size())), c.loads);
        EXPECT_EQ(debugLines, 1);
        EXPECT_EQ(app->sTxtPackLoaded_[0], c.loads ? 0 : -1);
        EXPECT_EQ(app->bFirstTxtPackLoaded_, c.loads);
        app->bFirstTxtPackLoaded_ = false;
        for (int id = 0; id < TXT_STRING_COUNT; ++id) {
            std::unique_ptr<FNT_STRING_FORMAT> s(app->txtGetString(id));
            const bool emptied = !c.loads || id == TXT_EMPTY ||
                                 std::find(c.emptied.begin(), c.emptied.end(), id) != c.emptied.end();
            EXPECT_EQ(s->length == 0, emptied) << "text " << id;
        }
    }
}

// Special word 0 is text 6 itself expanded, so a marker in text 6 would expand without end.
TEST_F(TextTest, SpecialWordsTheListCannotHoldLeaveTheirTextsEmpty)
{
    // Eleven texts with special words, and one in the game's name, which may hold none.
    std::vector<std::pair<int, std::u16string>> texts;
    for (int id = 10; id < 21; ++id)
        texts.push_back({id, u"B{9}"});
    texts.push_back({TXT_GAME_NAME, u"V{9}"});
    initFonts();
    app->txtTextModuleInit();
    const Bytes p = encodeTextPack(0, pack(texts));
    debugLines = 0;
    ASSERT_TRUE(app->txtReadTextPack(p.data(), static_cast<int>(p.size())));
    EXPECT_EQ(app->iTxtHasSpecialwordListNextPos_, TXT_SPECIAL_TEXT_SLOTS);
    EXPECT_EQ(text(19), u"B1.0.1");
    EXPECT_EQ(text(20), u"");
    EXPECT_EQ(text(TXT_GAME_NAME), u"");
    EXPECT_EQ(debugLines, 2);
}

TEST_F(TextTest, OneLineDrawing)
{
    initTexts(pack({{30, u"ABC"}}));
    app->txtDrawText(g(), 30, 100, 10, HCENTER);
    EXPECT_EQ(inkBox().left, 100 - 20 / 2);
    clearCanvas();
    app->txtDrawText(g(), 30, 1, 2, 100, 10, RIGHT | BOTTOM);
    EXPECT_EQ(inkBox().left, 100 - 13);
    EXPECT_EQ(inkBox().bottom, 10 - 9 + 6);
    EXPECT_EQ(app->txtGetStringWidth(30), 20);
    EXPECT_EQ(app->txtGetStringWidth(TXT_EMPTY), -1);
}

// Wrapping counts with a signed 16-bit counter, which would never end on a string of 32,768 bytes
// or more.
TEST_F(TextTest, ExpansionsStayWithinTheWrappingCounter)
{
    // The game's name of 2,000 letters, twenty times in one text: 40,000 bytes are cut to 32,767.
    std::vector<Bytes> strings = pack({});
    strings[TXT_GAME_NAME] = Bytes(2000, G_A);
    strings[TXT_ABOUT_PAGE].clear();
    for (int i = 0; i < 20; ++i)
        strings[TXT_ABOUT_PAGE].insert(strings[TXT_ABOUT_PAGE].end(), {255, SPECIAL_WORD_GAME_NAME});
    initTexts(strings);
    std::unique_ptr<FNT_STRING_FORMAT> s(app->txtGetString(TXT_ABOUT_PAGE));
    EXPECT_EQ(s->length, GameLoop::kTxtMaxStringLength);
    // Wrapping such a text ends: 4,681 full lines of 7 letters.
    EXPECT_EQ(app->txtGetTextNbLines(TXT_ABOUT_PAGE, 48), 32767 / 7);
}

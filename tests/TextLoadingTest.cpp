// Fonts and texts through the packages: the loading steps, language changes, the pause message, empty and damaged packages.
#include "AppFixture.h"
#include "DrawnBox.h"
#include "SoundFixture.h"
#include "TextFixtures.h"
#include "assetc/Pack.h"
#include "menus/MenuIds.h"
#include "resources/InputStream.h"
#include "text/FontIds.h"
#include "text/FontString.h"
#include "text/TextIds.h"
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <memory>

using namespace textfixtures;

namespace {

// A text pack whose texts say which language they are from: text 1 reads "PAUSED" with the
// language's letter, text 33 is "{9}" and the letter.
Bytes languagePack(char16_t letter)
{
    // Every id starts as the bare letter, so a text read from the wrong language's pack shows at
    // once; the lines below then replace single ids.
    std::vector<Bytes> strings(TXT_STRING_COUNT, fontCoded(std::u16string(1, letter)));
    strings[TXT_PAUSED] = fontCoded(u"PAUSED " + std::u16string(1, letter));
    strings[TXT_GAME_NAME] = fontCoded(u"VYRNOX");
    // The marker becomes the two bytes 255 and 9, which the application expands to the version, so
    // language 'E' reads "1.0.1E".
    strings[TXT_ABOUT_PAGE] = fontCoded(u"{9}" + std::u16string(1, letter));
    strings[TXT_EMPTY].clear();
    return encodeTextPack(0, strings);
}

// Seven elements: the character library, then three pairs of descriptor and picture. Height 12
// lets a test tell the title font from the other two; the picture can be shared because it depends
// on the glyph cells, not on the height field.
Bytes fontPack()
{
    FontDesc title = fixtureFont();
    title.height = 12;
    const Bytes picture = encodeFontPicture(fixtureFont(), kPictureWidth, kPictureHeight);
    return writePack({encodeLibrary(libraryCodes()), encodeDescriptor(fixtureFont()), picture,
                      encodeDescriptor(title), picture, encodeDescriptor(fixtureFont()), picture});
}

// Element 0 is the list and element 1 + id the pack of that language. The list order differs from
// the id order: Spanish is listed third but has id 4, so its pack comes last.
Bytes textPack()
{
    const Bytes list = encodeLanguageList(
        {{0, "ENGLISH"}, {1, "FRANCAIS"}, {4, "ESPA\xC3\x91OL"}, {2, "ITALIANO"}, {3, "DEUTSCH"}}, 4);
    return writePack({list, languagePack(u'E'), languagePack(u'F'), languagePack(u'I'), languagePack(u'D'),
                      languagePack(u'S')});
}

// The game's packs in a folder, with the font and text packages replaced.
class TextLoading : public AppFixture {
protected:
    // Does not call the base SetUp: start() does that once the test has written its fn0.bar and
    // txts0.bar, which are not copied here.
    void SetUp() override
    {
        savedBase = InputStream::resBase;
        for (const char* name : {"ns0.bar", "s0.bar", "snd0.bar", "version.bar"})
            ASSERT_TRUE(QFile::copy(QString(":/resources/") + name, dir.filePath(name))) << name;
        InputStream::resBase = dir.path();
    }
    void TearDown() override
    {
        // The base tears down while resBase still points at the temporary folder; the old path
        // goes back last because resBase is static and outlives this test.
        AppFixture::TearDown();
        InputStream::resBase = savedBase;
    }
    void write(const char* name, const Bytes& bytes)
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    }
    // Start-up, then frames until the loading steps are done.
    void start(int language = 0)
    {
        // The start language is set after the base SetUp, since it is a field of app, and before
        // the first frame, since the loading steps run in the frames.
        AppFixture::SetUp();
        app->iTxtStartLanguage_ = language;
        for (int i = 0; i < 14; ++i)
            frame();
    }
    std::u16string text(int id) { return textfixtures::textOf(*app, id); }
    QImage* screen() { return static_cast<QImage*>(app->m_screenBuffer->getQImage()); }

    QTemporaryDir dir;
    QString savedBase;
};

} // namespace

TEST_F(TextLoading, LoadingStepsLoadBothFontsAndThePackOfTheStartLanguage)
{
    write("fn0.bar", fontPack());
    write("txts0.bar", textPack());
    start(2);
    EXPECT_EQ(app->FONT_TEXT_HEIGHT, 9);
    EXPECT_EQ(app->FONT_MENU_HEIGHT, 9);
    EXPECT_EQ(app->FONT_TITLE_HEIGHT, 12);
    EXPECT_TRUE(app->fntIsLoaded(FNT_TEXT));
    EXPECT_TRUE(app->fntIsLoaded(FNT_TITLE));
    EXPECT_FALSE(app->fntIsLoaded(FNT_DIGITS));
    EXPECT_EQ(app->mLanguageNumber, 5);
    EXPECT_TRUE(app->bFirstTxtPackLoaded_);
    EXPECT_EQ(app->sTxtPackLoaded_[0], 2);
    EXPECT_EQ(text(TXT_PAUSED), u"PAUSED I");
    EXPECT_EQ(text(TXT_ABOUT_PAGE), u"1.0.1I");
    // The first menu is shown all the same.
    EXPECT_EQ(app->getCurrentPhase(), PHASE_MENU);
}

// A language change discards the special texts, so the pack is reloaded whenever it is loaded:
// setting the current language again would otherwise leave texts 0, 1, 33 ... empty.
TEST_F(TextLoading, APackLoadsOnceAndLanguageChangesReloadIt)
{
    write("fn0.bar", fontPack());
    write("txts0.bar", textPack());
    start();
    const FNT_STRING_FORMAT* loaded = app->vTxtStringList_[TXT_PAUSED];
    app->txtTextPackLoad(0);
    EXPECT_EQ(app->vTxtStringList_[TXT_PAUSED], loaded);
    app->txtSetTextLanguage(4);
    EXPECT_EQ(app->sTxtPackLoaded_[0], 4);
    EXPECT_EQ(text(TXT_PAUSED), u"PAUSED S");
    EXPECT_EQ(text(TXT_ABOUT_PAGE), u"1.0.1S");
    // The same language again: the special texts are read again with the pack, not lost.
    app->txtSetTextLanguage(4);
    EXPECT_EQ(text(TXT_ABOUT_PAGE), u"1.0.1S");
    // Only the about page holds a special word here, so the position is 1; it would grow with each
    // load if the list were not started afresh.
    EXPECT_EQ(app->iTxtHasSpecialwordListNextPos_, 1);
    // Unloaded, the texts are empty until the next load.
    app->txtTextPackUnloadAll();
    EXPECT_EQ(text(TXT_PAUSED), u"");
    // Choosing a language while no pack is loaded only takes effect with the next load, so the
    // text stays empty here.
    app->txtSetTextLanguage(1);
    EXPECT_EQ(text(TXT_PAUSED), u"");
    app->txtTextPackLoad(0);
    EXPECT_EQ(text(TXT_PAUSED), u"PAUSED F");
}

TEST_F(TextLoading, ThePauseScreenShowsTextOneInTheMiddle)
{
    write("fn0.bar", fontPack());
    write("txts0.bar", textPack());
    start();
    app->hideNotify();
    app->showNotify();
    ASSERT_EQ(app->iAppFlags_, GameLoop::APP_FLAG_PAUSED);
    frame();
    std::unique_ptr<FNT_STRING_FORMAT> message(app->txtGetString(TXT_PAUSED));
    const int width = app->fntGetStringWidth(message.get());
    const QRect drawn = drawnBox(*screen());
    // Box (5, 0, 230, 380), both centred: the line is 9 high, its letters 7 from its top.
    const int lineWidth = width + 1;
    EXPECT_EQ(drawn.left(), 5 + 115 - lineWidth / 2);
    EXPECT_EQ(drawn.width(), width);
    EXPECT_EQ(drawn.top(), (380 - 9) / 2);
    EXPECT_EQ(drawn.height(), 7);
}

TEST_F(TextLoading, EmptyPackagesLoadNothingAndDrawNothing)
{
    write("fn0.bar", {});
    write("txts0.bar", {});
    start();
    EXPECT_EQ(app->FONT_TEXT_HEIGHT, 0);
    EXPECT_EQ(app->FONT_MENU_HEIGHT, 0);
    EXPECT_EQ(app->FONT_TITLE_HEIGHT, 0);
    EXPECT_FALSE(app->bFirstTxtPackLoaded_);
    EXPECT_EQ(text(TXT_PAUSED), u"");
    EXPECT_EQ(app->getCurrentPhase(), PHASE_MENU);
    // Before a pack is loaded the window's hiding does not pause.
    app->hideNotify();
    EXPECT_EQ(app->iAppFlags_ & GameLoop::APP_FLAG_PAUSED, 0);
    for (int i = 0; i < 40; ++i)
        frame();
}

// Every count, index, length and record is checked against the element and the character library: a
// damaged library or descriptor loads no font (one debug line), a damaged language list keeps the
// entries before the damage, a damaged pack header loads nothing, and a damaged string (past the
// element, a glyph past the library, a special word past 11) is left empty. Whole damaged packages:
// the loading steps say what they could not read, load no font and no text, and the front end runs
// on without them.
TEST_F(TextLoading, DamagedPackagesCrashNothing)
{
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        int languagesRead;
        std::vector<const char*> said;
    };
    const Case cases[] = {
        {"cut in half", [](Bytes& b) { b.resize(b.size() / 2); }, 0,
         {"resource pack fn0.bar is damaged: its length table does not fit the file",
          "character library: the font package holds none; no text can be drawn",
          "resource pack txts0.bar is damaged: its length table does not fit the file",
          "language list: the text package holds none", "text pack of language 0: the text package does not hold it"}},
        {"noise",
         [](Bytes& b) {
             for (size_t i = 40; i < b.size(); i += 7)
                 b[i] = static_cast<uint8_t>(b[i] * 37 + i);
         },
         3,
         {"resource element 1 of fn0.bar is damaged: it does not decompress",
          "font 0: the font package does not hold it; the font is not loaded",
          "font 1: the font package does not hold it; the font is not loaded",
          "language list is damaged: 3 of its 5 languages read",
          "resource element 1 of txts0.bar is damaged: it does not decompress",
          "text pack of language 0: the text package does not hold it"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes fonts = fontPack(), texts = textPack();
        c.damage(fonts);
        c.damage(texts);
        write("fn0.bar", fonts);
        write("txts0.bar", texts);
        DebugLines lines("");
        start();
        for (const char* line : c.said)
            EXPECT_TRUE(lines.all().contains(line)) << "not said: " << line << "\nsaid:\n" << qPrintable(lines.all());
        EXPECT_GT(app->loadingStep, app->maxLoadingSteps) << "the loading steps did not finish";
        for (int font : {FNT_TEXT, FNT_TITLE})
            EXPECT_FALSE(app->fntIsLoaded(font)) << "font " << font;
        EXPECT_EQ(app->FONT_TEXT_HEIGHT, 0);
        EXPECT_EQ(app->FONT_TITLE_HEIGHT, 0);
        EXPECT_EQ(app->mLanguageNumber, c.languagesRead);
        EXPECT_FALSE(app->bFirstTxtPackLoaded_);
        // The front end goes on to its first question, with no text to show.
        for (int i = 0; i < 30; ++i)
            frame();
        app->hideNotify();
        app->showNotify();
        frame();
        EXPECT_EQ(app->getCurrentPhase(), PHASE_MENU);
        EXPECT_EQ(app->iMenuIndex_, MENU_SOUND_QUESTION);
        for (int id = 0; id < TXT_STRING_COUNT; ++id)
            EXPECT_EQ(text(id), u"") << "text " << id;
        AppFixture::TearDown();
    }
    // TearDown runs once more on the fixture's own object.
    AppFixture::SetUp();
}

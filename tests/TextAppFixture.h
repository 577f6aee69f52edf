// A bare application object with the fixture library and fonts loaded from bytes, a canvas to draw on, and a debug-line counter.
#pragma once
#include "TextFixtures.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "shell/GameLoop.h"
#include "text/FontString.h"
#include <QImage>
#include <gtest/gtest.h>
#include <memory>
#include <string>

// Gives each test a fresh GameLoop, published through g_pGameLoop, and a black 240 x 400 canvas
// whose pixels can be counted or boxed in after drawing. A test calls initFonts for fonts alone or
// initTexts for fonts and a text pack, draws through g(), and then reads the ink back. Text goes
// in through coded and comes out through bytesOf, so strings are compared as font-coded bytes.
// Messages sent through Qt's logging are counted in debugLines from the end of SetUp until
// TearDown begins.
class TextAppFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = new GameLoop(480, 800);
        g_pGameLoop = app;
        // Replaces the 480 x 800 given to the constructor, so the app's screen size matches the
        // canvas.
        app->m_nScreenWidth = 240;
        app->m_nScreenHeight = 400;
        canvas.reset(new Image(new QImage(240, 400, QImage::Format_RGB32)));
        clearCanvas();
        debugLines = 0;
        qInstallMessageHandler(countMessage);
    }
    void TearDown() override
    {
        // A null handler brings back Qt's default one, and doing this first keeps shutdown
        // messages out of the count. The text module goes before the fonts, the reverse of their
        // set-up, and both need the app alive.
        qInstallMessageHandler(nullptr);
        app->txtTextModuleUninit();
        app->fntFontUninit();
        delete app;
        g_pGameLoop = nullptr;
    }

    // The library and empty font slots; then the fixture font as font 0 unless told otherwise.
    void initFonts(bool withFont = true)
    {
        app->fntFontInit();
        const textfixtures::Bytes library = textfixtures::encodeLibrary(textfixtures::libraryCodes());
        // A failed ASSERT leaves only this function, so callers need ASSERT_NO_FATAL_FAILURE to
        // stop as well.
        ASSERT_TRUE(app->fntReadCharLibrary(library.data(), static_cast<int>(library.size())));
        if (withFont) {
            ASSERT_TRUE(loadFont(0, textfixtures::fixtureFont()));
        }
    }
    bool loadFont(int id, const textfixtures::FontDesc& font)
    {
        const textfixtures::Bytes d = textfixtures::encodeDescriptor(font);
        const textfixtures::Bytes p = textfixtures::encodeFontPicture(font, textfixtures::kPictureWidth,
                                                                      textfixtures::kPictureHeight);
        // d and p are destroyed on return, so the loaded font must not keep pointers into them.
        return app->fntFontLoadElements(id, d.data(), static_cast<int>(d.size()), p.data(), static_cast<int>(p.size()));
    }
    // The text module with the fixture fonts and the given pack (text ids from 0).
    void initTexts(const std::vector<textfixtures::Bytes>& strings)
    {
        ASSERT_NO_FATAL_FAILURE(initFonts());
        app->txtTextModuleInit();
        const textfixtures::Bytes pack = textfixtures::encodeTextPack(0, strings);
        ASSERT_TRUE(app->txtReadTextPack(pack.data(), static_cast<int>(pack.size())));
    }

    std::unique_ptr<FNT_STRING_FORMAT> coded(const std::u16string& text)
    {
        const textfixtures::Bytes b = textfixtures::fontCoded(text);
        std::unique_ptr<FNT_STRING_FORMAT> s(new FNT_STRING_FORMAT(static_cast<int>(b.size())));
        for (size_t i = 0; i < b.size(); ++i)
            s->setChar(static_cast<int>(i), static_cast<signed char>(b[i]));
        return s;
    }
    static textfixtures::Bytes bytesOf(const FNT_STRING_FORMAT* s)
    {
        // The length decides how much is copied, so zero bytes inside the string are kept. A null
        // string and an empty one give the same result.
        return s ? textfixtures::Bytes(s->pBuffer, s->pBuffer + s->length) : textfixtures::Bytes();
    }

    Graphics* g() { return canvas->getGraphics(); }
    QImage* pixels() { return static_cast<QImage*>(canvas->getQImage()); }
    void clearCanvas() { pixels()->fill(0xFF000000u); }
    // The mask drops alpha, which is 0xFF in this image format and would otherwise make every
    // pixel count as ink. Drawing in pure black is not seen.
    bool inked(int x, int y) { return (pixels()->pixel(x, y) & 0xFFFFFFu) != 0; }
    int inkedCount()
    {
        int n = 0;
        for (int y = 0; y < pixels()->height(); ++y)
            for (int x = 0; x < pixels()->width(); ++x)
                n += inked(x, y);
        return n;
    }
    // The bounding box of the ink: left, top, right, bottom (inclusive); all -1 when nothing is drawn.
    struct Box {
        int left = -1, top = -1, right = -1, bottom = -1;
    };
    Box inkBox()
    {
        Box b;
        for (int y = 0; y < pixels()->height(); ++y)
            for (int x = 0; x < pixels()->width(); ++x)
                if (inked(x, y)) {
                    // -1 stands for no ink yet, so the first hit is taken as it is; std::min alone
                    // would stay at -1.
                    b.left = b.left < 0 ? x : std::min(b.left, x);
                    b.right = std::max(b.right, x);
                    // Rows are scanned downwards, so the first inked row fixes the top and the
                    // last one leaves the bottom. Ink at (5, 2) and (3, 4) gives 3, 2, 5, 4.
                    b.top = b.top < 0 ? y : b.top;
                    b.bottom = y;
                }
        return b;
    }

    // Qt takes a plain function pointer, so the handler and its counter have to be static.
    // Messages of every type count the same.
    static void countMessage(QtMsgType, const QMessageLogContext&, const QString&) { ++debugLines; }
    static inline int debugLines = 0;

    GameLoop* app = nullptr;
    std::unique_ptr<Image> canvas;
};

// libFuzzer target: a character library and a font descriptor from arbitrary bytes, loaded, measured, wrapped and drawn.
#include "TextFixtures.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "shell/GameLoop.h"
#include "text/FontString.h"
#include "fuzz/FuzzSeeds.h"
#include <QImage>
#include <QtGlobal>
#include <climits>
#include <cstddef>
#include <cstdint>

namespace {
void dropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}
Image* target = nullptr;
textfixtures::Bytes picture;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(dropMessage);
    target = new Image(new QImage(64, 48, QImage::Format_RGB32));
    picture = textfixtures::encodeFontPicture(textfixtures::fixtureFont(), textfixtures::kPictureWidth,
                                              textfixtures::kPictureHeight);
    // Seeds: the fixture library with the fixture font, with and without the "FAC" header.
    using namespace textfixtures;
    const Bytes library = encodeLibrary(libraryCodes());
    FontDesc plainOnly = fixtureFont();
    plainOnly.fac = false;
    plainOnly.specials.clear();
    for (const FontDesc& font : {fixtureFont(), plainOnly}) {
        Bytes seed = library;
        const Bytes d = encodeDescriptor(font);
        seed.insert(seed.end(), d.begin(), d.end());
        writeFuzzSeed(seed);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > INT_MAX / 2)
        return 0;
    // The library says its own length (two bytes of count, two per code point); the descriptor is
    // the rest. Each is handed over as an element of exactly its size.
    const size_t stated = size >= 2 ? 2 + 2 * static_cast<size_t>(data[0] << 8 | data[1]) : size;
    const size_t libraryLength = stated < size ? stated : size;
    GameLoop* app = new GameLoop(128, 96);
    g_pGameLoop = app;
    app->m_nScreenWidth = 64;
    app->m_nScreenHeight = 48;
    app->fntFontInit();
    app->fntReadCharLibrary(data, static_cast<int>(libraryLength));
    if (app->fntFontLoadElements(0, data + libraryLength, static_cast<int>(size - libraryLength), picture.data(),
                                 static_cast<int>(picture.size()))) {
        FNT_STRING_FORMAT all(256);
        for (int c = 0; c < 256; ++c)
            all.setChar(c, static_cast<signed char>(c));
        Graphics* g = target->getGraphics();
        for (int anchor : {LEFT | TOP, HCENTER | VCENTER, RIGHT | BOTTOM})
            app->fntDrawString(g, &all, 32, 20, anchor);
        for (int c = 0; c < 256; ++c)
            app->fntDrawFontLetter(g, c, 30, 30);
        app->fntGetStringWidth(&all);
        for (int width : {0, 5, 40})
            app->txtDrawTextInBox(g, &all, 0, 0, width, 40, 0, HCENTER | BOTTOM);
        app->fntFontSet(1);
        app->fntFontSet(0);
        app->fntFontUnload(0);
        app->fntDrawString(g, &all, 0, 0, 0);
    }
    app->fntFontUninit();
    delete app;
    g_pGameLoop = nullptr;
    return 0;
}

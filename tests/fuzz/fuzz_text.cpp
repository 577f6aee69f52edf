// libFuzzer target: a language list and a string pack from arbitrary bytes, read, expanded, wrapped and drawn.
#include "TextFixtures.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "shell/GameLoop.h"
#include "text/FontIds.h"
#include "text/FontString.h"
#include "text/TextIds.h"
#include "fuzz/FuzzSeeds.h"
#include <QImage>
#include <QtGlobal>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace {
void dropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}
// Made once and drawn on by every input, so its pixels carry over from one input to the next.
Image* target = nullptr;
// Valid font elements built once at start-up; only the language list and the text pack come from
// the fuzzed bytes.
textfixtures::Bytes library, descriptor, picture;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(dropMessage);
    target = new Image(new QImage(64, 48, QImage::Format_RGB32));
    library = textfixtures::encodeLibrary(textfixtures::libraryCodes());
    descriptor = textfixtures::encodeDescriptor(textfixtures::fixtureFont());
    picture = textfixtures::encodeFontPicture(textfixtures::fixtureFont(), textfixtures::kPictureWidth,
                                              textfixtures::kPictureHeight);
    // Seed: five languages and a pack of every text, some with special words and line breaks.
    using namespace textfixtures;
    const Bytes list = encodeLanguageList(
        {{0, "ENGLISH"}, {1, "FRANCAIS"}, {4, "ESPA\xC3\x91OL"}, {2, "ITALIANO"}, {3, "DEUTSCH"}}, 4);
    std::vector<Bytes> strings;
    // TXT_EMPTY stays empty, and every seventh other id gets the text with special words and a
    // line break.
    for (int id = 0; id < TXT_STRING_COUNT; ++id)
        strings.push_back(id == TXT_EMPTY ? Bytes() : fontCoded(id % 7 == 0 ? u"{0} ABC {9}\nDEF GHI {3}" : u"AB CDE FGHIJ KL"));
    // The length goes high byte first, as the target reads it: a list of 300 bytes is preceded by
    // 0x01 0x2C.
    Bytes seed = {static_cast<uint8_t>(list.size() >> 8), static_cast<uint8_t>(list.size())};
    seed.insert(seed.end(), list.begin(), list.end());
    const Bytes pack = encodeTextPack(0, strings);
    seed.insert(seed.end(), pack.begin(), pack.end());
    writeFuzzSeed(seed);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Keeps the int casts of the lengths below from overflowing.
    if (size > INT_MAX / 2)
        return 0;
    // Two bytes give the language list's length; the list follows and the pack is the rest.
    const size_t stated = size >= 2 ? static_cast<size_t>(data[0] << 8 | data[1]) : 0;
    // The list is cut to what follows the prefix. With 10 bytes, a stated 3 leaves 5 for the pack,
    // while a stated 50 gives the list all 8 and the pack none. An input of 0 or 1 byte makes both
    // empty, and the subtraction never wraps.
    const size_t listLength = stated < size - (size >= 2 ? 2 : size) ? stated : size - (size >= 2 ? 2 : size);
    const uint8_t* list = data + (size >= 2 ? 2 : size);
    const uint8_t* pack = list + listLength;
    const int packLength = static_cast<int>(data + size - pack);

    // A new application object for each input keeps the tables read from one input out of the
    // next.
    GameLoop* app = new GameLoop(128, 96);
    g_pGameLoop = app;
    app->m_nScreenWidth = 64;
    app->m_nScreenHeight = 48;
    app->fntFontInit();
    app->fntReadCharLibrary(library.data(), static_cast<int>(library.size()));
    app->fntFontLoadElements(FNT_TEXT, descriptor.data(), static_cast<int>(descriptor.size()), picture.data(),
                             static_cast<int>(picture.size()));
    app->txtTextModuleInit();
    app->txtReadLanguageList(list, static_cast<int>(listLength));
    // Asks for one index below the first and one past the last as well.
    for (int i = -1; i <= app->iTxtLanguagesUsedIndexCount; ++i)
        app->txtGetLanguageIndex(i);
    // The result is not looked at, so the calls below run even after a pack that was not accepted.
    app->txtReadTextPack(pack, packLength);
    Graphics* g = target->getGraphics();
    for (int id = 0; id < TXT_STRING_COUNT; ++id) {
        // The three results belong to the caller and are freed on each pass; the wide text is an
        // array, hence the wchar_t[] form.
        std::unique_ptr<FNT_STRING_FORMAT> s(app->txtGetString(id));
        std::unique_ptr<wchar_t[]> wide(app->txtConvertTextToString(id));
        std::unique_ptr<FNT_STRING_FORMAT> expanded(app->txtGetStringExpanded(id, SPECIAL_WORD_GAME_NAME, id));
        // Widths run from 20 to 49, so id 35 is wrapped at 25.
        app->txtGetTextNbLines(id, 20 + id % 30);
        // The remainders by 3 and by 2 pair each of three values with both anchors over six ids;
        // id 5 takes 2 with HCENTER | VCENTER.
        app->txtDrawTextInBox(g, id, 2, 2, 40, 30, id % 3, (id % 2 ? HCENTER | VCENTER : RIGHT | BOTTOM));
        app->txtDrawTextInBox(g, wide.get(), 0, 0, 30, 20, 0, 0);
        app->txtDrawText(g, expanded.get(), 0, 0, HCENTER);
    }
    app->txtReplaceSpecialWord(SPECIAL_WORD_VERSION, TXT_GAME_NAME);
    app->txtDrawTextInBox(g, TXT_ABOUT_PAGE, 0, 0, 50, 40, 1, HCENTER);
    app->txtSetTextLanguage(1);
    // Torn down in the reverse of the set-up order, text before fonts, while the application
    // object still exists.
    app->txtTextModuleUninit();
    app->fntFontUninit();
    delete app;
    // Cleared so that the global does not point at the deleted object between inputs.
    g_pGameLoop = nullptr;
    return 0;
}

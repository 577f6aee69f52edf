// libFuzzer target: a language list and a string pack from arbitrary bytes, read, expanded, wrapped and drawn with the shipped text font.
#include "TextFixtures.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "resources/ResourceManager.h"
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
#include <cstdio>
#include <memory>
#include <vector>

namespace {
void dropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}
Image* target = nullptr;
// One game object and the shipped text font serve every input, so that an input costs the text
// module's work only; the character library is read again for each, as the module frees it.
GameLoop* app = nullptr;
std::vector<byte> library;

// Elements of the shipped font package: the character library, the text font's descriptor and picture.
enum { FONT_ELEMENTS = 7, LIBRARY_ELEMENT = 0, TEXT_DESCRIPTOR_ELEMENT = 1, TEXT_PICTURE_ELEMENT = 2 };

std::vector<byte> readElement(ResourceManager& rm, int element)
{
    int length = 0;
    std::unique_ptr<byte[]> bytes(rm.resManagerRead(element, &length));
    return bytes ? std::vector<byte>(bytes.get(), bytes.get() + length) : std::vector<byte>();
}

void setUpFont()
{
    ResourceManager rm;
    rm.resManagerInit("fn", FONT_ELEMENTS, aryPACKAGE_FONTS);
    library = readElement(rm, LIBRARY_ELEMENT);
    const std::vector<byte> descriptor = readElement(rm, TEXT_DESCRIPTOR_ELEMENT);
    const std::vector<byte> picture = readElement(rm, TEXT_PICTURE_ELEMENT);
    rm.resManagerClose();
    app = new GameLoop(128, 96);
    g_pGameLoop = app;
    app->m_nScreenWidth = 64;
    app->m_nScreenHeight = 48;
    app->fntFontInit();
    app->fntReadCharLibrary(library.data(), static_cast<int>(library.size()));
    app->fntFontLoadElements(FNT_TEXT, descriptor.data(), static_cast<int>(descriptor.size()), picture.data(),
                             static_cast<int>(picture.size()));
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(dropMessage);
    target = new Image(new QImage(64, 48, QImage::Format_RGB32));
    setUpFont();
    // Seed: five languages and a pack of every text, some with special words and line breaks (the
    // shipped packs join them from tools/fuzz.sh).
    using namespace textfixtures;
    const Bytes list = encodeLanguageList(
        {{0, "ENGLISH"}, {1, "FRANCAIS"}, {4, "ESPA\xC3\x91OL"}, {2, "ITALIANO"}, {3, "DEUTSCH"}}, 4);
    std::vector<Bytes> strings;
    for (int id = 0; id < TXT_STRING_COUNT; ++id)
        strings.push_back(id == TXT_EMPTY ? Bytes() : fontCoded(id % 7 == 0 ? u"{0} ABC {9}\nDEF GHI {3}" : u"AB CDE FGHIJ KL"));
    Bytes seed = {static_cast<uint8_t>(list.size() >> 8), static_cast<uint8_t>(list.size())};
    seed.insert(seed.end(), list.begin(), list.end());
    const Bytes pack = encodeTextPack(0, strings);
    seed.insert(seed.end(), pack.begin(), pack.end());
    writeFuzzSeed(seed);
    return 0;
}

namespace {
// Reads, expands, wraps and draws every text of the input; returns how many texts other than the
// empty one came out empty.
int readAndDraw(const uint8_t* data, size_t size)
{
    // Two bytes give the language list's length; the list follows and the pack is the rest.
    const size_t stated = size >= 2 ? static_cast<size_t>(data[0] << 8 | data[1]) : 0;
    const size_t listLength = stated < size - (size >= 2 ? 2 : size) ? stated : size - (size >= 2 ? 2 : size);
    const uint8_t* list = data + (size >= 2 ? 2 : size);
    const uint8_t* pack = list + listLength;
    const int packLength = static_cast<int>(data + size - pack);

    // Every input starts from the same text state: language 0, the library read, no module.
    app->byTxtLanguage_ = 0;
    app->fntReadCharLibrary(library.data(), static_cast<int>(library.size()));
    app->txtTextModuleInit();
    app->txtReadLanguageList(list, static_cast<int>(listLength));
    for (int i = -1; i <= app->iTxtLanguagesUsedIndexCount; ++i)
        app->txtGetLanguageIndex(i);
    app->txtReadTextPack(pack, packLength);
    Graphics* g = target->getGraphics();
    int emptied = 0;
    for (int id = 0; id < TXT_STRING_COUNT; ++id) {
        std::unique_ptr<FNT_STRING_FORMAT> s(app->txtGetString(id));
        emptied += id != TXT_EMPTY && (!s || s->length == 0);
        std::unique_ptr<wchar_t[]> wide(app->txtConvertTextToString(id));
        std::unique_ptr<FNT_STRING_FORMAT> expanded(app->txtGetStringExpanded(id, SPECIAL_WORD_GAME_NAME, id));
        app->txtGetTextNbLines(id, 20 + id % 30);
        // Drawing costs the most, so each text is drawn one of three ways, by its id.
        switch (id % 3) {
        case 0:
            app->txtDrawTextInBox(g, id, 2, 2, 40, 30, id % 4, (id % 2 ? HCENTER | VCENTER : RIGHT | BOTTOM));
            break;
        case 1:
            app->txtDrawTextInBox(g, wide.get(), 0, 0, 30, 20, 0, 0);
            break;
        default:
            app->txtDrawText(g, expanded.get(), 0, 0, HCENTER);
            break;
        }
    }
    app->txtReplaceSpecialWord(SPECIAL_WORD_VERSION, TXT_GAME_NAME);
    app->txtDrawTextInBox(g, TXT_ABOUT_PAGE, 0, 0, 50, 40, 1, HCENTER);
    app->txtSetTextLanguage(1);
    app->txtTextModuleUninit();
    return emptied;
}

// Elements of the shipped text package: the language list, then the pack of each language id.
enum { TEXT_ELEMENTS = 6, LANGUAGE_LIST_ELEMENT = 0, LANGUAGES = 5 };
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size <= INT_MAX / 2)
        readAndDraw(data, size);
    return 0;
}

// The plain driver's check that the target reaches the layout: the shipped list with each shipped
// pack, in the input layout above, must keep every text.
extern "C" int vyrnoxFuzzValidInputsRefused()
{
    ResourceManager rm;
    rm.resManagerInit("txts", TEXT_ELEMENTS, aryPACKAGE_TEXTS);
    const std::vector<byte> list = readElement(rm, LANGUAGE_LIST_ELEMENT);
    int refused = 0;
    for (int language = 0; language < LANGUAGES; ++language) {
        const std::vector<byte> pack = readElement(rm, 1 + language);
        std::vector<uint8_t> input = {static_cast<uint8_t>(list.size() >> 8), static_cast<uint8_t>(list.size())};
        input.insert(input.end(), list.begin(), list.end());
        input.insert(input.end(), pack.begin(), pack.end());
        if (pack.empty() || readAndDraw(input.data(), input.size()) != 0) {
            std::fprintf(stderr, "shipped text pack %d did not keep every text\n", language);
            ++refused;
        }
    }
    rm.resManagerClose();
    return refused;
}

// libFuzzer target: arbitrary bytes as the game data element, decoded into the game tables on several screens.
#include "game/GameData.h"
#include "game/GameRecord.h"
#include "resources/ResourceManager.h"
#include "shell/GameLoop.h"
#include <QtGlobal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>

namespace {

// The art's ship cell and menu font, and the distance of the player's row from the bottom of a
// 400-pixel screen, as start-up loading leaves them.
const int kSpriteHeight = 16;
const int kFontMenuHeight = 12;
const int kPlayerRowFromBottom = 400 - 267;

struct Screen {
    int width, height;
};
// Portrait and landscape handsets. Paths are built at one pixel's spacing, so larger screens
// cost in proportion (a desktop window ten times as much, the largest screen the tables are laid
// out for a second an element): the plain driver checks the shipped element on those.
const Screen kScreens[] = {{240, 400}, {400, 240}};
const Screen kLargeScreens[] = {{1080, 1920}, {32767, 32767}};

void dropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}
GameLoop* app = nullptr;

bool noTableKept()
{
    bool none = !app->sprite_misc && !app->object_base && !app->object_home && !app->trig_table && !app->stage_info
                && !app->chstage_adjust;
    for (int k = 0; k < STAGE_SETUP_ENTRIES; ++k)
        none = none && !app->stage_setup[k];
    for (int d = 0; d < PATH_SLOTS; ++d)
        none = none && !app->data_anim[d] && app->data_anim_len[d] == 0;
    return none;
}

// A decoded element hands the game every table in the shape it indexes.
bool everyTableKept()
{
    bool all = app->sprite_misc && app->object_base && app->object_home && app->trig_table && app->stage_info
               && app->chstage_adjust && app->sprite_misc_len == gameTableShape(GT_SPRITE_MISC).rows
               && app->object_base_len == OBJECT_KINDS && app->object_home_len == FORMATION_ROWS
               && app->trig_table_len == TRIG_ROWS && app->stage_info_len == gameTableShape(GT_STAGE_INFO).rows
               && app->chstage_adjust_len == gameTableShape(GT_CHSTAGE_ADJUST).rows;
    for (int k = 0; k < STAGE_SETUP_ENTRIES; ++k)
        all = all && app->stage_setup[k] && app->stage_setup_len[k][0] == SETUP_ROWS
              && app->stage_setup_len[k][1] == SETUP_COLUMNS;
    for (int d = 0; d < PATHS; ++d)
        all = all && app->data_anim[d] && app->data_anim_len[d] >= MIN_PATH_POINTS - 1;
    return all;
}

// Decodes on one screen; a refusal keeps no table, a success keeps all of them.
bool decodeOn(const Screen& screen, const uint8_t* element, uint32_t length)
{
    app->m_nScreenWidth = screen.width;
    app->m_nScreenHeight = screen.height;
    app->data_game[DG_PLAYER_ROW_Y] = screen.height - kPlayerRowFromBottom;
    const bool decoded = app->gameTablesDecode(element, length);
    if (decoded ? !everyTableKept() : !noTableKept())
        __builtin_trap();
    app->gameTablesFree();
    return decoded;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(dropMessage);
    app = new GameLoop(0, 0);
    app->gameInit();
    app->spriteHeight = kSpriteHeight;
    app->FONT_MENU_HEIGHT = kFontMenuHeight;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > UINT32_MAX)
        return 0;
    // A block of exactly the element's length, so AddressSanitizer catches a read past it.
    const uint32_t length = static_cast<uint32_t>(size);
    const std::unique_ptr<byte[]> element(new byte[length ? length : 1]);
    if (length)
        std::memcpy(element.get(), data, length);
    for (const Screen& screen : kScreens)
        decodeOn(screen, element.get(), length);
    return 0;
}

// The plain driver's check that the target reaches the path builder: the shipped element, read
// as the game reads it, must decode on every screen.
extern "C" int vyrnoxFuzzValidInputsRefused()
{
    ResourceManager rm;
    rm.resManagerInit("ns", 1, aryPACKAGE_RES);
    int length = 0;
    const std::unique_ptr<byte[]> element(rm.resManagerRead(0, &length));
    rm.resManagerClose();
    int refused = 0;
    for (const Screen& screen : {kScreens[0], kScreens[1], kLargeScreens[0], kLargeScreens[1]})
        if (!element || !decodeOn(screen, element.get(), static_cast<uint32_t>(length))) {
            std::fprintf(stderr, "the shipped game data does not decode on a %d x %d screen\n", screen.width,
                         screen.height);
            ++refused;
        }
    return refused;
}

// The one application object: every module's members and functions, gathered from the module folders.
#pragma once
#include "audio/SoundIds.h"
#include "menus/MenuIds.h"
#include "shell/Types.h"
#include "text/FontIds.h"
#include "text/FontTables.h"

class ByteArrayStream;
class GameObject;
class Graphics;
class Image;
class ImageExt;
class QPainter;
class ResourceManager;
class SoundBackend;
class SoundVoice;
class Sprodel;
struct FNT_STRING_FORMAT;

// Phases of the application (the phase machine selects update and paint by these).
enum {
    PHASE_INIT = 0,
    PHASE_LOADING = 10,
    PHASE_LOGO = 20,
    PHASE_3RDPARTY_SPLASH = 30,
    PHASE_SPLASH = 40,
    PHASE_MENU = 50,
    PHASE_GAME = 60,
    PHASE_EXIT = 100
};

// Each module declares its members and functions in its own folder; they are
// gathered here because the system is one object that every module reaches.
class GameLoop {
public:
    GameLoop(int w, int h);
    ~GameLoop() = default;
    GameLoop(const GameLoop&) = delete;
    GameLoop& operator=(const GameLoop&) = delete;

#include "shell/ShellMembers.inc"
#include "shell/LoadingMembers.inc"
#include "shell/SplashMembers.inc"
#include "input/InputMembers.inc"
#include "input/TouchMembers.inc"
#include "audio/AudioMembers.inc"
#include "audio/SoundMembers.inc"
#include "persistence/SettingsMembers.inc"
#include "game/RecordMembers.inc"
#include "game/StageMembers.inc"
#include "game/FlightMembers.inc"
#include "game/PlayerMembers.inc"
#include "game/TablesMembers.inc"
#include "game/AttackMembers.inc"
#include "game/ScoringMembers.inc"
#include "game/ControlsMembers.inc"
#include "game/PlayfieldMembers.inc"
#include "menus/MenuMembers.inc"
#include "text/FontMembers.inc"
#include "text/TextMembers.inc"
};

extern GameLoop* g_pGameLoop;
GameLoop* GETAPPINSTANCE();

// The runner's view of a game: starting one as the new-game menu does, trace columns, record and settings dumps.
#pragma once
#include "shell/GameLoop.h"
#include <QString>
#include <vector>

struct GameStart {
    int difficulty = 0;
    int players = 1;
    int stage = 1; // the first stage played
    int sound = -1; // the sound option the game starts with; -1: as the settings have it
};

// Runs the start-up loading steps at once, then the new-game sequence of the start menu action.
// False, with the reason in error, when no game started.
bool startGameNow(GameLoop& game, const GameStart& start, QString& error);

// A trace's header and its line for a frame that ran, both without the line's end.
QString gameTraceHeader();
QString gameTraceLine(int frame, const GameLoop& game);

// The touch areas the last paint registered, one line each: `FRAME X Y W H KEY OPTION` (logical
// pixels, tab-separated), as the next frame tests them.
QString touchAreaLines(const GameLoop& game, int frame);

// A value the settings record keeps, by the name of the game's member that holds it.
struct SettingValue {
    const char* name;
    int GameLoop::*member;
};
const std::vector<SettingValue>& settingValues();

// Writes the values the settings record keeps, one `NAME VALUE` line each, named as the game's
// members. False when the file cannot be written.
bool dumpSettings(const GameLoop& game, const QString& path);

// Writes `dg INDEX VALUE` for the whole record, then `obj SLOT v0 .. v33`, `bullet ROW ..` and
// `effect ROW ..` lines, then `phase`, `menu` and `pos` and a `setting NAME VALUE` line for each
// value of the settings record. False when the file cannot be written.
bool dumpGame(const GameLoop& game, const QString& path);

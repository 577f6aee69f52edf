// Starting a game in the headless runner, its trace columns and the dump of the running game.
#include "GameRun.h"
#include "game/GameRecord.h"
#include "shell/GameLoop.h"
#include <QFile>
#include <QTextStream>
#include <initializer_list>
#include <vector>

// Works in a fixed order: load everything, apply the sound option, fill in the menu's choices,
// then run the menu's own start action. Success is judged by the phase reached at the end. On
// failure the loading and the settings made so far stay in the game object.
bool startGameNow(GameLoop& game, const GameStart& start, QString& error)
{
    // The runner skips the screens before the new-game menu: loading runs in one go, in the
    // loading phase, so that the steps behave as they do there (loading the sound option is silent).
    game.initLoading(PHASE_LOADING, 10);
    game.applyCurrentPhase();
    // Each call advances the loading, and true ends it; the loop needs no body because the call
    // does the work.
    while (!game.updateInitApp()) {
    }
    // The sound option decides the first stage's opening pause, so it is set before the start.
    if (start.sound >= 0)
        game.changeSoundOption(start.sound);
    // The start action takes no arguments, so the choices must be in these members before it is
    // called.
    game.gameDifficulty = start.difficulty;
    game.gamePlayers = start.players;
    // Stages count from 1 in GameStart and from 0 here: stage 1 is stored as 0, stage 5 as 4.
    game.gameSelectLevel = start.stage - 1;
    game.startGameFromMenu();
    game.applyCurrentPhase();
    if (game.getCurrentPhase() != PHASE_GAME) {
        error = "the game did not start (the game tables did not load)";
        return false;
    }
    return true;
}

// The eleven names must stay in the order in which gameTraceLine appends its values.
QString gameTraceHeader()
{
    return "frame\tphase\tdg_state\tplayer_state\tlevel\tscore\tlives\tremaining\tdivers\tmenu\tpos";
}

QString gameTraceLine(int frame, const GameLoop& game)
{
    QString columns = QString::number(frame) + '\t' + QString::number(game.getCurrentPhase());
    // Follows the header from dg_state to divers. Without a game record each of these columns
    // holds 0, so the column count stays the same.
    for (int index : {DG_STATE, DG_PLAYER_STATE, DG_LEVEL, DG_SCORE, DG_LIVES, DG_REMAINING, DG_DIVERS})
        columns += '\t' + QString::number(game.data_game ? game.data_game[index] : 0);
    // Outside the menu phase both columns read -1, which keeps them apart from index 0.
    const bool inMenus = game.getCurrentPhase() == PHASE_MENU;
    columns += '\t' + QString::number(inMenus ? game.iMenuIndex_ : -1);
    columns += '\t' + QString::number(inMenus ? game.iMenuPos_ : -1);
    return columns;
}

// Reads only the first nTouchButtonCount entries of the parallel arrays. Each line ends with a
// newline, unlike a trace line, and no areas give an empty string.
QString touchAreaLines(const GameLoop& game, int frame)
{
    QString lines;
    for (int i = 0; i < game.nTouchButtonCount; ++i)
        lines += QString("%1\t%2\t%3\t%4\t%5\t%6\t%7\n")
                     .arg(frame)
                     .arg(game.nTouchButtonX[i])
                     .arg(game.nTouchButtonY[i])
                     .arg(game.nTouchButtonW[i])
                     .arg(game.nTouchButtonH[i])
                     .arg(static_cast<qulonglong>(game.nTouchButtonK[i]))
                     .arg(game.nTouchButtonOption[i]);
    return lines;
}

// One list serves both dumps and gameStateHash. Its order is the order of the dumped lines and of
// the hashed values, so moving or adding an entry changes the digests too.
const std::vector<SettingValue>& settingValues()
{
    static const std::vector<SettingValue> values = {
        {"soundOption", &GameLoop::soundOption},
        {"iLanguageIndex_", &GameLoop::iLanguageIndex_},
        {"gameMaxLevel", &GameLoop::gameMaxLevel},
        {"gameHighscoreEasy", &GameLoop::gameHighscoreEasy},
        {"gameHighscoreNormal", &GameLoop::gameHighscoreNormal},
        {"gameHighscoreOriginal", &GameLoop::gameHighscoreOriginal},
        {"touchMode", &GameLoop::touchMode},
    };
    return values;
}

bool dumpSettings(const GameLoop& game, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QTextStream out(&file);
    for (const SettingValue& s : settingValues())
        out << s.name << ' ' << game.*s.member << '\n';
    // The stream holds text in its own buffer; flushing first lets the error check below cover the
    // last lines as well.
    out.flush();
    return file.error() == QFile::NoError;
}

// A table that is not there adds no lines, so before a game exists the dump starts at the phase
// line.
bool dumpGame(const GameLoop& game, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QTextStream out(&file);
    for (int i = 0; game.data_game && i < DG_RECORD_SIZE; ++i)
        out << "dg " << i << ' ' << game.data_game[i] << '\n';
    for (int slot = 0; game.object_game && slot < OBJECT_SLOTS; ++slot) {
        out << "obj " << slot;
        for (int f = 0; f < OBJ_FIELDS; ++f)
            out << ' ' << game.object_game[slot][f];
        out << '\n';
    }
    for (int row = 0; game.object_bullet && row < BULLET_ROWS; ++row) {
        out << "bullet " << row;
        for (int f = 0; f < BUL_FIELDS; ++f)
            out << ' ' << game.object_bullet[row][f];
        out << '\n';
    }
    for (int row = 0; game.object_effect && row < EFFECT_ROWS; ++row) {
        out << "effect " << row;
        for (int f = 0; f < FX_FIELDS; ++f)
            out << ' ' << game.object_effect[row][f];
        out << '\n';
    }
    // These are the raw members, whatever the phase; the -1 of the trace columns is not applied
    // here.
    out << "phase " << game.getCurrentPhase() << '\n'
        << "menu " << game.iMenuIndex_ << '\n'
        << "pos " << game.iMenuPos_ << '\n';
    for (const SettingValue& s : settingValues())
        out << "setting " << s.name << ' ' << game.*s.member << '\n';
    out.flush();
    return file.error() == QFile::NoError;
}

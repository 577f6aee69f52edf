// The new-game sequence that the start action of the new-game menu runs.
#include "game/GameRecord.h"
#include "shell/GameLoop.h"
#include "sprites/Sprodel.h"
#include "shell/Log.h"
#include <QDebug>
#include <initializer_list>

void GameLoop::startGameFromMenu()
{
    // The menu-only sprites are not needed during a game.
    if (m_SpritesList)
        for (int k : {kSpriteTitleLogo, kSpriteTitleBottom, kSpriteTitleTop}) {
            delete m_SpritesList[k];
            m_SpritesList[k] = nullptr;
        }
    // The layout of the whole game is measured in ship cells, which come from the game sprite.
    if (spriteHeight <= 0) {
        qCDebug(lcVyrnox, "start game: the game sprite did not load; no game starts");
        return;
    }
    if (!initGame()) {
        qCDebug(lcVyrnox, "start game: the game tables did not load; no game starts");
        return;
    }
    loadGameSounds();

    for (int** saved : {&data_game_Player1, &data_game_Player2}) {
        delete[] *saved;
        *saved = new int[DG_RECORD_SIZE];
    }
    if (!data_game_Player1 || !data_game_Player2) {
        qCDebug(lcVyrnox, "start game: no memory for the players' saved records");
        return;
    }
    startNewGame();
    currentPlayer = 1;
    player2Started = false;
    setCurrentPhase(PHASE_GAME);
    menuResetKeys();
}

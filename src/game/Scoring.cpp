// Destroyed objects, their points and pop-ups, the challenging result, extra ships and the high score.
#include "game/GameRecord.h"
#include "shell/GameLoop.h"

void GameLoop::updateChallengeResult() {}

void GameLoop::updateDestroyedObject(int slot) { (void)slot; }

void GameLoop::checkChallengeGroupBonus() {}

void GameLoop::checkHighScore() {}

void GameLoop::playKillSound(int slot) { (void)slot; }

void GameLoop::checkExtraShip() {}

void GameLoop::addScorePopup(int frame, int x, int y)
{
    (void)frame;
    (void)x;
    (void)y;
}

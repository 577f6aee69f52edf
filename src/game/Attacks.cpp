// The attack scheduler and the attack states of enemies, with the capture beam.
#include "game/GameRecord.h"
#include "shell/GameLoop.h"

void GameLoop::updateAttackScheduler() {}

void GameLoop::updateAttackObject(int slot) { (void)slot; }

void GameLoop::updatePlayerCaptured() {}

int GameLoop::aimPointX(int x, int y)
{
    (void)y;
    return x;
}

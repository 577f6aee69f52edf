// Enemy fire, the enemy bullets and ramming.
#include "game/GameRecord.h"
#include "shell/GameLoop.h"

void GameLoop::checkRamming() {}

void GameLoop::updateEnemyFire() {}

void GameLoop::updateEnemyBullets() {}

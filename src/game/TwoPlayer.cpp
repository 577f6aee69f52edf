// Two players taking turns: the saved records and the switch between them.
#include "game/GameRecord.h"
#include "shell/GameLoop.h"

void GameLoop::updatePlayerSwitch() {}

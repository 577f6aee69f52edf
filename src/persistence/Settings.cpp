// The settings record: the sound option, touch mode, high scores and highest stage.
#include "shell/GameLoop.h"

void GameLoop::saveSettings() {}

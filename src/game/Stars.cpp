// The star field behind the playfield: 128 stars at random places in random colours.
#include "game/GameData.h"
#include "shell/GameLoop.h"
#include "shell/MathUtils.h"

void GameLoop::initStars()
{
    for (int i = 0; i < STAR_COUNT; ++i) {
        data_star[i][0] = getRand(0, m_nScreenWidth);
        data_star[i][1] = getRand(0, m_nScreenHeight);
        data_star[i][2] = getRand(0, 0xffffff);
    }
}

// The player's two shots: firing with the spin direction, flight, and the search for the enemies they hit.
#include "audio/SoundIds.h"
#include "game/GameData.h"
#include "game/GameRecord.h"
#include "game/ObjectStates.h"
#include "shell/GameLoop.h"

namespace {
constexpr int kShotStep = 20;
constexpr int kShotDirections = 8;
// Motion per frame of shot direction 0..7, clockwise from straight up.
const int kShotMotion[kShotDirections][2] = {{0, -kShotStep},         {kShotStep, -kShotStep}, {kShotStep, 0},
                                             {kShotStep, kShotStep},  {0, kShotStep},          {-kShotStep, kShotStep},
                                             {-kShotStep, 0},         {-kShotStep, -kShotStep}};
// Direction of a shot fired at spin step 0..24; the spin turns the ship counter-clockwise.
const int kShotDirectionBySpin[25] = {0, 0, 0, 7, 7, 7, 6, 6, 6, 5, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 1, 1, 1, 0};
// The player shot's height, should the sprite table lack it.
constexpr int kDefaultShotHeight = 8;
} // namespace

int GameLoop::shotDirectionForSpin(int spin)
{
    return (spin >= 0 && spin <= 24) ? kShotDirectionBySpin[spin] : 0;
}

void GameLoop::updatePlayerShots()
{
    updatePlayerShot(DG_SHOT1_X);
    updatePlayerShot(DG_SHOT2_X);
}

// `first` is the shot's x index; its y and direction follow it in the record.
void GameLoop::updatePlayerShot(int first)
{
    int* dg = data_game;
    int& x = dg[first];
    int& y = dg[first + 1];
    int& direction = dg[first + 2];
    if (direction < 0) {
        const int ps = dg[DG_PLAYER_STATE];
        // One request fires at most one shot; a new shot neither moves nor hits in its first frame.
        if (dg[DG_FIRE_REQUEST] > 0 && (ps == PS_CONTROL || ps == PS_PULLED_UP)) {
            dg[DG_FIRE_REQUEST] = 0;
            ++dg[DG_SHOTS_FIRED];
            x = dg[DG_PLAYER_X] + (spriteHeight - 4) / 2;
            y = dg[DG_PLAYER_Y] - spriteHeight / 2;
            direction = shotDirectionForSpin(dg[DG_PLAYER_SPIN]);
            playAudio(SND_PLAYER_SHOT, kPlayOnce);
        }
        return;
    }
    if (direction == 0) {
        const int shotHeight = sprite_misc && sprite_misc_len > 1 ? sprite_misc[1][4] : kDefaultShotHeight;
        if (y < -shotHeight)
            direction = -1;
        else
            y -= kShotStep;
    } else if (y > m_nScreenHeight || x < 0 || x > m_nScreenWidth || direction >= kShotDirections) {
        direction = -1;
    } else {
        x += kShotMotion[direction][0];
        y += kShotMotion[direction][1];
    }
    if (direction >= 0 && object_game && shotHits(x, y))
        direction = -1;
    if (direction < 0)
        x = y = -1;
}

bool GameLoop::shotTouches(int x, int y, int slot) const
{
    const int* o = object_game[slot];
    if (o[OBJ_STATE] < 0)
        return false;
    // A captured ship can be shot only once its boss is out of the formation's hands.
    if (o[OBJ_KIND] == KIND_CAPTURED && slot >= PARTNER_SLOT_FIRST &&
        object_game[slot - PARTNER_SLOT_FIRST][OBJ_STATE] >= 0)
        return false;
    const int s = spriteHeight;
    if (y + kShotStep < o[OBJ_Y] + 2 || y >= o[OBJ_Y] + s - 2)
        return false;
    auto within = [&](int px) { return px >= o[OBJ_X] + 2 && px < o[OBJ_X] + s - 2; };
    // A double ship fires its second shot one cell to the right.
    return within(x + 1) || (data_game[DG_PLAYER_WIDTH] > s && within(x + s));
}

// Marks every object the shot touches; destroys those within half a cell above the lowest one.
bool GameLoop::shotHits(int x, int y)
{
    int* dg = data_game;
    int lowest = -1;
    for (int slot = 0; slot < OBJECT_SLOTS; ++slot) {
        if (!shotTouches(x, y, slot))
            continue;
        object_game[slot][OBJ_HIT] = 1;
        if (object_game[slot][OBJ_Y] > lowest)
            lowest = object_game[slot][OBJ_Y];
    }
    if (lowest < 0)
        return false;
    // The marks stay until the object loop, so the second shot also sees the first one's.
    for (int slot = 0; slot < OBJECT_SLOTS; ++slot) {
        int* o = object_game[slot];
        if (o[OBJ_HIT] <= 0 || o[OBJ_STATE] < 0 || o[OBJ_Y] <= lowest - spriteHeight / 2 || o[OBJ_Y] > lowest)
            continue;
        ++dg[DG_HITS];
        playKillSound(slot);
        if (o[OBJ_KIND] == KIND_BOSS) {
            // A boss takes two hits: the first only changes its kind.
            o[OBJ_KIND] = KIND_BOSS_HIT;
        } else {
            o[OBJ_AFTER_STATE] = o[OBJ_STATE];
            o[OBJ_STATE] = ST_DESTROYED;
        }
    }
    return true;
}

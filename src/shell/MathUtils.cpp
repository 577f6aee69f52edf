// Integer helpers and the counter-based random generator shared by the game and the framework.
#include "shell/MathUtils.h"

// The whole generator state: a counter that starts at 0 and is never reseeded,
// so every run draws the same sequence and a scripted input replays the same game.
uint32_t lRandNext = 0;

int ABS(int x) { return x >= 0 ? x : -x; }
int max(int a, int b) { return a > b ? a : b; }
int min(int a, int b) { return a < b ? a : b; }

uint32_t randInt()
{
    uint32_t y = lRandNext++;
    // MT19937's tempering applied to the counter; the first value drawn is 0.
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

int getRand(int low, int high)
{
    if (low == high)
        return low;
    if (low > high) {
        int t = low;
        low = high;
        high = t;
    }
    int32_t r = static_cast<int32_t>(randInt());
    if (r < 0)
        r = static_cast<int32_t>(0u - static_cast<uint32_t>(r));
    r &= 0x7FFFFFFF;
    // The span is taken in 64 bits: from INT_MIN to INT_MAX it holds 2^32 values.
    const int64_t span = static_cast<int64_t>(high) - low + 1;
    return static_cast<int>(low + static_cast<int64_t>(r) % span);
}

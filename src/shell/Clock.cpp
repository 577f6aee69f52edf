// The application clock g_pTimer and the one seam every time stamp goes through.
#include "shell/Clock.h"
#include <QElapsedTimer>

QElapsedTimer* g_pTimer = nullptr;

namespace {
bool fixedClock = false;
long fixedNow = 0;
}

long appClockNow()
{
    if (fixedClock)
        return fixedNow;
    return g_pTimer ? static_cast<long>(g_pTimer->elapsed()) : 0;
}

void appClockUseFixed(long startMs)
{
    fixedClock = true;
    fixedNow = startMs;
}

void appClockAdvance(long ms) { fixedNow += ms; }

long appClockHold()
{
    fixedClock = false;
    const long now = appClockNow();
    appClockUseFixed(now);
    return now;
}

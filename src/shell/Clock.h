// The application clock g_pTimer and the one seam every time stamp goes through.
#pragma once
class QElapsedTimer;

extern QElapsedTimer* g_pTimer;

// Milliseconds on the application clock: g_pTimer, or the fixed clock when one is in use.
long appClockNow();
// The headless runner and the tests drive time themselves: from now on appClockNow()
// returns the fixed clock, which starts at startMs and moves only by appClockAdvance.
void appClockUseFixed(long startMs);
void appClockAdvance(long ms);
// A recorded game sees one clock reading per frame, the one its recording keeps: reads g_pTimer
// once and holds it, so that appClockNow() returns it until the next hold. Returns the reading.
long appClockHold();

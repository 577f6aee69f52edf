// Where the logical screen lands in a window of any size, and how pointer positions map back.
#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>

// The largest picture of the logical screen's aspect that fits the window, centred; the rest of
// the window is black. A picture less than one of its own pixels larger than a whole multiple of
// the logical screen is drawn at that multiple, pixel-sharp (the handset's odd window sizes).
QRect screenFitRect(QSize window, QSize logical);
// A window position as the handset's window of twice the logical size has it, so that the input
// layer's halving gives the logical pixel drawn there; positions beside the picture fall outside
// the screen.
QPoint screenFitToHandset(QPoint windowPos, QSize window, QSize logical);
// The handset's window is twice the logical screen.
constexpr int kHandsetFactor = 2;
// The share of the screen's height, in percent, the window may take at start.
constexpr int kStartHeightPercent = 85;
// The window at start, on a screen with this much room (none known: the handset's size): the
// largest whole multiple of the logical screen whose height fits kStartHeightPercent of the
// room's, at least the handset's twice the logical screen where that fits, and on a screen too
// small for it the largest picture of its aspect that does.
QSize initialWindowSize(QSize logical, QSize available);

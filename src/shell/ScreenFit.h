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
// The window at start: the handset's size, or the largest of its aspect that fits the available area.
QSize initialWindowSize(QSize handset, QSize available);

// Where the logical screen lands in a window of any size, and how pointer positions map back.
#include "shell/ScreenFit.h"
#include <algorithm>

namespace {
// Division rounding towards minus infinity, as the input layer's arithmetic shift does.
int floorDiv(long long a, long long b)
{
    const long long q = a / b;
    return static_cast<int>((a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q);
}
} // namespace

QRect screenFitRect(QSize window, QSize logical)
{
    const long long W = window.width(), H = window.height();
    const long long lw = std::max(1, logical.width()), lh = std::max(1, logical.height());
    long long w = W, h = H;
    if (W * lh <= H * lw)
        h = W * lh / lw;
    else
        w = H * lw / lh;
    const long long whole = std::min(w / lw, h / lh);
    if (whole >= 1 && w - whole * lw < whole && h - whole * lh < whole) {
        w = whole * lw;
        h = whole * lh;
    }
    w = std::max(1LL, w);
    h = std::max(1LL, h);
    return QRect(static_cast<int>((W - w) / 2), static_cast<int>((H - h) / 2), static_cast<int>(w),
                 static_cast<int>(h));
}

QPoint screenFitToHandset(QPoint windowPos, QSize window, QSize logical)
{
    // Through the picture's own size, so that a position maps to the pixel drawn under it.
    const QRect picture = screenFitRect(window, logical);
    return QPoint(floorDiv(2LL * logical.width() * (windowPos.x() - picture.x()), picture.width()),
                  floorDiv(2LL * logical.height() * (windowPos.y() - picture.y()), picture.height()));
}

// The whole factor leaves the window room on the screen for the desktop's panels and the window's
// own frame; the handset's factor takes the handset's size wherever the screen holds it at all.
QSize initialWindowSize(QSize logical, QSize available)
{
    const QSize handset = logical * kHandsetFactor;
    if (available.width() <= 0 || available.height() <= 0 || logical.width() <= 0 || logical.height() <= 0)
        return handset;
    const long long heightShare = 1LL * available.height() * kStartHeightPercent / 100;
    const int factor = static_cast<int>(
        std::min(heightShare / logical.height(), static_cast<long long>(available.width() / logical.width())));
    if (factor >= kHandsetFactor)
        return logical * factor;
    if (handset.width() <= available.width() && handset.height() <= available.height())
        return handset;
    return screenFitRect(available, handset).size();
}

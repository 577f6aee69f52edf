// The box of what a picture draws over black, for tests that look for a message on a black screen.
#pragma once
#include <QImage>
#include <QRect>
#include <algorithm>

// The smallest rectangle holding every pixel that is not black, whatever its alpha; empty when
// the picture is all black.
inline QRect drawnBox(const QImage& picture)
{
    int left = picture.width(), right = -1, top = -1, bottom = -1;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if ((picture.pixel(x, y) & 0xFFFFFFu) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = top < 0 ? y : top;
                bottom = y;
            }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// The picture in a window of any size: its rectangle, pointer positions mapped back, the start size.
#include "shell/ScreenFit.h"
#include <gtest/gtest.h>
#include <QString>

namespace {
const QSize kLogical(240, 400);

QString sizeName(QSize s) { return QString("%1x%2").arg(s.width()).arg(s.height()); }
} // namespace

TEST(ScreenFitTest, PictureIsTheLargestOfItsAspectCentred)
{
    struct Case {
        QSize window;
        QRect picture;
    } cases[] = {
        {{480, 800}, {0, 0, 480, 800}},      // the handset's window: doubled
        {{481, 801}, {0, 0, 480, 800}},      // a pixel over: still exactly doubled
        {{720, 1200}, {0, 0, 720, 1200}},    // three times
        {{1920, 1080}, {636, 0, 648, 1080}}, // full HD: 2.7 times, between side bands
        {{1366, 741}, {461, 0, 444, 741}},   // a laptop's available height
        {{480, 1000}, {0, 100, 480, 800}},   // taller than wide: bands above and below
        {{240, 400}, {0, 0, 240, 400}},      // one to one
        {{100, 100}, {20, 0, 60, 100}},      // smaller than the logical screen
        {{1, 1}, {0, 0, 1, 1}},              // never empty
    };
    for (const Case& c : cases)
        EXPECT_EQ(screenFitRect(c.window, kLogical), c.picture) << sizeName(c.window).toStdString();
}

TEST(ScreenFitTest, PointerMapsBackToThePixelUnderIt)
{
    for (const QSize window : {QSize(480, 800), QSize(481, 801), QSize(720, 1200), QSize(1920, 1080),
                               QSize(1366, 741), QSize(240, 400)}) {
        const QRect picture = screenFitRect(window, kLogical);
        const std::string name = sizeName(window).toStdString();
        // Across the picture's first row (at a size at least the logical screen's), every logical column is reached, in order, and the
        // input layer's halving of the handset position gives it.
        int last = -1;
        for (int x = picture.left(); x <= picture.right(); ++x) {
            const int logical = screenFitToHandset(QPoint(x, picture.top()), window, kLogical).x() >> 1;
            ASSERT_TRUE(logical == last || logical == last + 1) << name << " at x " << x;
            last = logical;
        }
        EXPECT_EQ(last, kLogical.width() - 1) << name;
        const QPoint bottomRight = screenFitToHandset(picture.bottomRight(), window, kLogical);
        EXPECT_EQ(bottomRight.y() >> 1, kLogical.height() - 1) << name;
        // Beside the picture lies outside the screen, on the side it lies on.
        EXPECT_LT(screenFitToHandset(picture.topLeft() - QPoint(1, 1), window, kLogical).x() >> 1, 0) << name;
        EXPECT_GE(screenFitToHandset(picture.bottomRight() + QPoint(1, 1), window, kLogical).y() >> 1,
                  kLogical.height())
            << name;
    }
}

TEST(ScreenFitTest, HandsetWindowPositionsPassUnchanged)
{
    for (const QPoint p : {QPoint(0, 0), QPoint(17, 333), QPoint(479, 799), QPoint(480, 800)})
        EXPECT_EQ(screenFitToHandset(p, QSize(481, 801), kLogical), p);
    // A whole factor maps each window pixel onto the handset's pixel grid.
    EXPECT_EQ(screenFitToHandset(QPoint(636 + 647, 1079), QSize(1920, 1080), kLogical), QPoint(479, 799));
    EXPECT_EQ(screenFitToHandset(QPoint(9, 7), QSize(960, 1600), kLogical), QPoint(4, 3));
}

TEST(ScreenFitTest, StartSizeIsTheLargestWholeMultipleWithinMostOfTheScreensHeight)
{
    struct Case {
        QSize available;
        QSize window;
    } cases[] = {
        {{3840, 2160}, {960, 1600}},  // 4K: four times, 1600 within 85 % (1836)
        {{3840, 2110}, {960, 1600}},  // less its panel
        {{3840, 1883}, {960, 1600}},  // 85 % is 1600.55: four times just fits
        {{3840, 1882}, {720, 1200}},  // 85 % is 1599.7: it does not
        {{2560, 1440}, {720, 1200}},  // three times
        {{1920, 1080}, {480, 800}},   // full HD stays at the handset's size (85 % is 918)
        {{1920, 1050}, {480, 800}},
        {{1600, 900}, {480, 800}},    // 85 % holds only one factor, but the handset's size fits
        {{480, 800}, {480, 800}},
        {{700, 2160}, {480, 800}},    // a narrow screen: its width holds two
        {{1366, 738}, {442, 738}},    // lower than the handset's window: its aspect at the screen's height
        {{400, 1000}, {400, 666}},    // narrower than it
        {{0, 0}, {480, 800}},         // no screen known
    };
    for (const Case& c : cases)
        EXPECT_EQ(initialWindowSize(kLogical, c.available), c.window) << sizeName(c.available).toStdString();
    // The runner's other handset sizes scale alike.
    EXPECT_EQ(initialWindowSize(QSize(180, 320), QSize(3840, 2160)), QSize(900, 1600));
}

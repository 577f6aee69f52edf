// The real window on X screens of several sizes: the size it opens at, its smallest size and its icon, as a window manager reads them.
#include "RealWindow.h"
#include "SimProcess.h"
#include "menus/MenuIds.h"
#include <QImage>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

struct ScreenCase {
    const char* screen; // Xvfb's -screen argument
    QSize window;
};

const ScreenCase kScreens[] = {
    {"1366x768x24", {460, 768}},    // lower than the handset's window: its shape at the screen's height
    {"1920x1080x24", {480, 800}},   // the handset's size
    {"2560x1440x24", {720, 1200}},  // three times the logical screen
    {"3840x2160x24", {960, 1600}},  // four times
};

class WindowStartTest : public RealWindowFixture, public ::testing::WithParamInterface<ScreenCase> {
protected:
    // The runner's picture of the sound question, the first screen that waits for the player.
    static void SetUpTestSuite()
    {
        if (!VirtualDisplay::toolsInstalled())
            return;
        static QTemporaryDir dir;
        runSim({"--frames", "14", "--shot", "14=" + dir.filePath("question.png")});
        question = QImage(dir.filePath("question.png"));
    }
    QString screen() const override { return GetParam().screen; }
    // A property of the game's window as xprop prints it, all of it (xprop cuts long ones short).
    QString property(const QString& name, const QString& format = QString())
    {
        static constexpr int kWholeProperty = 1 << 24;
        QProcess xprop;
        xprop.setProcessEnvironment(displayEnvironment());
        QStringList args{"-len", QString::number(kWholeProperty), "-id", window, "-notype"};
        if (!format.isEmpty())
            args << format;
        xprop.start("xprop", args << name);
        xprop.waitForFinished(kTimeoutMs);
        return QString::fromUtf8(xprop.readAllStandardOutput());
    }
    static QImage question;
};

QImage WindowStartTest::question;

// The icons _NET_WM_ICON holds: width, height and that many ARGB pixels, one after the other.
QList<QImage> netWmIcons(const QString& xprop)
{
    QList<QImage> icons;
    const QString values = xprop.section('=', 1);
    const QStringList numbers = values.split(',', Qt::SkipEmptyParts);
    for (int i = 0; i + 2 <= numbers.size();) {
        const int w = numbers[i].trimmed().toInt(), h = numbers[i + 1].trimmed().toInt();
        i += 2;
        if (w <= 0 || h <= 0 || i + w * h > numbers.size())
            break;
        QImage icon(w, h, QImage::Format_ARGB32);
        for (int p = 0; p < w * h; ++p)
            icon.setPixel(p % w, p / w, numbers[i + p].trimmed().toUInt());
        i += w * h;
        icons << icon;
    }
    return icons;
}

} // namespace

TEST_P(WindowStartTest, OpensAtItsSizeWithItsSmallestSizeAndIcon)
{
    const QSize want = GetParam().window;
    const QString geometry = xdotool({"getwindowgeometry", "--shell", window});
    EXPECT_TRUE(geometry.contains(QString("WIDTH=%1\n").arg(want.width()))
                && geometry.contains(QString("HEIGHT=%1\n").arg(want.height())))
        << GetParam().screen << ": " << geometry.toStdString();
    // The sound question fills the window, pixel for pixel at a whole factor.
    ASSERT_FALSE(question.isNull());
    const QRect picture(QPoint(0, 0), want);
    const bool whole = want.width() % kLogicalW == 0;
    const QString keepAs = QString("start-%1").arg(QString(GetParam().screen).section('x', 1, 1));
    EXPECT_TRUE(drive.waitFor(keepAs, {menuShown(MENU_SOUND_QUESTION).inTrace, [&](const QImage& s) {
                                           return s.size() == want
                                                  && (whole ? shows(s, picture, question, QRect(0, 0, kLogicalW, kLogicalH))
                                                            : !allBlack(s.copy(0, s.height() / 3, s.width(), s.height() / 3)));
                                       }}))
        << "the window never showed the sound question";

    if (QStandardPaths::findExecutable("xprop").isEmpty())
        GTEST_SKIP() << "xprop is not installed";
    const QString hints = property("WM_NORMAL_HINTS");
    EXPECT_TRUE(hints.contains("program specified minimum size: 240 by 400")) << hints.toStdString();

    // Every size the build drew up to 128, pixel for pixel as Qt hands a window icon on
    // (premultiplied on its way).
    const QList<QImage> icons = netWmIcons(property("_NET_WM_ICON", "32c"));
    QList<int> sizes;
    for (const QImage& icon : icons)
        sizes << icon.width();
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (QList<int>{16, 24, 32, 48, 64, 128}));
    for (const QImage& icon : icons) {
        const QString name = QString("%1/%2x%2/apps/net.orbek.vyrnox.png").arg(VYRNOX_ICON_DIR).arg(icon.width());
        const QImage drawn = QImage(name)
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                 .convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(drawn.isNull()) << name.toStdString();
        EXPECT_TRUE(icon == drawn) << "the " << icon.width() << " pixel icon is not the build's";
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowStartTest, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) {
                             return QString(info.param.screen).section('x', 0, 1).replace('x', '_').toStdString();
                         });

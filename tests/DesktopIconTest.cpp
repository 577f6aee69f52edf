// The desktop icon: every installed size is its drawn pixel art enlarged by a whole factor, and bad sources are named.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>
#include <map>

namespace {

// Runs the asset tool as a separate process and checks the icon files it writes. One test draws
// the real source and compares each installed size, pixel by pixel, with pieces read by a small
// parser of its own, so a mistake in the tool's reader cannot hide on both sides. The other feeds
// it small broken sources and expects a failing exit code, a message naming the fault and no
// output folder.
const char* kIconSource = VYRNOX_ASSETS "/desktop/icon.spr";
const QString kIconName = "net.orbek.vyrnox";

struct AssetcRun {
    // Stays -1 when the tool does not start, crashes or runs past 60 seconds, so it matches
    // neither the 0 nor the 1 the tests expect.
    int exitCode = -1;
    QString errors;
};

AssetcRun drawIcons(const QString& assetsDir, const QString& iconDir)
{
    QProcess tool;
    tool.start(VYRNOX_ASSETC, {"--assets", assetsDir, "--icons", iconDir});
    AssetcRun run;
    if (tool.waitForFinished(60000) && tool.exitStatus() == QProcess::NormalExit)
        run.exitCode = tool.exitCode();
    run.errors = QString::fromLocal8Bit(tool.readAllStandardError());
    return run;
}

// A missing file gives a null image of size 0 x 0, which the caller's size check catches. Size 48
// is read from hicolor/48x48/apps.
QImage installedIcon(const QString& iconDir, int size)
{
    return QImage(QString("%1/hicolor/%2x%2/apps/%3.png").arg(iconDir).arg(size).arg(kIconName))
        .convertToFormat(QImage::Format_ARGB32);
}

// The source's pieces as pictures, read here straight from the text: each palette line is a character
// and a colour (or 'key', transparent), each piece row one character per pixel.
std::map<int, QImage> drawnPieces()
{
    QFile file(kIconSource);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    std::map<QChar, QRgb> palette;
    std::map<int, QImage> pieces;
    QStringList rows;
    QString block;
    QTextStream in(&file);
    while (!in.atEnd()) {
        // Everything from a '#' on is a comment, so a line holding nothing else yields no words
        // and is skipped.
        const QStringList words = in.readLine().section('#', 0, 0).split(' ', Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        if (words[0] == "palette" || words[0] == "piece") {
            block = words[0];
            rows.clear();
        } else if (words[0] == "end" && block == "piece") {
            // The first row sets the width, so the rows must be equally long. The palette must
            // come before the pieces, as at() throws on a character it does not know.
            QImage piece(rows[0].size(), rows.size(), QImage::Format_ARGB32);
            for (int y = 0; y < rows.size(); ++y)
                for (int x = 0; x < rows[y].size(); ++x)
                    piece.setPixel(x, y, palette.at(rows[y][x]));
            // Pieces are filed by their real width, not by the name in their header, which is not
            // read here.
            pieces[piece.width()] = piece;
        } else if (block == "palette" && words.size() == 2) {
            // The 'end' of a palette has one word and so never gets in as a colour. 'key' becomes
            // 0, fully transparent; 0a0a24 becomes the opaque 0xFF0A0A24.
            palette[words[0][0]] = words[1] == "key" ? 0u : 0xFF000000u | words[1].toUInt(nullptr, 16);
        } else if (block == "piece") {
            rows << words[0];
        }
    }
    return pieces;
}

TEST(DesktopIcon, EverySizeIsItsDrawnPieceEnlargedByAWholeFactor)
{
    QTemporaryDir dir;
    const AssetcRun run = drawIcons(VYRNOX_ASSETS, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const std::map<int, QImage> drawn = drawnPieces();
    struct Case {
        int size;
        int drawnSize; // the piece it is enlarged from
    } cases[] = {{16, 16}, {24, 24}, {32, 32}, {48, 24}, {64, 32}, {128, 32}, {256, 32}};
    for (const Case& c : cases) {
        // Checked first because at() below would throw on a size that is not drawn.
        ASSERT_EQ(drawn.count(c.drawnSize), 1u) << "the source draws no icon_" << c.drawnSize;
        const QImage icon = installedIcon(dir.path(), c.size);
        ASSERT_EQ(icon.size(), QSize(c.size, c.size)) << c.size;
        // Whole in every case: 48 from 24 gives 2, so icon pixels 46 and 47 both come from drawn
        // pixel 23; 256 from 32 gives 8.
        const int factor = c.size / c.drawnSize;
        // Counted rather than expected one by one, so a wrong icon gives one failure and not
        // thousands.
        int differing = 0;
        for (int y = 0; y < c.size; ++y)
            for (int x = 0; x < c.size; ++x)
                differing += icon.pixel(x, y) != drawn.at(c.drawnSize).pixel(x / factor, y / factor);
        EXPECT_EQ(differing, 0) << c.size << " px: pixels that are not their drawn pixel";
        // The corners lie outside the rounded square, the middle of every edge on its rim.
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << c.size;
        EXPECT_EQ(qAlpha(icon.pixel(c.size / 2, 0)), 255) << c.size;
    }
}

TEST(DesktopIcon, BadSourcesAreNamedAndDrawNothing)
{
    const QString palette = "palette\n  .  key\n  k  0a0a24\nend\n";
    // The side and the number of rows are separate so that a piece can be made short: square(16,
    // 15) has 15 rows of 16 pixels.
    const auto square = [](int side, int rows) {
        QString piece = QString("piece icon_%1\n").arg(side);
        for (int y = 0; y < rows; ++y)
            piece += "  " + QString(side, 'k') + "\n";
        return piece + "end\n";
    };
    const QString all = square(16, 16) + square(24, 24) + square(32, 32);
    struct Case {
        const char* name;
        QString source;
        // A part of the error output that must name this fault.
        const char* says;
    } cases[] = {
        {"a piece one row short", palette + square(16, 15) + square(24, 24) + square(32, 32),
         "piece icon_16 is 16 x 15"},
        {"a piece named for another size", palette + all + "piece icon_8\n  kk\n  kk\nend\n", "piece icon_8 is 2 x 2"},
        {"an element number", "sprite 4\n" + palette + all, "has no 'sprite N' line"},
        {"no pieces", palette, "draws no icon piece"},
        {"no piece that divides 16", palette + square(24, 24) + square(32, 32), "whole fraction of 16"},
    };
    // Each case has a folder of its own, so icons drawn in one cannot be mistaken for another's.
    for (const Case& c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(QDir(dir.path()).mkpath("desktop"));
        QFile file(dir.filePath("desktop/icon.spr"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.source.toUtf8());
        // Closing writes out the buffered text before the tool, another process, reads the file.
        file.close();
        const AssetcRun run = drawIcons(dir.path(), dir.filePath("icons"));
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_TRUE(run.errors.contains(c.says)) << c.name << ": " << run.errors.toStdString();
        // Holds even where sound pieces come before the bad one, as with icon_8, so the source
        // must be judged whole before anything is written.
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("icons"))) << c.name << " drew icons";
    }
}

} // namespace

// The headless runner as a person uses it: options, input scripts, shots and traces.
#include "SimProcess.h"
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
void writeText(const QString& path, const QString& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}
} // namespace

TEST(SimTest, ShotIsTheBlackWindowAtItsSize)
{
    QTemporaryDir dir;
    for (const auto& size : {QSize(480, 800), QSize(481, 801)}) {
        const QString shot = dir.filePath("f.png");
        const SimRun r = runSim({"--size", QString("%1x%2").arg(size.width()).arg(size.height()), "--frames",
                                    "3", "--shot", "3=" + shot});
        ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
        QImage image(shot);
        ASSERT_EQ(image.size(), size);
        EXPECT_EQ(image.pixel(0, 0), 0xFF000000u);
        EXPECT_EQ(image.pixel(size.width() / 2, size.height() / 2), 0xFF000000u);
    }
}

TEST(SimTest, TraceHasOneLinePerFrame)
{
    QTemporaryDir dir;
    const QString trace = dir.filePath("t.tsv");
    ASSERT_EQ(runSim({"--frames", "4", "--trace", trace}).exitCode, 0);
    const QStringList lines = readLines(trace);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[0].startsWith("frame\tphase"));
    EXPECT_TRUE(lines[1].startsWith("1\t10")); // init asks for loading in the first frame
    EXPECT_TRUE(lines[4].startsWith("4\t"));
}

TEST(SimTest, ErrorsExitWithTwoAndOneClearLine)
{
    QTemporaryDir dir;
    const QString script = dir.filePath("in.txt");
    writeText(script, "# a tap\n1 press 10 10\n2 release 10 10\n3 wiggle 1 2\n");
    struct Case {
        QStringList args;
        const char* says;
    } cases[] = {
        {{"--input", script}, "line 4"},
        {{"--bogus"}, "unknown option"},
        {{"--frames", "x"}, "bad frame count"},
        {{"--size", "480"}, "bad size"},
        {{"--shot", "3"}, "bad shot"},
        {{"--trace", "/nonexistent-dir/t.tsv"}, "cannot write trace"},
        {{"--input", dir.filePath("missing.txt")}, "cannot read input script"},
        {{"--language", "5"}, "bad language"},
    };
    for (const Case& c : cases) {
        const SimRun r = runSim(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.errors.contains(c.says)) << r.errors.toStdString();
    }
}

TEST(SimTest, LanguageChangesTheTextsOnScreen)
{
    // The stage message of the first frames reads differently in English and in German.
    QTemporaryDir dir;
    QImage shots[2];
    for (int language : {0, 3}) {
        const QString shot = dir.filePath(QString("l%1.png").arg(language));
        const SimRun r = runSim({"--start-game", "--language", QString::number(language), "--frames", "5",
                                 "--shot", "5=" + shot});
        ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
        shots[language ? 1 : 0] = QImage(shot);
    }
    ASSERT_FALSE(shots[0].isNull());
    EXPECT_NE(shots[0], shots[1]);
}

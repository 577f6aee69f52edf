// The headless runner as a person uses it: options, input scripts, shots and traces.
#include "DesktopProcesses.h"
#include "DrawnBox.h"
#include "SimProcess.h"
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// The assertion ends only this helper, not the test that called it, so a script that could not be
// opened shows as a failure here while the caller carries on. The file is closed when f goes out
// of scope, which puts the whole text on disk before a runner process reads it.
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
        // The size is passed as one word such as 481x801, and the shot as a frame number joined to
        // its file, so 3= saves the last of the three frames. Both rounds write the same f.png,
        // and the exit code is asserted first so that a failed second run is not judged by the
        // first round's picture.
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
    // Four frames and the header make five lines. The size is asserted, not just expected, because
    // the checks below index up to lines[4].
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
        {{"--pause", "x"}, "bad pause frame"},
        {{"--areas", "/nonexistent-dir/a.tsv"}, "cannot write touch areas"},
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
        // Language 0 goes to slot 0 and language 3 to slot 1.
        shots[language ? 1 : 0] = QImage(shot);
    }
    // If the first picture failed to load while the second did not, the two would differ and the
    // comparison below would pass without comparing any texts.
    ASSERT_FALSE(shots[0].isNull());
    EXPECT_NE(shots[0], shots[1]);
}

TEST(SimTest, AreasAreTheItemsOfTheMenuTheTraceShows)
{
    QTemporaryDir dir;
    const QString trace = dir.filePath("t.tsv"), areas = dir.filePath("a.tsv");
    ASSERT_EQ(runSim({"--frames", "19", "--trace", trace, "--areas", areas}).exitCode, 0);
    // Frame 19 shows the sound question, its first item selected: two items, one above the other.
    EXPECT_TRUE(readLines(trace).last().startsWith("19\t50\t")) << readLines(trace).last().toStdString();
    EXPECT_TRUE(readLines(trace).last().endsWith("\t1\t2"));
    const QStringList lines = readLines(areas);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines[0], "frame\tx\ty\tw\th\tkey\toption");
    // Only the rows of frame 19 are kept; the tab in the prefix stops a longer frame number such
    // as 190 from matching.
    QStringList last;
    for (const QString& line : lines)
        if (line.startsWith("19\t"))
            last << line;
    ASSERT_EQ(last.size(), 2);
    // Split at the tabs, the columns follow the header: 1 is x, 2 is y, 4 is the height and 6 the
    // option.
    const QStringList first = last[0].split('\t'), second = last[1].split('\t');
    EXPECT_EQ(first[6], "2");
    EXPECT_EQ(second[6], "3");
    EXPECT_EQ(first[1], second[1]);
    // The second item starts exactly where the first ends, with no gap or overlap: a first item at
    // y 100 and 40 high would put the second at 140.
    EXPECT_EQ(second[2].toInt(), first[2].toInt() + first[4].toInt()) << "the items are stacked";
}

TEST(SimTest, PauseShowsThePauseScreenUntilATap)
{
    QTemporaryDir dir;
    const QString script = dir.filePath("tap.txt");
    writeText(script, "44 press 240 300\n44 release 240 300\n");
    // The order of frames carries the test: the pause comes at 41, shots at 41 and 43 fall before
    // the tap, press and release both come in frame 44, and the shot at 45 shows the frame after
    // it.
    ASSERT_EQ(runSim({"--start-game", "--frames", "45", "--pause", "41", "--input", script, "--shot",
                      "41=" + dir.filePath("paused.png"), "--shot", "43=" + dir.filePath("still.png"), "--shot",
                      "45=" + dir.filePath("resumed.png")})
                  .exitCode,
              0);
    const QImage paused(dir.filePath("paused.png")), still(dir.filePath("still.png")),
        resumed(dir.filePath("resumed.png"));
    // The pause screen is black but for its message in the middle; the game's bottom panel is back
    // after the tap.
    const QPoint panel(35 * 2, 366 * 2);
    // Logical (35, 366) is window pixel (70, 732) at twice the size. It has to be black while
    // paused and coloured after the tap, so neither a game left on screen nor a pause that never
    // ends can pass.
    EXPECT_EQ(paused.pixel(panel), 0xFF000000u);
    EXPECT_EQ(paused, still) << "the pause screen stays until the tap";
    EXPECT_NE(resumed.pixel(panel), 0xFF000000u);
    const QRect message = drawnBox(paused);
    EXPECT_TRUE(message.contains(paused.rect().center())) << "no message in the middle of the pause screen";
    // In a window 800 high the message must stay under 200, which a full game picture around the
    // centre would exceed.
    EXPECT_LT(message.height(), paused.height() / 4);
}

// Without a runtime folder named in the environment Qt warns as it starts: the warning is held back
// with the rest of Qt's messages, and shown with the game's debug lines.
TEST(SimTest, QtsWarningsAreShownOnlyWithTheDebugLines)
{
    QTemporaryDir home;
    const char* const kWarning = "XDG_RUNTIME_DIR not set";
    for (bool debugLines : {false, true}) {
        // Both variables are set or removed explicitly in each round, so the result does not
        // depend on what the shell running the tests has exported.
        QProcessEnvironment env = judgedProcessEnvironment(QProcessEnvironment::systemEnvironment());
        env.remove("XDG_RUNTIME_DIR");
        if (debugLines)
            env.insert("QT_LOGGING_RULES", "vyrnox.debug=true");
        else
            env.remove("QT_LOGGING_RULES");
        const SimRun r = runSim({"--home", home.path(), "--frames", "10"}, env);
        ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
        // Equality checks both directions: the warning must be missing in the first round and
        // present in the second.
        EXPECT_EQ(r.errors.contains(kWarning), debugLines) << r.errors.toStdString();
        if (!debugLines) {
            EXPECT_EQ(r.errors.toStdString(), "");
        }
    }
}

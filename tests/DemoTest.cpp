// Golden demos: the runner's written input and digest, and tools/demos.sh naming where a replay parts from its digest.
#include "SimProcess.h"
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void writeText(const QString& path, const QString& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

// The frame numbers of a digest's lines.
std::vector<int> digestFrames(const QString& path)
{
    std::vector<int> frames;
    for (const QString& line : readLines(path)) {
        const QStringList w = line.split(' ');
        EXPECT_EQ(w.size(), 2) << line.toStdString();
        EXPECT_EQ(w.value(1).size(), 16) << line.toStdString();
        frames.push_back(w[0].toInt());
    }
    return frames;
}

struct Script {
    int code;
    QString output;
};

Script runDemos(const QStringList& args)
{
    QProcess demos;
    demos.setProcessChannelMode(QProcess::MergedChannels);
    demos.start("bash", QStringList{VYRNOX_DEMOS_SH, "--sim", VYRNOX_SIM} + args);
    demos.waitForFinished(300000);
    return {demos.exitCode(), QString::fromUtf8(demos.readAll())};
}
} // namespace

TEST(DemoTest, ABotRunWrittenAsInputReplaysFrameForFrame)
{
    QTemporaryDir dir;
    const QString input = dir.filePath("in.txt");
    // The bot from a cold start into its first game, with a focus loss on the way.
    const SimRun bot = runSim({"--bot", "3", "--touch-mode", "0", "--frames", "2500", "--pause", "1200", "--write-input",
                               input, "--digest", dir.filePath("bot.digest"), "--trace", dir.filePath("bot.tsv")});
    ASSERT_EQ(bot.exitCode, 0) << bot.errors.toStdString();
    const QString written = readText(input);
    EXPECT_TRUE(written.contains("\n1200 hide\n1200 show\n")) << "the pause is written as the window's hide and show";
    EXPECT_TRUE(written.contains(" press ") && written.contains(" release ")) << "the bot's taps are written";
    const SimRun replay = runSim({"--input", input, "--touch-mode", "0", "--frames", "2500", "--digest",
                                  dir.filePath("replay.digest"), "--trace", dir.filePath("replay.tsv")});
    ASSERT_EQ(replay.exitCode, 0) << replay.errors.toStdString();
    EXPECT_EQ(readText(dir.filePath("replay.tsv")), readText(dir.filePath("bot.tsv")));
    EXPECT_EQ(readText(dir.filePath("replay.digest")), readText(dir.filePath("bot.digest")));
    EXPECT_EQ(readLines(dir.filePath("replay.tsv")).back().split('\t').value(1), "60") << "the replay reached the game";
}

TEST(DemoTest, TheDigestHasALinePerRunAndPartsFromTheRunOfTheFirstChange)
{
    QTemporaryDir dir;
    // Two sessions that differ in one tap on the sound question, in frame 40.
    writeText(dir.filePath("a.txt"), "");
    writeText(dir.filePath("b.txt"), "40 press 240 382\n41 release 240 382\n");
    for (const char* name : {"a", "b"}) {
        for (const char* run : {"32", "1"}) {
            const SimRun r = runSim({"--input", dir.filePath(QString(name) + ".txt"), "--frames", "100", "--digest",
                                     dir.filePath(QString("%1-%2.digest").arg(name, run)), "--digest-run", run});
            ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
        }
    }
    EXPECT_EQ(digestFrames(dir.filePath("a-32.digest")), (std::vector<int>{32, 64, 96, 100}))
        << "the last run is written however short";
    const std::vector<int> byFrames = digestFrames(dir.filePath("a-1.digest"));
    ASSERT_EQ(byFrames.size(), 100u);
    EXPECT_EQ(byFrames.front(), 1);
    EXPECT_EQ(byFrames.back(), 100);

    const QStringList a = readLines(dir.filePath("a-1.digest")), b = readLines(dir.filePath("b-1.digest"));
    ASSERT_EQ(a.size(), b.size());
    int firstDifferent = 0;
    while (firstDifferent < a.size() && a[firstDifferent] == b[firstDifferent])
        ++firstDifferent;
    // The game answers the tap within a few frames of the press (the item's flash), inside the second run.
    EXPECT_GE(firstDifferent + 1, 40) << "no frame before the press differs";
    EXPECT_LE(firstDifferent + 1, 64) << "the tap shows in the run that holds it";
    const QStringList runsA = readLines(dir.filePath("a-32.digest")), runsB = readLines(dir.filePath("b-32.digest"));
    EXPECT_EQ(runsA[0], runsB[0]) << "frames 1 to 32 are the same";
    EXPECT_NE(runsA[1], runsB[1]) << "the run of frames 33 to 64 holds the tap";
}

TEST(DemoTest, ACompressedScriptPlaysAsThePlainOne)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath("in.txt");
    writeText(plain, "# a tap on the sound question\n40 press 240 382\n41 release 240 382\n");
    QProcess gzip;
    gzip.setStandardOutputFile(plain + ".gz");
    gzip.start("gzip", {"-9", "-n", "-c", plain});
    ASSERT_TRUE(gzip.waitForFinished(10000));
    ASSERT_EQ(gzip.exitCode(), 0);
    for (const QString& input : {plain, plain + ".gz"}) {
        const SimRun r = runSim({"--input", input, "--frames", "80", "--trace", input + ".tsv"});
        ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
    }
    EXPECT_EQ(readText(plain + ".gz.tsv"), readText(plain + ".tsv"));
    EXPECT_NE(readLines(plain + ".tsv").back().split('\t').value(9), "1") << "the tap left the sound question";

    // A compressed script cut short is refused with one clear line, not read in part.
    QFile whole(plain + ".gz"), cutShort(dir.filePath("cut.gz"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly) && cutShort.open(QIODevice::WriteOnly));
    cutShort.write(whole.read(whole.size() - 6));
    cutShort.close();
    const SimRun cut = runSim({"--input", dir.filePath("cut.gz"), "--frames", "2"});
    EXPECT_EQ(cut.exitCode, 2);
    EXPECT_TRUE(cut.errors.contains("damaged gzip file")) << cut.errors.toStdString();
}

TEST(DemoTest, BadDigestOptionsExitWithTwo)
{
    const SimRun zero = runSim({"--digest", "/tmp/x", "--digest-run", "0"});
    EXPECT_EQ(zero.exitCode, 2);
    EXPECT_TRUE(zero.errors.contains("bad digest run")) << zero.errors.toStdString();
    const SimRun unwritable = runSim({"--digest", "/nonexistent-dir/d.txt"});
    EXPECT_EQ(unwritable.exitCode, 2);
    EXPECT_TRUE(unwritable.errors.contains("cannot write digest")) << unwritable.errors.toStdString();
}

// A demo recorded with the sound on and checked by a runner that plays it with the sound off: the check
// fails, names the first frame and the fields that differ with both values, and writes both pictures.
TEST(DemoTest, ACheckThatFailsNamesTheFirstFrameAndTheFieldsThatDiffer)
{
    QTemporaryDir dir;
    const QString corpus = dir.filePath("demos"), out = dir.filePath("out");
    ASSERT_TRUE(QDir().mkpath(corpus));
    const QString soundOn = dir.filePath("sound-on.sh");
    writeText(soundOn, QString("#!/bin/sh\nexec '%1' \"$@\" --sound 1\n").arg(VYRNOX_SIM));
    ASSERT_TRUE(QFile::setPermissions(soundOn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    Script recorded = runDemos({"--demos", corpus, "--out", out, "record", "first-game", "--about", "a trial",
                                "--start-game", "--frames", "40"});
    ASSERT_EQ(recorded.code, 0) << recorded.output.toStdString();
    Script same = runDemos({"--demos", corpus, "--out", out, "check"});
    EXPECT_EQ(same.code, 0) << same.output.toStdString();
    EXPECT_TRUE(same.output.contains("first-game: ok (40 frames)")) << same.output.toStdString();

    // Bless with the sound on, as another build of the game might have played it.
    QProcess bless;
    bless.start("bash", {VYRNOX_DEMOS_SH, "--sim", soundOn, "--demos", corpus, "--out", out, "rebless", "first-game"});
    ASSERT_TRUE(bless.waitForFinished(120000));
    ASSERT_EQ(bless.exitCode(), 0) << bless.readAll().toStdString();

    Script parted = runDemos({"--demos", corpus, "--out", out, "--reference", soundOn, "check", "first-game"});
    EXPECT_NE(parted.code, 0);
    const std::string said = parted.output.toStdString();
    EXPECT_TRUE(parted.output.contains("first-game: FAIL")) << said;
    EXPECT_TRUE(parted.output.contains("the digests part in frames 1 to 32")) << said;
    EXPECT_TRUE(parted.output.contains("first differing frame: 1")) << said;
    EXPECT_TRUE(parted.output.contains("setting soundOption: blessed 1, now 0")) << said;
    // The opening pause of a game waits longer for the start tune.
    EXPECT_TRUE(parted.output.contains("DG_STATE_TIMER: blessed")) << said;
    EXPECT_TRUE(QFile::exists(out + "/first-game-1-blessed.png"));
    EXPECT_TRUE(QFile::exists(out + "/first-game-1-now.png"));

    // Without a runner to compare with, the check still names the run that parts.
    Script unnamed = runDemos({"--demos", corpus, "--out", out, "check", "first-game"});
    EXPECT_NE(unnamed.code, 0);
    EXPECT_TRUE(unnamed.output.contains("the digests part in frames 1 to 32")) << unnamed.output.toStdString();
    EXPECT_TRUE(unnamed.output.contains("cannot be named")) << unnamed.output.toStdString();
}

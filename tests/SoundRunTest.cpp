// The headless runner with sound on and no sound device or server: the game plays through, silently.
#include "SimProcess.h"
#include "game/GameRecord.h"
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Points the sound servers the media framework might try at nothing, for the child processes.
class NoSoundServer {
public:
    // Saves each variable before overwriting it. Child processes copy the environment when they
    // start, so the object must be alive before the run begins.
    NoSoundServer()
    {
        for (const char* name : kNames) {
            saved_.push_back(qgetenv(name));
            qputenv(name, "unix:/nonexistent/vyrnox-no-server");
        }
    }
    ~NoSoundServer()
    {
        // qgetenv gives a null array for a variable that was not set and an empty one for a
        // variable set to nothing. The first is unset again, so later tests see the environment as
        // it was.
        for (size_t k = 0; k < saved_.size(); ++k)
            if (saved_[k].isNull())
                qunsetenv(kNames[k]);
            else
                qputenv(kNames[k], saved_[k]);
    }
    NoSoundServer(const NoSoundServer&) = delete;
    NoSoundServer& operator=(const NoSoundServer&) = delete;

private:
    static constexpr const char* kNames[] = {"PULSE_SERVER", "PIPEWIRE_REMOTE"};
    // In the order of kNames, since the destructor pairs them by index.
    std::vector<QByteArray> saved_;
};

// Finds the dump line that starts with dg, the timer's index and a space, and returns the number
// after it, or -1 without such a line. The space keeps index 3 from matching 30.
int stateTimerAtFrame1(const QString& dump)
{
    const QString key = QString("dg %1 ").arg(DG_STATE_TIMER);
    for (const QString& line : readLines(dump))
        if (line.startsWith(key))
            return line.mid(key.size()).toInt();
    return -1;
}

TEST(SoundRunTest, TwentyThousandFramesWithSoundOnRunSilentlyToTheEnd)
{
    QTemporaryDir dir;
    NoSoundServer noServer;
    const QString trace = dir.filePath("t.tsv"), dump = dir.filePath("d.txt"), home = dir.filePath("home");
    // Under the sanitizer build on a busy machine the run takes some three minutes.
    constexpr int kRunLimitMs = 600000;
    // systemEnvironment is read here, after noServer has changed it, so the runner gets the dead
    // server addresses.
    const SimRun r = runSim({"--start-game", "--sound", "1", "--bot", "3", "--frames", "20000", "--home", home,
                             "--trace", trace, "--dump", "1=" + dump},
                            QProcessEnvironment::systemEnvironment(), kRunLimitMs);
    ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
    EXPECT_EQ(readLines(trace).size(), 20001);
    EXPECT_EQ(stateTimerAtFrame1(dump), 73) << "sound was on: the first stage waits for the start tune";
    // Zero is allowed too; what must not happen is a line for each sound played.
    EXPECT_LE(r.errors.count("the game runs silently"), 1) << r.errors.toStdString();
    EXPECT_EQ(QDir(home + "/.cache/Orbek/Vyrnox").entryList({"sound_temp_*.wav"}, QDir::Files).size(), 20)
        << "the sound cache stays inside the runner's home";
    EXPECT_FALSE(QDir(home + "/.config/Orbek/Vyrnox").exists()) << "and none is beside the settings";
}

TEST(SoundRunTest, TheSoundOptionIsChecked)
{
    QTemporaryDir dir;
    const QString dump = dir.filePath("d.txt");
    ASSERT_EQ(runSim({"--start-game", "--sound", "0", "--frames", "1", "--dump", "1=" + dump}).exitCode, 0);
    // Together with the 73 above this shows that the option reaches the game.
    EXPECT_EQ(stateTimerAtFrame1(dump), 36) << "sound off: the short opening pause";
    const SimRun bad = runSim({"--sound", "2"});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(bad.errors.contains("bad sound option")) << bad.errors.toStdString();
}

} // namespace

// The shipped sounds as the game reads them, and the sound compiler's handling of bad scores.
#include "audio/SoundIds.h"
#include "resources/ResourceManager.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// The result of parseWave. A header that fails the layout test leaves every field at its default,
// so ok is false and samples is empty. Samples are unsigned bytes with silence at 128, which is
// why the tests below subtract or compare with 128.
struct Wave {
    bool ok = false;
    int format = 0, channels = 0, rate = 0, bits = 0;
    std::vector<uint8_t> samples;
};

// Reads a little-endian number, lowest byte first: 40 1F 00 00 gives 0x40 + 0x1F00 = 8000. The
// result has 32 bits, so bytes may be at most 4; a fifth would shift by 32, which is undefined.
uint32_t le(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}

// A RIFF WAVE file with its "fmt " chunk first and "data" second, the data chunk filling the rest.
Wave parseWave(const std::vector<uint8_t>& f)
{
    Wave w;
    // The size test comes first so that the fixed offsets after it stay inside the buffer. The
    // RIFF size leaves out its own 8 bytes and the data size the whole 44-byte header: 100 samples
    // make a 144-byte file that must say 136 and 100. A chunk after the data, or a file cut short,
    // therefore fails.
    if (f.size() < 44 || std::string(f.begin(), f.begin() + 4) != "RIFF" || std::string(f.begin() + 8, f.begin() + 12) != "WAVE"
        || le(&f[4], 4) != f.size() - 8 || std::string(f.begin() + 12, f.begin() + 16) != "fmt " || le(&f[16], 4) != 16
        || std::string(f.begin() + 36, f.begin() + 40) != "data" || le(&f[40], 4) != f.size() - 44)
        return w;
    w.format = static_cast<int>(le(&f[20], 2));
    w.channels = static_cast<int>(le(&f[22], 2));
    w.rate = static_cast<int>(le(&f[24], 4));
    w.bits = static_cast<int>(le(&f[34], 2));
    // Bytes a second equal the sample rate, and a sample frame is one byte, only when the sound is
    // mono with 8 bits. At this point the other fields are already filled in, so a caller must
    // look at ok and not at them.
    w.ok = le(&f[28], 4) == static_cast<uint32_t>(w.rate) && le(&f[32], 2) == 1;
    w.samples.assign(f.begin() + 44, f.end());
    return w;
}

// One row for each element, in element order: the test below uses the element number as the index,
// so a new sound needs its row at the same place. Both limits are in milliseconds and inclusive.
struct Design {
    const char* event;
    int minMs, maxMs;
};

// What each sound is made for, and how long it was meant to last.
const Design kDesigns[SND_COUNT] = {
    {"start tune, the first stage's opening pause", 4300, 4800},
    {"game over", 2700, 3300},
    {"player's shot, heard all the time", 40, 150},
    {"challenging stage begins, within the pause before the badges", 3000, 3400},
    {"perfect challenging result, until the special bonus shows", 4600, 5600},
    {"ordinary challenging result, until the bonus is counted", 4500, 5500},
    {"captured ship destroyed", 400, 1000},
    {"fighter captured", 1500, 2500},
    {"rescue, until the ship docks", 17000, 19500},
    {"player's explosion", 1000, 2000},
    {"kind 2 destroyed", 150, 600},
    {"common kinds destroyed", 150, 600},
    {"boss hit", 150, 600},
    {"boss destroyed", 300, 900},
    {"dive", 500, 1200},
    {"capture beam, for the longest beam", 9500, 10500},
    {"badge tick, shorter than the three frames between badges", 50, 180},
    {"extra ship", 600, 1500},
    {"ship caught, until the beam has closed", 3200, 3800},
    {"transformation", 500, 1200},
};

TEST(SoundCompilerTest, TheShippedSoundsAreCleanEightBitWavesOfTheirDesignedLengths)
{
    ResourceManager rm;
    rm.resManagerInit("snd", SND_COUNT, aryPACKAGE_SOUNDS);
    // Holds the samples of the sounds already seen. Inserting an equal vector returns false in
    // second, which exposes two elements that carry the same sound.
    std::set<std::vector<uint8_t>> distinct;
    for (int e = 0; e < SND_COUNT; ++e) {
        const char* name = kDesigns[e].event;
        int length = 0;
        // The array that resManagerRead returns is freed here with delete[] at the end of each
        // turn; parseWave works on a copy of it.
        std::unique_ptr<byte[]> bytes(rm.resManagerRead(e, &length));
        ASSERT_TRUE(bytes) << name;
        const Wave w = parseWave(std::vector<uint8_t>(bytes.get(), bytes.get() + length));
        ASSERT_TRUE(w.ok) << name;
        EXPECT_EQ(w.format, 1) << name << ": PCM";
        EXPECT_EQ(w.channels, 1) << name;
        EXPECT_EQ(w.rate, 8000) << name;
        EXPECT_EQ(w.bits, 8) << name;
        // At 8000 samples a second, 36000 samples give 4500 ms. The division drops the remainder,
        // so 1207 samples count as 150 ms and still meet a limit of 150.
        const int ms = static_cast<int>(w.samples.size() * 1000 / 8000);
        EXPECT_GE(ms, kDesigns[e].minMs) << name;
        EXPECT_LE(ms, kDesigns[e].maxMs) << name;
        int peak = 0;
        long sum = 0;
        for (uint8_t s : w.samples) {
            // The distance from silence. With the limit of 124 below, samples must stay within 5
            // to 251, short of both ends of the byte's range.
            peak = std::max(peak, std::abs(s - 128));
            sum += s - 128;
        }
        EXPECT_LT(peak, 124) << name << ": below clipping";
        EXPECT_GT(peak, 40) << name << ": clearly audible";
        // The mean distance from 128 must be under half a step, so the wave swings evenly around
        // silence.
        EXPECT_LT(std::abs(static_cast<double>(sum) / w.samples.size()), 0.5) << name << ": no DC offset";
        EXPECT_LE(std::abs(w.samples.front() - 128), 1) << name << ": starts without a click";
        EXPECT_LE(std::abs(w.samples.back() - 128), 1) << name << ": ends without a click";
        EXPECT_TRUE(distinct.insert(w.samples).second) << name << ": the same as another sound";
    }
    rm.resManagerClose();
}

// Zero crossings a second: high for a bright sound, low for a dull one.
double crossingsPerSecond(const Wave& w)
{
    // Counts each change between below 128 and 128 or above. A plain tone crosses twice a cycle,
    // so 440 Hz gives about 880 a second. A wave with a refused header has no samples and rate 0,
    // which gives 0/0, not a number, and the comparison in the test below then fails.
    int crossings = 0;
    for (size_t k = 1; k < w.samples.size(); ++k)
        crossings += (w.samples[k - 1] < 128) != (w.samples[k] < 128);
    return crossings * double(w.rate) / w.samples.size();
}

// The two kill sounds a player hears most are told apart by ear: kind 2's is bright and high,
// the common kinds' low and dull.
TEST(SoundCompilerTest, TheKindTwoAndCommonKillSoundsSoundDifferent)
{
    constexpr double kBrighterBy = 2.0;
    ResourceManager rm;
    rm.resManagerInit("snd", SND_COUNT, aryPACKAGE_SOUNDS);
    double crossings[2] = {};
    const int kills[2] = {SND_KIND2_DESTROYED, SND_COMMON_DESTROYED};
    for (int k = 0; k < 2; ++k) {
        int length = 0;
        // The sound ids carry more than the element number; the mask leaves the index that
        // resManagerRead takes.
        std::unique_ptr<byte[]> bytes(rm.resManagerRead(kills[k] & SND_ELEMENT_MASK, &length));
        ASSERT_TRUE(bytes);
        crossings[k] = crossingsPerSecond(parseWave(std::vector<uint8_t>(bytes.get(), bytes.get() + length)));
    }
    rm.resManagerClose();
    // A ratio and not a fixed figure, so both sounds may be retuned as long as kind 2's keeps more
    // than twice the crossings of the other.
    EXPECT_GT(crossings[0], kBrighterBy * crossings[1]) << crossings[0] << " against " << crossings[1];
}

class BadScoreTest : public ::testing::Test {
protected:
    // Twenty small scores in a fresh assets folder; replace one, then compile.
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(dir.path() + "/sounds"));
        // The id is written in hexadecimal and must match the file's place: score 5 gets sound
        // 0x4005, the id the last bad case below breaks.
        for (int k = 0; k < SND_COUNT; ++k)
            write(k, QString("sound 0x%1\nvoice v square\nv: C5/2\n").arg(SND_FIRST + k, 0, 16));
    }
    // Replaces the whole file. The file is closed when f goes out of scope, so a compile that
    // follows reads the full text. A failed assertion leaves only this helper, not the test that
    // called it.
    void write(int k, const QString& text)
    {
        QFile f(path(k));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }
    // The number is padded to two digits: score 5 is sounds/05-s.snd.
    QString path(int k) const { return dir.path() + QString("/sounds/%1-s.snd").arg(k, 2, 10, QChar('0')); }
    // The compiler's exit code; its messages in errors.
    int compile(QString& errors)
    {
        // Runs the real compiler as a child process and blocks until it ends, for at most a
        // minute; only its standard error is kept.
        QProcess tool;
        tool.start(VYRNOX_ASSETC, {"--assets", dir.path(), "--out", dir.path() + "/out", "--only", "snd0.bar"});
        tool.waitForFinished(60000);
        errors = QString::fromUtf8(tool.readAllStandardError());
        return tool.exitCode();
    }
    QTemporaryDir dir;
};

// The ground for the tests below: the untouched scores compile, so a refusal there comes from the
// one score that was changed.
TEST_F(BadScoreTest, SmallScoresCompile)
{
    QString errors;
    EXPECT_EQ(compile(errors), 0) << errors.toStdString();
}

struct BadScore {
    const char* text;
    int line; // 0: the message names the file alone
    const char* says;
};

TEST_F(BadScoreTest, ABadScoreIsRefusedWithItsFileAndLine)
{
    const BadScore cases[] = {
        {"sound 0x4005\nvoice v square\nv: C5/2 H4/2\n", 3, "bad note 'H4/2'"},
        {"sound 0x4005\nvoice v square\nw: C5/2\n", 3, "unknown voice 'w'"},
        {"sound 0x4005\nvoice v sine\nv: C5\n", 2, "unknown wave 'sine'"},
        {"sound 0x4005\nvoice v square duty 99\nv: C5\n", 2, "out-of-range setting 'duty 99'"},
        {"sound 0x4005\n# fine so far\nvoice v square\nv: C5/0\n", 4, "bad length"},
        {"sound 0x4005\ntempo 5\nvoice v square\nv: C5\n", 2, "tempo"},
        {"sound 0x4005\nvoice v square\nv: C5 | v150 D5\n", 3, "bad volume change"},
        {"sound 0x4005\nvoice v square\nv: C5\nloop forever\n", 4, "unknown line 'loop'"},
        {"voice v square\nv: C5\n", 0, "no 'sound 0xID' line"},
        {"sound 0x4005\nvoice v square\nv: r/4\n", 0, "plays no note"},
        {"sound 0x4006\nvoice v square\nv: C5\n", 0, "must be sound 0x4005"},
    };
    for (const BadScore& c : cases) {
        write(5, c.text);
        QString errors;
        EXPECT_EQ(compile(errors), 1) << c.text;
        const QString where = c.line > 0 ? QString("%1:%2: ").arg(path(5)).arg(c.line) : path(5) + ": ";
        EXPECT_TRUE(errors.contains(where + "")) << c.text << "\n" << errors.toStdString();
        EXPECT_TRUE(errors.contains(c.says)) << c.text << "\n" << errors.toStdString();
    }
}

TEST_F(BadScoreTest, AMissingScoreIsRefused)
{
    // Removes the last of the twenty, so nineteen valid scores remain and only their number is
    // wrong.
    QFile::remove(path(19));
    QString errors;
    EXPECT_EQ(compile(errors), 1);
    EXPECT_TRUE(errors.contains("expected 20 .snd files, found 19")) << errors.toStdString();
}

} // namespace

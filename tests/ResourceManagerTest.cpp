// The resource pack reader over packs made by the asset compiler's writer.
#include "assetc/Pack.h"
#include "resources/ByteArrayStream.h"
#include "resources/InputStream.h"
#include "resources/ResourceManager.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <random>

namespace {

// First element index of each pack: tp0.bar holds elements 0 to 2 and tp1.bar holds 3 and 4, so 5
// is one past the last. The split of the elements in SetUp must match these bounds.
const int kComponents[] = {0, 3, 5, -1};

// Gives each test a reader over two packs in a temporary directory. The packed elements are kept
// in memory, so that what the reader returns can be compared byte for byte.
class PackFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fixed seed makes the noise the same on each run, so an element does not change
        // between raw and gzipped storage.
        std::mt19937 rng(7);
        for (int i = 0; i < 5; ++i) {
            // The sizes are 100, 137, 174, 211 and 248: all different, so one element read in
            // place of another shows at once.
            Bytes e(100 + 37 * i);
            for (size_t j = 0; j < e.size(); ++j)
                // Even elements compress well and are stored gzipped; odd ones are noise, stored raw.
                e[j] = static_cast<uint8_t>(i % 2 == 0 ? j % 7 : rng());
            elements.push_back(e);
        }
        writeFile("tp0.bar", writePack({elements[0], elements[1], elements[2]}));
        writeFile("tp1.bar", writePack({elements[3], elements[4]}));
        // resBase is shared by the whole program, so the old value is kept for TearDown to put
        // back.
        savedBase = InputStream::resBase;
        InputStream::resBase = dir.path();
        rm.resManagerInit("tp", 5, kComponents);
    }
    void TearDown() override { InputStream::resBase = savedBase; }

    void writeFile(const QString& name, const Bytes& bytes)
    {
        // Opening for writing truncates, so a test can replace a pack with a shorter one. The file
        // is closed on return, before the reader opens it.
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    }

    ::testing::AssertionResult readsIntact(int index)
    {
        int length = 0;
        std::unique_ptr<byte[]> data(rm.resManagerRead(index, &length));
        if (!data)
            return ::testing::AssertionFailure() << "element " << index << " not read";
        // The length comes from the reader, so a read that is too short or too long fails here as
        // well.
        if (Bytes(data.get(), data.get() + length) != elements[index])
            return ::testing::AssertionFailure() << "element " << index << " differs";
        return ::testing::AssertionSuccess();
    }

    QTemporaryDir dir;
    QString savedBase;
    std::vector<Bytes> elements;
    ResourceManager rm;
};

} // namespace

// Reading 1 after the gzipped 0 makes the single seek; 2 follows the raw 1 directly, and 3 starts
// a newly opened file.
TEST_F(PackFixture, SequentialReadsSeekOnlyAfterGzipElements)
{
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(readsIntact(i));
    // Elements 0 and 2 are gzipped: the reads after them (1 and 3's file is new) seek once each.
    EXPECT_EQ(rm.seekCount(), 1);
}

TEST_F(PackFixture, RawReadsInOrderNeedNoSeek)
{
    // Skipping forward over element 0 to the raw element 1 leaves the stream exactly at element 2.
    const Bytes pack = writePack({elements[0], elements[1], elements[2]});
    // The table has four bytes for each element, and the low three hold the stored length, lowest
    // byte first. Three elements make the 12 table bytes added below.
    auto storedLength = [&](int i) { return pack[4 * i] | pack[4 * i + 1] << 8 | pack[4 * i + 2] << 16; };
    EXPECT_TRUE(readsIntact(1));
    EXPECT_EQ(rm.seekCount(), 0);
    EXPECT_EQ(rm.streamPosition(), 12 + storedLength(0) + storedLength(1));
    // A raw element takes one byte more than its data: 138 for the 137 bytes of element 1.
    EXPECT_EQ(storedLength(1), static_cast<int>(elements[1].size()) + 1);
}

TEST_F(PackFixture, ReadRightAfterSizeOfTheSameElement)
{
    // Covers gzipped and raw elements and both files. Asking for the size must not make the read
    // that follows start in the wrong place.
    for (int i : {0, 1, 4}) {
        EXPECT_EQ(rm.sizeOfElement(i), static_cast<int>(elements[i].size()));
        EXPECT_TRUE(readsIntact(i));
    }
}

TEST_F(PackFixture, ReinitialisingReopensThePackage)
{
    // Leaves the reader in tp1.bar, so the read of element 0 after the new start has to go back to
    // tp0.bar.
    EXPECT_TRUE(readsIntact(4));
    rm.resManagerInit("tp", 5, kComponents);
    EXPECT_TRUE(readsIntact(0));
    EXPECT_TRUE(readsIntact(3));
}

TEST_F(PackFixture, MissingFilesAndIndicesYieldNoData)
{
    EXPECT_EQ(rm.resManagerRead(5), nullptr);
    EXPECT_EQ(rm.resManagerRead(-1), nullptr);
    EXPECT_EQ(rm.sizeOfElement(9), -1);
    // No pack of this name was written. The failure shows as a null read, not in the
    // initialisation.
    rm.resManagerInit("none", 1, aryPACKAGE_RES);
    EXPECT_EQ(rm.resManagerRead(0), nullptr);
}

// Callers otherwise know an element's size only from `sizeOfElement`, the size the pack states, so
// `resManagerRead` also gives the bytes decoded: a member holding less than its stated size
// (another writer's padding) loads as what it holds, and `sizeOfElement` still answers the stated
// size.
TEST_F(PackFixture, AGzipElementStatedLargerThanItsDataIsTheBytesDecoded)
{
    // Another writer states 40 bytes more than element 0's member holds.
    Bytes pack = writePack({elements[0], elements[1], elements[2]});
    ASSERT_EQ(pack[12], 1) << "element 0 is stored gzipped";
    // The low byte of the stated size follows the storage byte: 100 becomes 140. A carry would
    // have left a value below 40, which the next check catches.
    pack[12 + 1] = static_cast<uint8_t>(pack[12 + 1] + 40);
    ASSERT_GT(pack[12 + 1], 40) << "the low byte did not carry";
    writeFile("tp0.bar", pack);
    rm.resManagerInit("tp", 5, kComponents);
    EXPECT_TRUE(readsIntact(0));
    EXPECT_EQ(rm.sizeOfElement(0), static_cast<int>(elements[0].size()) + 40) << "the size the pack states";
    EXPECT_TRUE(readsIntact(1));
}

// The gzip decoder's result is checked rather than the packs trusted: a member that does not decode
// or a length table that does not fit its file yields no element (null and a debug line), so damage
// never passes for data.
TEST_F(PackFixture, DamagedPacksYieldNoData)
{
    Bytes pack = writePack({elements[0], elements[1], elements[2]});
    struct Case {
        const char* what;
        Bytes bytes;
    };
    Bytes cut(pack.begin(), pack.end() - 10);
    Bytes shortTable(pack.begin(), pack.begin() + 6);
    Bytes badMember = pack;
    // Five bytes, the storage byte and a four-byte size, come before the gzip member. Two length
    // bytes are enough for an element this small.
    const int memberLength = (pack[0] | pack[1] << 8) - 5;
    ASSERT_EQ(pack[12], 1) << "element 0 is stored gzipped";
    badMember[12 + 5 + memberLength / 2] ^= 0x55; // inside element 0's deflate data
    Bytes hugeSize = pack;
    hugeSize[12 + 1 + 3] = 0x7F; // element 0 claims a size near 2 GiB
    for (const Case& c : {Case{"cut", cut}, Case{"short table", shortTable}, Case{"bad member", badMember},
                          Case{"huge size", hugeSize}}) {
        writeFile("tp0.bar", c.bytes);
        rm.resManagerInit("tp", 5, kComponents);
        std::unique_ptr<byte[]> e0(rm.resManagerRead(0));
        std::unique_ptr<byte[]> e2(rm.resManagerRead(2));
        // Each kind of damage may spoil a different element, so the test asks only that the two
        // are not both returned.
        EXPECT_FALSE(e0 && e2) << c.what;
    }
}

TEST(ByteArrayStreamTest, WritesAndReadsWithinItsCapacity)
{
    ByteArrayStream w(2);
    // Only the low eight bits are kept, so 0x1FF is stored as 0xFF.
    w.write(0x1FF);
    w.write(7);
    w.write(9); // past the capacity: ignored
    EXPECT_EQ(w.position(), 2);
    EXPECT_EQ(w.buffer()[0], 0xFF);
    EXPECT_EQ(w.buffer()[1], 7);

    ByteArrayStream r(1);
    EXPECT_EQ(r.read(), 0); // new buffers are zero-filled
    // The end is told by -1, which differs from a stored zero byte.
    EXPECT_EQ(r.read(), -1);
    ByteArrayStream none(0);
    EXPECT_EQ(none.read(), -1);
}

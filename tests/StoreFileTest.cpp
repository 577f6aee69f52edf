// The settings store's file reader: record 0 read as Qt's own store reads it, and everything else left unread as damage.
#include "SettingsPeer.h"
#include "persistence/StoreFile.h"
#include <QBuffer>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// Checks the reader and writer of the settings store's INI text, against Qt's own reading and
// against fixed expectations. Texts are put together from the line constants below, read through
// an in-memory device, and come back as a map of values with an `intact` flag. The first test also
// saves each text to disk for the peer, so that both readings can be compared. The second pairs
// damaged texts with the values that must survive, and the last goes from values to text and back.
const QString kDataKeyPath = "save/1/data";
const QString kLengthKeyPath = "save/1/datalength";
// These paths follow the layout of a `QSettings` array: entries are numbered from 1, so record 0
// lies under `save/1`, and the entry count stands beside them as `save/size`. In the file the
// first part becomes the `[save]` section and later slashes become backslashes.
const QString kSizeKeyPath = "save/size";

// Takes the text by value because `QBuffer` needs a modifiable array that outlives it; the copy
// lasts until the function returns.
StoreFileContents readText(QByteArray text)
{
    QBuffer device(&text);
    EXPECT_TRUE(device.open(QIODevice::ReadOnly));
    return readStoreFile(device);
}

// A variant in QDataStream's form claiming 2^31 - 1 list entries; Qt's reader would make room for
// all of them before reading one.
const QByteArray kListBomb = "@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)";
// The doubled backslashes put the escapes themselves into the file text. Decoded, the value is
// three bytes, 0x2C, 1 and 3, which is why `kLength` says 3. The quotes keep the comma from
// splitting the value into a list.
const QByteArray kData = "1\\data=\"@ByteArray(,\\x1\\x3)\"\n";
const QByteArray kLength = "1\\datalength=3\n";
const QByteArray kSize = "size=1\n";
// Built from the constants above it, so it must stay below them: objects in one source file are
// initialized from top to bottom.
const QByteArray kStore = "[save]\n" + kData + kLength + kSize;

} // namespace

// Each text has to give the same three values in both readers, so Qt's result serves as the
// expectation and no decoded bytes are written out here.
TEST(StoreFileTest, ReadsRecordZeroAsQtsStoreReadsIt)
{
    QByteArray crlf = kStore;
    crlf.replace("\n", "\r\n");
    const struct {
        const char* what;
        QByteArray text;
    } cases[] = {
        {"as Qt writes it", kStore},
        {"with Windows line ends", crlf},
        {"with blanks around names and values", "[ save ]\n  1\\data = \"@ByteArray(,\\x1\\x3)\"  \n1\\datalength =\t3 \nsize= 1\n"},
        {"with comments and blank lines", "; settings\n\n[save]\n; record 0\n" + kData + "\n1\\datalength=3 ; bytes\n" + kSize},
        {"with other escapes of the bytes", "[save]\n1\\data=\"@ByteArray(\\x2c\\1\\x0003)\"\n" + kLength + kSize},
        {"with octal escapes", "[save]\n1\\data=\"@ByteArray(\\054\\01\\3)\"\n" + kLength + kSize},
        {"with the data over two lines", "[save]\n1\\data=\"@ByteArray(,\\\n\\x1\\x3)\"\n" + kLength + kSize},
        {"with the data over two Windows lines", "[save]\n1\\data=\"@ByteArray(,\\\r\n\\x1\\x3)\"\n" + kLength + kSize},
        {"with a line break inside quotes", "[save]\n1\\data=\"@ByteArray(,\n\\x1\\x3)\"\n" + kLength + kSize},
        {"with data that needs no quotes", "[save]\n1\\data=@ByteArray(a\\tb c)\n1\\datalength=5\n" + kSize},
        {"with quotes in the middle", "[save]\n1\\data=@ByteArray(\",\"\\x1\\x3)\n" + kLength + kSize},
        {"with quoted numbers", "[save]\n" + kData + "1\\datalength=\"3\"\nsize=\"1\"\n"},
        {"with a number signed", "[save]\n" + kData + "1\\datalength=+3\n" + kSize},
        {"with a byte-order mark", "\xEF\xBB\xBF" + kStore},
        {"with bytes above 127 as they stand", "[save]\n1\\data=\"@ByteArray(,\xe9\xff)\"\n" + kLength + kSize},
        {"with escaped quotes, backslashes and named escapes",
         "[save]\n1\\data=\"@ByteArray(a\\\"b\\\\c;d\\?\\'\\a\\v)\"\n" + kLength + kSize},
        {"with the section twice", "[save]\n" + kData + "[save]\n" + kLength + kSize},
        {"with text after the section name", "[save] of Vyrnox\n" + kData + kLength + kSize},
        {"with unquoted trailing blanks and an escaped one", "[save]\n1\\data=@ByteArray(ab\\x20)  \t\n" + kLength + kSize},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("Vyrnox.conf");
    for (const auto& c : cases) {
        // The peer gets exactly the bytes that `readText` gets below. The same path is reused, so
        // each case replaces the one before.
        writeStoreFile(path, c.text);
        const PeerReading qt = peerRead(path);
        // Stops the whole test on a failed peer run, since its readings would then be no measure
        // for ours.
        ASSERT_EQ(qt.exitCode, 0) << c.what;
        const StoreFileContents ours = readText(c.text);
        EXPECT_TRUE(ours.intact) << c.what;
        // `keys()` of a map is sorted, so the order in the file does not matter here, but an extra
        // or missing key does.
        EXPECT_EQ(ours.values.keys(), (QStringList{kDataKeyPath, kLengthKeyPath, kSizeKeyPath})) << c.what;
        EXPECT_EQ(ours.values.value(kDataKeyPath).toByteArray(), qt.data) << c.what;
        EXPECT_EQ(ours.values.value(kLengthKeyPath).toLongLong(), qt.datalength.toLongLong()) << c.what;
        EXPECT_EQ(ours.values.value(kSizeKeyPath).toLongLong(), qt.size) << c.what;
        // The conversions above would also accept a string such as "3", so the stored types are
        // checked on their own: a 64-bit integer for the length, a byte array for the data.
        EXPECT_EQ(ours.values.value(kLengthKeyPath).type(), QVariant::LongLong) << c.what;
        EXPECT_EQ(ours.values.value(kDataKeyPath).type(), QVariant::ByteArray) << c.what;
    }
}

// `QSettings` decodes any `@Variant(...)` value in the file, so a list claiming 2^31 entries ended
// every start (or, in another key, the first save) in `std::bad_alloc`; this reader takes only
// record 0's keys with plain values from Qt's INI layout and leaves all else unread.
TEST(StoreFileTest, AnythingElseIsLeftUnreadAndMakesTheFileDamaged)
{
    // What `kData` decodes to, written with C++ escapes this time.
    const QByteArray bytes = ",\x01\x03";
    const struct {
        const char* what;
        QByteArray text;
        // The complete map expected back, not just a sample. A value that cannot be parsed is
        // missing from it, as with 18446744073709551616, which is 2^64. One that parses but does
        // not fit the record stays in, as with 4294967296 for three bytes of data, and only
        // `intact` reports it.
        QSettings::SettingsMap kept;
    } cases[] = {
        {"a list bomb as the length", "[save]\n" + kData + "1\\datalength=" + kListBomb + "\n" + kSize,
         {{kDataKeyPath, bytes}, {kSizeKeyPath, 1}}},
        {"a list bomb as the data", "[save]\n1\\data=" + kListBomb + "\n" + kLength + kSize,
         {{kLengthKeyPath, 3}, {kSizeKeyPath, 1}}},
        {"a date in QDataStream's form", "[save]\n" + kData + "1\\datalength=@DateTime(\\0\\0\\0\\x10\\0)\n" + kSize,
         {{kDataKeyPath, bytes}, {kSizeKeyPath, 1}}},
        {"a list bomb under a key of its own", kStore + "[General]\nscores=" + kListBomb + "\n",
         {{kDataKeyPath, bytes}, {kLengthKeyPath, 3}, {kSizeKeyPath, 1}}},
        {"a second record", kStore + "[save]\n2\\data=\"@ByteArray(,)\"\n",
         {{kDataKeyPath, bytes}, {kLengthKeyPath, 3}, {kSizeKeyPath, 1}}},
        {"a list as the length", "[save]\n" + kData + "1\\datalength=3, 3\n" + kSize,
         {{kDataKeyPath, bytes}, {kSizeKeyPath, 1}}},
        {"a length that is no number", "[save]\n" + kData + "1\\datalength=3x\n" + kSize,
         {{kDataKeyPath, bytes}, {kSizeKeyPath, 1}}},
        {"a length past 64 bits", "[save]\n" + kData + "1\\datalength=18446744073709551616\n" + kSize,
         {{kDataKeyPath, bytes}, {kSizeKeyPath, 1}}},
        {"data as text", "[save]\n1\\data=scores\n" + kLength + kSize, {{kLengthKeyPath, 3}, {kSizeKeyPath, 1}}},
        {"a length past the record", "[save]\n" + kData + "1\\datalength=4294967296\n" + kSize,
         {{kDataKeyPath, bytes}, {kLengthKeyPath, 4294967296LL}, {kSizeKeyPath, 1}}},
        {"a negative length", "[save]\n" + kData + "1\\datalength=-1\n" + kSize,
         {{kDataKeyPath, bytes}, {kLengthKeyPath, -1}, {kSizeKeyPath, 1}}},
        {"a size of 2", "[save]\n" + kData + kLength + "size=2\n",
         {{kDataKeyPath, bytes}, {kLengthKeyPath, 3}, {kSizeKeyPath, 2}}},
        {"a key twice", kStore + "[save]\nsize=1\n", {{kDataKeyPath, bytes}, {kLengthKeyPath, 3}, {kSizeKeyPath, 1}}},
        {"data cut short", "[save]\n1\\data=\"@ByteArray(,\\x1\\x3", {{kDataKeyPath, bytes}}},
        {"data past Latin-1", "[save]\n1\\data=\"@ByteArray(,\\x100)\"\n" + kLength + kSize,
         {{kDataKeyPath, QByteArray(",?")}, {kLengthKeyPath, 3}, {kSizeKeyPath, 1}}},
        {"a file cut at the end of a line", "[save]\n" + kData + kLength, {{kDataKeyPath, bytes}, {kLengthKeyPath, 3}}},
        {"a line without a value", kStore + "garbage\n", {{kDataKeyPath, bytes}, {kLengthKeyPath, 3}, {kSizeKeyPath, 1}}},
        {"a section header without its end", "[save\n" + kData + kLength + kSize,
         {{kDataKeyPath, bytes}, {kLengthKeyPath, 3}, {kSizeKeyPath, 1}}},
        {"a key in %-escapes", "[save]\n1\\%64ata=\"@ByteArray(,\\x1\\x3)\"\n" + kLength + kSize,
         {{kLengthKeyPath, 3}, {kSizeKeyPath, 1}}},
        {"a key in another case", "[Save]\n" + kData + kLength + kSize, {}},
        // Qt's store never looks there for keys with groups.
        {"the keys in the General section", "[General]\nsave\\1\\data=\"@ByteArray(,)\"\nsave\\size=1\n", {}},
        {"the keys before any section", "save\\1\\data=\"@ByteArray(,)\"\nsave\\size=1\n", {}},
        {"a file larger than any store", kStore + QByteArray(70000, ' '), {}},
    };
    for (const auto& c : cases) {
        const StoreFileContents ours = readText(c.text);
        EXPECT_FALSE(ours.intact) << c.what;
        // Compares whole maps, so a value that should have been dropped fails the case too.
        // `QVariant` compares numbers across integer types, which lets the plain `int` 3 in the
        // table match a 64-bit 3.
        EXPECT_EQ(ours.values, c.kept) << c.what;
    }
    // Nothing at all is nothing left out.
    EXPECT_TRUE(readText("").intact);
    // Blank lines must not produce a key with an empty name.
    EXPECT_TRUE(readText("\n\n").values.isEmpty());
}

// The writer is given more than it may write: a second record and an unrelated key must be left
// out, while record 0 has to survive the round trip.
TEST(StoreFileTest, WritesRecordZerosKeysAloneAndReadsThemBack)
{
    // The explicit size 5 is needed because the bytes begin with a zero, where a constructor
    // without a size would stop at once. The rest are 1, a quote, a backslash and a semicolon,
    // characters that the INI format could misread.
    const QSettings::SettingsMap values{{kDataKeyPath, QByteArray("\0\x01\"\\;", 5)},
                                        {kLengthKeyPath, 5},
                                        {kSizeKeyPath, 1},
                                        {"save/2/data", QByteArray("x")},
                                        {"volume", 3}};
    const QByteArray text = writeStoreFile(values);
    // Pins the exact text: zero and 1 become escapes, the quote and the backslash each get a
    // backslash, and the semicolon stays bare because quotes surround it.
    EXPECT_EQ(text, "[save]\n1\\data=\"@ByteArray(\\0\\x1\\\"\\\\;)\"\n1\\datalength=5\nsize=1\n");
    const StoreFileContents back = readText(text);
    EXPECT_TRUE(back.intact);
    EXPECT_EQ(back.values.value(kDataKeyPath), values.value(kDataKeyPath));
    EXPECT_EQ(back.values.keys(), (QStringList{kDataKeyPath, kLengthKeyPath, kSizeKeyPath}));
    // Without any of record 0's keys the result is empty, with no lone `[save]` header.
    EXPECT_EQ(writeStoreFile({{"volume", 3}}), QByteArray());
}

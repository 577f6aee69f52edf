// libFuzzer target: a settings store file as the record store reads it, the record it makes and the settings read from that.
#include "FuzzSeeds.h"
#include "persistence/SettingsRecord.h"
#include "persistence/StoreFile.h"
#include "resources/ByteArrayStream.h"
#include "shell/GameLoop.h"
#include <QBuffer>
#include <QByteArray>
#include <QtGlobal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr int kSentinel = -12345;
const QString kDataKeyPath = "save/1/data";
const QString kLengthKeyPath = "save/1/datalength";
const QString kSizeKeyPath = "save/size";

// Unlike assert, this still stops the run when NDEBUG is defined.
void check(bool ok)
{
    if (!ok)
        abort();
}

StoreFileContents readFile(QByteArray text)
{
    QBuffer device(&text);
    check(device.open(QIODevice::ReadOnly));
    return readStoreFile(device);
}

bool sameSettings(const StoredSettings& a, const StoredSettings& b)
{
    return a.soundOption == b.soundOption && a.languageIndex == b.languageIndex && a.maxLevel == b.maxLevel &&
           a.highscoreEasy == b.highscoreEasy && a.highscoreNormal == b.highscoreNormal &&
           a.highscoreOriginal == b.highscoreOriginal && a.touchMode == b.touchMode;
}

// Decodes little-endian without the reader's help, so the two can be compared. Bytes past the end
// count as zero: a record ending after 0x34 0x12 gives 0x1234, or 4660.
int32_t intAt(const QByteArray& record, int offset)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        if (offset + i < record.size())
            v |= static_cast<uint32_t>(static_cast<uint8_t>(record[offset + i])) << (8 * i);
    return static_cast<int32_t>(v);
}

// The cast keeps the byte in 0 to 255, so a stored 0xFF is 255 and not -1.
int byteAt(const QByteArray& record, int offset)
{
    return offset < record.size() ? static_cast<uint8_t>(record[offset]) : 0;
}

// A value that was in range comes out as it was stored; any other comes out in range.
void checkField(int got, int stored, int low, int high)
{
    check(got >= low && got <= high);
    if (stored >= low && stored <= high)
        check(got == stored);
}

// The reader gives record 0's keys alone, each with its own kind of value; written again, what it
// gave reads back the same from a file that is intact.
void checkValues(const StoreFileContents& read)
{
    for (auto v = read.values.begin(); v != read.values.end(); ++v) {
        const bool isData = v.key() == kDataKeyPath;
        check(isData || v.key() == kLengthKeyPath || v.key() == kSizeKeyPath);
        check(v.value().type() == (isData ? QVariant::ByteArray : QVariant::LongLong));
    }
    const StoreFileContents again = readFile(writeStoreFile(read.values));
    check(again.values == read.values);
    check(again.intact || !read.intact);
}

// Any bytes stored as a record's data read back exactly.
void checkDataRoundTrip(const QByteArray& bytes)
{
    const QSettings::SettingsMap values{{kDataKeyPath, bytes}, {kLengthKeyPath, 1}, {kSizeKeyPath, 1}};
    const StoreFileContents back = readFile(writeStoreFile(values));
    check(back.intact && back.values.value(kDataKeyPath).toByteArray() == bytes);
}

// The record the store made: its length bounded to the record, the stored bytes, then zeros.
void checkRecord(const ByteArrayStream& record, int64_t datalength, const QByteArray& data)
{
    const int expected = datalength < 0 || datalength > kSettingsRecordSize ? kSettingsRecordSize
                                                                              : static_cast<int>(datalength);
    check(record.capacity() == expected);
    check(record.position() == 0);
    for (int i = 0; i < record.capacity(); ++i)
        check(record.buffer()[i] == (i < data.size() ? static_cast<uint8_t>(data[i]) : 0));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Every damaged field prints a line; millions of them would only slow the search.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // Seed: a store holding a record as the game writes it.
    ByteArrayStream record(kSettingsRecordSize);
    writeSettingsRecord(&record, {1, 3, 12, 70000, 140000, 210000, 2});
    const QByteArray data(reinterpret_cast<const char*>(record.buffer()), record.capacity());
    const QByteArray file = writeStoreFile({{kDataKeyPath, data}, {kLengthKeyPath, data.size()}, {kSizeKeyPath, 1}});
    writeFuzzSeed(std::vector<uint8_t>(file.begin(), file.end()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size > 1 << 20)
        return 0;
    const QByteArray file(reinterpret_cast<const char*>(bytes), static_cast<int>(size));
    const StoreFileContents read = readFile(file);
    checkValues(read);
    checkDataRoundTrip(file.left(kSettingsRecordSize));

    // The record as the store makes it of what was read.
    const int64_t datalength = read.values.value(kLengthKeyPath, -1).toLongLong();
    const QByteArray data = read.values.value(kDataKeyPath).toByteArray();
    const std::unique_ptr<ByteArrayStream> record(savRecordFromStore(datalength, data, kSettingsRecordSize));
    check(record != nullptr);
    checkRecord(*record, datalength, data);
    const QByteArray stored(reinterpret_cast<const char*>(record->buffer()), record->capacity());

    StoredSettings s;
    s.soundOption = s.languageIndex = s.maxLevel = s.touchMode = kSentinel;
    s.highscoreEasy = s.highscoreNormal = s.highscoreOriginal = kSentinel;
    if (!readSettingsRecord(record.get(), s)) {
        check(byteAt(stored, SET_MARKER) != kSettingsMarker);
        check(s.soundOption == kSentinel && s.touchMode == kSentinel && s.maxLevel == kSentinel);
        return 0;
    }
    check(byteAt(stored, SET_MARKER) == kSettingsMarker);
    checkField(s.soundOption, byteAt(stored, SET_SOUND), 0, 1);
    checkField(s.languageIndex, byteAt(stored, SET_LANGUAGE), 0, kLanguageCount - 1);
    checkField(s.maxLevel, intAt(stored, SET_MAX_LEVEL), 0, kSettingsMaxLevel);
    checkField(s.highscoreEasy, intAt(stored, SET_HIGHSCORE_EASY), 0, INT32_MAX);
    checkField(s.highscoreNormal, intAt(stored, SET_HIGHSCORE_NORMAL), 0, INT32_MAX);
    checkField(s.highscoreOriginal, intAt(stored, SET_HIGHSCORE_ORIGINAL), 0, INT32_MAX);
    checkField(s.touchMode, intAt(stored, SET_TOUCH_MODE), GameLoop::TOUCH_MODE_FOLLOW, GameLoop::TOUCH_MODE_SLIDER);

    // What was read, saved again, reads back the same: a mended record stays mended.
    ByteArrayStream again(kSettingsRecordSize);
    writeSettingsRecord(&again, s);
    check(again.position() == SET_FIELDS_END);
    for (int i = SET_FIELDS_END; i < kSettingsRecordSize; ++i)
        check(again.buffer()[i] == 0);
    ByteArrayStream reread(kSettingsRecordSize);
    std::memcpy(reread.buffer(), again.buffer(), kSettingsRecordSize);
    StoredSettings t;
    check(readSettingsRecord(&reread, t) && sameSettings(s, t));
    return 0;
}

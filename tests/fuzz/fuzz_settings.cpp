// libFuzzer target: the settings record as the store hands it to loadSettings (4 bytes of "datalength", then "data").
#include "persistence/SettingsRecord.h"
#include "resources/ByteArrayStream.h"
#include "shell/GameLoop.h"
#include <QByteArray>
#include <QtGlobal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Lies below the lower bound of 0 used for most fields, so a field the reader forgets to fill
// fails its range check, and a refused record can be shown to have left the fields alone.
constexpr int kSentinel = -12345;

// Unlike assert, this still stops the run when NDEBUG is defined.
void check(bool ok)
{
    if (!ok)
        abort();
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

// The record the store made: its length bounded to the record, the stored bytes, then zeros.
void checkRecord(const ByteArrayStream& record, int datalength, const QByteArray& data)
{
    // A length of 0 is kept and gives an empty record; -1 or anything over kSettingsRecordSize
    // gives a full one.
    const int expected = datalength < 0 || datalength > kSettingsRecordSize ? kSettingsRecordSize : datalength;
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
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size > 1 << 20)
        return 0;
    // An input under four bytes cannot state a length, so it keeps -1 and all its bytes become the
    // data.
    int datalength = -1;
    if (size >= 4) {
        // The top byte is shifted as unsigned because it can reach the sign bit; FF FF FF FF
        // becomes -1.
        datalength = static_cast<int32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24);
        bytes += 4;
        size -= 4;
    }
    const QByteArray data(reinterpret_cast<const char*>(bytes), static_cast<int>(size));
    const std::unique_ptr<ByteArrayStream> record(savRecordFromStore(datalength, data, kSettingsRecordSize));
    check(record != nullptr);
    checkRecord(*record, datalength, data);
    // A copy of the raw bytes, so that each field can be looked up by offset whatever the reader
    // does with the stream.
    const QByteArray stored(reinterpret_cast<const char*>(record->buffer()), record->capacity());

    StoredSettings s;
    s.soundOption = s.languageIndex = s.maxLevel = s.touchMode = kSentinel;
    s.highscoreEasy = s.highscoreNormal = s.highscoreOriginal = kSentinel;
    // Together with the check after this block, this makes the marker the sole ground for refusal:
    // damaged fields behind a good marker must be mended, not rejected.
    if (!readSettingsRecord(record.get(), s)) {
        check(byteAt(stored, SET_MARKER) != kSettingsMarker);
        check(s.soundOption == kSentinel && s.touchMode == kSentinel && s.maxLevel == kSentinel);
        return 0;
    }
    check(byteAt(stored, SET_MARKER) == kSettingsMarker);
    // A stored sound byte of 1 must come out as 1, while a stored 7 may come out as either 0 or 1.
    checkField(s.soundOption, byteAt(stored, SET_SOUND), 0, 1);
    checkField(s.languageIndex, byteAt(stored, SET_LANGUAGE), 0, kLanguageCount - 1);
    checkField(s.maxLevel, intAt(stored, SET_MAX_LEVEL), 0, kSettingsMaxLevel);
    // For the high scores only a negative stored value is out of range, since the upper bound is
    // the largest int32_t.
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
    // The first stream already stands at SET_FIELDS_END after writing, so its bytes are read back
    // through a new one.
    ByteArrayStream reread(kSettingsRecordSize);
    std::memcpy(reread.buffer(), again.buffer(), kSettingsRecordSize);
    StoredSettings t;
    // The comparison runs only once the read has succeeded and filled t.
    check(readSettingsRecord(&reread, t) && sameSettings(s, t));
    return 0;
}

// The settings record's bytes: the record as the store hands it over, writing and reading it, mending fields out of range.
#include "persistence/SettingsRecord.h"
#include "resources/ByteArrayStream.h"
#include "shell/GameLoop.h"
#include "shell/Log.h"
#include <QByteArray>
#include <QDebug>
#include <algorithm>
#include <cstring>

namespace {

int readByte(ByteArrayStream* bin)
{
    const int b = bin->read();
    return b < 0 ? 0 : b;
}

// A stored value outside [low, high] is damage: the first-start value replaces it.
int inRangeOr(int value, int low, int high, int fallback, const char* field)
{
    if (value >= low && value <= high)
        return value;
    qCDebug(lcVyrnox, "settings: %s %d out of range, %d used", field, value, fallback);
    return fallback;
}

// A stored value beyond a bound is taken as the bound.
int bounded(int value, int low, int high, const char* field)
{
    const int b = std::max(low, std::min(value, high));
    if (b != value)
        qCDebug(lcVyrnox, "settings: %s %d out of range, %d used", field, value, b);
    return b;
}

} // namespace

void writeInt(ByteArrayStream* bout, int n)
{
    const uint32_t v = static_cast<uint32_t>(n);
    for (int shift = 0; shift < 32; shift += 8)
        bout->write(static_cast<int>((v >> shift) & 0xFF));
}

int readInt(ByteArrayStream* bin)
{
    uint32_t v = 0;
    for (int shift = 0; shift < 32; shift += 8)
        v |= static_cast<uint32_t>(readByte(bin)) << shift;
    return static_cast<int32_t>(v);
}

void writeSettingsRecord(ByteArrayStream* bout, const StoredSettings& s)
{
    bout->write(kSettingsMarker);
    bout->write(s.soundOption);
    bout->write(s.languageIndex);
    writeInt(bout, s.maxLevel);
    writeInt(bout, s.highscoreEasy);
    writeInt(bout, s.highscoreNormal);
    writeInt(bout, s.highscoreOriginal);
    writeInt(bout, s.touchMode);
}

bool readSettingsRecord(ByteArrayStream* bin, StoredSettings& s)
{
    if (bin->read() != kSettingsMarker)
        return false;
    // Any other sound option would leave the options menu without a label and be saved back.
    s.soundOption = inRangeOr(readByte(bin), 0, 1, 0, "sound option");
    s.languageIndex = inRangeOr(readByte(bin), 0, kLanguageCount - 1, 0, "language");
    s.maxLevel = bounded(readInt(bin), 0, kSettingsMaxLevel, "highest stage");
    // The game's scores never go below zero, and the score panel draws them digit by digit.
    s.highscoreEasy = inRangeOr(readInt(bin), 0, INT32_MAX, 0, "high score Easy");
    s.highscoreNormal = inRangeOr(readInt(bin), 0, INT32_MAX, 0, "high score Normal");
    s.highscoreOriginal = inRangeOr(readInt(bin), 0, INT32_MAX, 0, "high score Original");
    s.touchMode = inRangeOr(readInt(bin), GameLoop::TOUCH_MODE_FOLLOW, GameLoop::TOUCH_MODE_SLIDER,
                            GameLoop::TOUCH_MODE_SWIPE, "touch mode");
    return true;
}

ByteArrayStream* savRecordFromStore(int64_t datalength, const QByteArray& data, int capacity)
{
    int length = capacity;
    if (datalength >= 0 && datalength <= capacity)
        length = static_cast<int>(datalength);
    else
        qCDebug(lcVyrnox, "record store: length %lld out of range, %d used", static_cast<long long>(datalength),
                capacity);
    ByteArrayStream* record = new ByteArrayStream(length);
    if (!record)
        return nullptr;
    const int stored = std::min(record->capacity(), static_cast<int>(data.size()));
    if (stored < length)
        qCDebug(lcVyrnox, "record store: %d of %d bytes stored", stored, length);
    if (stored > 0)
        std::memcpy(record->buffer(), data.constData(), static_cast<size_t>(stored));
    return record;
}

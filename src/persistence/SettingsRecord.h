// The layout of the settings record (record 0 of the record store) and its reading and writing.
#pragma once
#include "menus/MenuIds.h"
#include "shell/Types.h"

class ByteArrayStream;
class QByteArray;

// Offsets of the settings record's fields; the rest of the record is zero.
enum {
    SET_MARKER = 0,
    SET_SOUND = 1,
    SET_LANGUAGE = 2,
    SET_MAX_LEVEL = 3,
    SET_HIGHSCORE_EASY = 7,
    SET_HIGHSCORE_NORMAL = 11,
    SET_HIGHSCORE_ORIGINAL = 15,
    SET_TOUCH_MODE = 19,
    SET_FIELDS_END = 23
};

constexpr int kSettingsRecordId = 0;
constexpr int kSettingsRecordSize = 1000;
// Byte 0 of every settings record; a record without it is not ours and is ignored whole.
constexpr int kSettingsMarker = 44;
// The record keeps a position in the language list of the text packs.
constexpr int kLanguageCount = LANGUAGE_COUNT;
// The highest `gameMaxLevel` taken from the record: stage 10000 is days of play away, and with it
// the menu's stepping of the starting stage and every stage + 1 of a game stay far from overflow.
constexpr int kSettingsMaxLevel = 9999;

// The values the record keeps, as the game holds them.
struct StoredSettings {
    int soundOption = 0;
    int languageIndex = 0;
    int maxLevel = 0;
    int highscoreEasy = 0;
    int highscoreNormal = 0;
    int highscoreOriginal = 0;
    int touchMode = 0;
};

// Four bytes, least significant first. Bytes past the end of the stream read as zero, like the
// zero padding of a record that was stored short.
void writeInt(ByteArrayStream* bout, int n);
int readInt(ByteArrayStream* bin);

// Writes the marker, the low bytes of the sound option and language, then the integers.
void writeSettingsRecord(ByteArrayStream* bout, const StoredSettings& s);
// False, leaving `s` alone, when the record does not start with the marker. A field out of range
// (a damaged record) gets its first-start value, except the highest stage, which is held to
// 0..kSettingsMaxLevel: nothing read is ever out of range.
bool readSettingsRecord(ByteArrayStream* bin, StoredSettings& s);

// The record as the store holds it: `datalength` (-1 when it is not a number) bytes of which the
// stored `data` gives as many as it has; the rest stays zero. A length outside 0..capacity is
// bounded to the capacity. Null only when there is no memory.
ByteArrayStream* savRecordFromStore(int64_t datalength, const QByteArray& data, int capacity);

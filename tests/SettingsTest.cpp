// The settings record and its store: the record's bytes, damaged records, first start, and restarts of the runner.
#include "GameFixture.h"
#include "SettingsPeer.h"
#include "SimProcess.h"
#include "resources/ByteArrayStream.h"
#include <QDir>
#include <QMap>
#include <QTemporaryDir>
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <ostream>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// The values the record keeps, in the order of the record.
struct Values {
    // Plain ints throughout, even for the two fields stored in one byte, so a test can hold values
    // a byte can't, such as 0x101. The initialiser lists in this file fill the fields by position,
    // so a change of order here must be followed in current(), storedValues(), run() and every
    // table of cases.
    int sound, language, maxLevel, easy, normal, original, touch;
    bool operator==(const Values& o) const
    {
        // A field left out of this comparison would never fail a test, so a new one belongs here
        // and in the printing below as well.
        return std::tie(sound, language, maxLevel, easy, normal, original, touch) ==
               std::tie(o.sound, o.language, o.maxLevel, o.easy, o.normal, o.original, o.touch);
    }
};

// GoogleTest finds this operator through the type's namespace and prints both sides of a failed
// comparison with it; without it a failure would show only raw bytes.
std::ostream& operator<<(std::ostream& out, const Values& v)
{
    return out << "{sound " << v.sound << ", language " << v.language << ", max level " << v.maxLevel << ", scores "
               << v.easy << '/' << v.normal << '/' << v.original << ", touch " << v.touch << '}';
}

// Touch mode is the one field whose default isn't zero. This tells a refused record, which gives
// touch 1, from a short one, whose missing bytes read as touch 0.
const Values kFirstStart{0, 0, 0, 0, 0, 0, 1};

// Record 0 written by hand at the offsets of its documented layout, so the game's own writer is
// checked against it rather than against itself.
QByteArray recordOf(const Values& v, int marker = 44, int size = 1000)
{
    // Zero filling matters: the bytes after the last field are compared too, so whatever the game
    // leaves there must be zero.
    QByteArray r(size, '\0');
    // Bytes past the end are dropped rather than written, so a size below 23 gives a cut-off
    // record instead of an access out of range.
    auto put8 = [&](int at, int b) {
        if (at < size)
            r[at] = static_cast<char>(b & 0xFF);
    };
    // Low byte first: 70000 is 0x00011170 and becomes 70 11 01 00. The shift works on the unsigned
    // value so that negative numbers split into their two's complement bytes.
    auto put32 = [&](int at, int n) {
        for (int i = 0; i < 4; ++i)
            put8(at + i, static_cast<int>((static_cast<uint32_t>(n) >> (8 * i)) & 0xFF));
    };
    // Three single bytes at 0 to 2, then five four-byte numbers from 3 on without padding, which
    // end at byte 22 (3 + 5 * 4 = 23 bytes in use).
    put8(0, marker);
    put8(1, v.sound);
    put8(2, v.language);
    put32(3, v.maxLevel);
    put32(7, v.easy);
    put32(11, v.normal);
    put32(15, v.original);
    put32(19, v.touch);
    return r;
}

class SettingsTest : public AppFixture {
protected:
    Values current() const
    {
        return {app->soundOption,        app->iLanguageIndex_,     app->gameMaxLevel, app->gameHighscoreEasy,
                app->gameHighscoreNormal, app->gameHighscoreOriginal, app->touchMode};
    }
    void set(const Values& v)
    {
        app->soundOption = v.sound;
        app->iLanguageIndex_ = v.language;
        app->gameMaxLevel = v.maxLevel;
        app->gameHighscoreEasy = v.easy;
        app->gameHighscoreNormal = v.normal;
        app->gameHighscoreOriginal = v.original;
        app->touchMode = v.touch;
    }
    // Loads from the store into a game at its start-up values, but with sound on and another
    // language, so that the first-start values of a refused record show.
    Values load()
    {
        set(kFirstStart);
        app->changeSoundOption(1);
        app->iLanguageIndex_ = 3;
        app->loadSettings();
        EXPECT_EQ(app->isSoundActive(), app->soundOption == 1);
        return current();
    }
    static QByteArray storedData() { return peerRead(storeFilePath()).data; }
    static void writeRecord(const QVariant& datalength, const QByteArray& data)
    {
        writeStoreFile(storeFilePath(), qtStoreFile(data, datalength));
    }
};

TEST_F(SettingsTest, FirstStartGivesTheDefaults)
{
    // A missing record gives null but no error, unlike an id out of range, which gives null and
    // RECORD_OUT_OF_BOUNDS.
    EXPECT_EQ(app->savLoadRMS(0), nullptr);
    EXPECT_EQ(app->eLastSaveError, GameLoop::NO_ERROR_SAVE);
    // The loading steps as start-up runs them; the audio step switches sound on before the settings.
    app->initLoading(PHASE_LOADING, 10);
    // Each call does a part of the loading and returns true when it is finished, so the loop needs
    // no body.
    while (!app->updateInitApp()) {
    }
    EXPECT_EQ(current(), kFirstStart);
    EXPECT_FALSE(app->isSoundActive());
}

TEST_F(SettingsTest, RecordIsLaidOutAsItsTableAndReadBack)
{
    const Values v{1, 4, 4660, 0x12345678, INT_MAX, 0xABCDEF, 2};
    set(v);
    app->saveSettings();
    EXPECT_EQ(app->eLastSaveError, GameLoop::NO_ERROR_SAVE);
    const PeerReading stored = peerRead(storeFilePath());
    EXPECT_EQ(stored.size, 1);
    EXPECT_EQ(stored.datalength, "1000");
    EXPECT_EQ(stored.data, recordOf(v)); // 1000 bytes, zero after byte 22
    set(kFirstStart);
    EXPECT_EQ(load(), v);
}

TEST_F(SettingsTest, OneByteFieldsKeepTheirLowByte)
{
    const struct {
        // The stored byte is the member modulo 256: 0x302 leaves 0x02, and -255 is 0xFFFFFF01,
        // which leaves 1.
        int member, stored;
    } cases[] = {{0x101, 1}, {0x100, 0}, {0x302, 2}, {-255, 1}, {255, 255}};
    for (const auto& c : cases) {
        app->soundOption = c.member;
        app->iLanguageIndex_ = c.member;
        app->saveSettings();
        const QByteArray data = storedData();
        ASSERT_EQ(data.size(), 1000);
        // The cast to an unsigned byte is needed where char is signed: a stored 255 would
        // otherwise read as -1.
        EXPECT_EQ(static_cast<uint8_t>(data[1]), c.stored) << "sound option " << c.member;
        EXPECT_EQ(static_cast<uint8_t>(data[2]), c.stored) << "language " << c.member;
    }
    // The low bytes 1 and 2 are valid options, so loading keeps them and the higher bits are
    // simply gone.
    app->soundOption = 0x101;
    app->iLanguageIndex_ = 0x302;
    app->saveSettings();
    const Values v = load();
    EXPECT_EQ(v.sound, 1);
    EXPECT_EQ(v.language, 2);
}

TEST_F(SettingsTest, SavingTwiceReplaces)
{
    const Values first{1, 2, 5, 100, 200, 300, 0}, second{0, 1, 7, 400, 500, 600, 2};
    set(first);
    app->saveSettings();
    set(second);
    app->saveSettings();
    const PeerReading stored = peerRead(storeFilePath());
    EXPECT_EQ(stored.size, 1);
    EXPECT_EQ(stored.data, recordOf(second));
    EXPECT_EQ(load(), second);
}

// A touch mode outside 0..2 becomes 1, a sound option other than 0 or 1 becomes 0, a language
// outside the five-entry list 0, a negative highest stage or high score 0, and the highest stage
// stops at 9999: a damaged or foreign record would otherwise reach the touch modes, the options
// menu's labels, the language list and the stage stepping unchecked, and could overflow stage + 1.
TEST_F(SettingsTest, DamagedRecordsGiveSaneValues)
{
    const Values good{1, 3, 12, 70000, 140000, 210000, 2};
    auto with = [&](auto change) {
        Values v = good;
        change(v);
        return v;
    };
    auto damaged = [&](auto change) { return recordOf(with(change)); };
    const struct {
        const char* what;
        QVariant datalength;
        QByteArray data;
        Values expected;
    } cases[] = {
        {"wrong marker", 1000, recordOf(good, 43), kFirstStart},
        {"a record of zeros", 1000, QByteArray(1000, '\0'), kFirstStart},
        {"no data stored", 1000, QByteArray(), kFirstStart},
        {"length 0", 0, recordOf(good), kFirstStart},
        {"negative length", -1, recordOf(good), good},
        {"most negative length", INT_MIN, recordOf(good), good},
        {"length past the record", 1001, recordOf(good), good},
        {"largest length", INT_MAX, recordOf(good), good},
        {"length not a number", "many", recordOf(good), good},
        {"data longer than the record", 1000, recordOf(good, 44, 3000), good},
        {"only the marker stored", 1000, QByteArray(1, 44), {0, 0, 0, 0, 0, 0, 0}},
        {"data ends inside the Easy score", 1000, recordOf(good).left(9), {1, 3, 12, 70000 & 0xFFFF, 0, 0, 0}},
        {"length ends inside the Normal score", 13, recordOf(good), {1, 3, 12, 70000, 140000 & 0xFFFF, 0, 0}},
        {"sound option 2", 1000, damaged([](Values& v) { v.sound = 2; }), with([](Values& v) { v.sound = 0; })},
        {"sound option 255", 1000, damaged([](Values& v) { v.sound = 255; }), with([](Values& v) { v.sound = 0; })},
        {"sound option 0", 1000, damaged([](Values& v) { v.sound = 0; }), with([](Values& v) { v.sound = 0; })},
        {"language 5", 1000, damaged([](Values& v) { v.language = 5; }), with([](Values& v) { v.language = 0; })},
        {"language 255", 1000, damaged([](Values& v) { v.language = 255; }), with([](Values& v) { v.language = 0; })},
        {"language 4", 1000, damaged([](Values& v) { v.language = 4; }), with([](Values& v) { v.language = 4; })},
        {"touch mode 3", 1000, damaged([](Values& v) { v.touch = 3; }), with([](Values& v) { v.touch = 1; })},
        {"touch mode -1", 1000, damaged([](Values& v) { v.touch = -1; }), with([](Values& v) { v.touch = 1; })},
        {"touch mode INT_MIN", 1000, damaged([](Values& v) { v.touch = INT_MIN; }), with([](Values& v) { v.touch = 1; })},
        {"touch mode 0", 1000, damaged([](Values& v) { v.touch = 0; }), with([](Values& v) { v.touch = 0; })},
        {"highest stage -1", 1000, damaged([](Values& v) { v.maxLevel = -1; }), with([](Values& v) { v.maxLevel = 0; })},
        {"highest stage INT_MIN", 1000, damaged([](Values& v) { v.maxLevel = INT_MIN; }),
         with([](Values& v) { v.maxLevel = 0; })},
        {"highest stage 9999", 1000, damaged([](Values& v) { v.maxLevel = 9999; }),
         with([](Values& v) { v.maxLevel = 9999; })},
        {"highest stage 10000", 1000, damaged([](Values& v) { v.maxLevel = 10000; }),
         with([](Values& v) { v.maxLevel = 9999; })},
        {"highest stage INT_MAX", 1000, damaged([](Values& v) { v.maxLevel = INT_MAX; }),
         with([](Values& v) { v.maxLevel = 9999; })},
        {"negative high scores", 1000, damaged([](Values& v) { v.easy = -1, v.normal = INT_MIN, v.original = -5; }),
         with([](Values& v) { v.easy = v.normal = v.original = 0; })},
        {"every field out of range", 1000, recordOf({7, 9, -3, -4, -5, -6, 99}), {0, 0, 0, 0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        writeRecord(c.datalength, c.data);
        EXPECT_EQ(load(), c.expected) << c.what;
    }
}

TEST_F(SettingsTest, RecordStoreKeepsToItsOneRecord)
{
    ByteArrayStream record(1000);
    for (int id : {1, -1, INT_MAX}) {
        EXPECT_EQ(app->savSaveRMS(id, &record), 0) << id;
        EXPECT_EQ(app->eLastSaveError, GameLoop::RECORD_OUT_OF_BOUNDS);
        EXPECT_EQ(app->savLoadRMS(id), nullptr) << id;
        EXPECT_EQ(app->eLastSaveError, GameLoop::RECORD_OUT_OF_BOUNDS);
    }
    EXPECT_FALSE(QFile::exists(storeFilePath()));
    record.write(44);
    EXPECT_EQ(app->savSaveRMS(0, &record), 1);
    const std::unique_ptr<ByteArrayStream> back(app->savLoadRMS(0));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->capacity(), 1000);
    EXPECT_EQ(back->position(), 0);
    EXPECT_EQ(back->read(), 44);
}

// The stored "datalength" is read as a 64-bit number (`toInt` made 2^32 into 0), a negative,
// oversized or non-numeric one is bound to the record's 1000 bytes, and only the bytes stored in
// "data" are copied: a damaged file would otherwise drop the record, allocate what it asks for or
// be read past its data.
TEST_F(SettingsTest, StoredLengthIsBoundedToTheRecordAndCopiesOnlyStoredBytes)
{
    QByteArray data(1500, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7 + 1);
    const struct {
        QVariant datalength;
        int stored, capacity, copied;
    } cases[] = {
        {1000, 1500, 1000, 1000}, {1000, 10, 1000, 10},   {23, 1500, 23, 23},       {0, 1500, 0, 0},
        {-1, 1500, 1000, 1000},   {INT_MIN, 5, 1000, 5},  {1001, 1500, 1000, 1000}, {INT_MAX, 1500, 1000, 1000},
        {"x", 1500, 1000, 1000},  {QVariant(), 0, 1000, 0},
    };
    for (const auto& c : cases) {
        const QString what = c.datalength.toString() + " with " + QString::number(c.stored) + " bytes stored";
        writeRecord(c.datalength, data.left(c.stored));
        const std::unique_ptr<ByteArrayStream> record(app->savLoadRMS(0));
        ASSERT_TRUE(record) << what.toStdString();
        ASSERT_EQ(record->capacity(), c.capacity) << what.toStdString();
        const QByteArray got(reinterpret_cast<const char*>(record->buffer()), record->capacity());
        EXPECT_EQ(got.left(c.copied), data.left(c.copied)) << what.toStdString();
        EXPECT_EQ(got.mid(c.copied), QByteArray(c.capacity - c.copied, '\0')) << what.toStdString();
    }
}

// Records whose bytes try every escape of Qt's INI store: every byte value, every byte before a
// digit or a hex letter (which must not join a "\x" or "\0" escape before it), and the characters
// that are escaped or make the value quoted.
std::vector<std::pair<const char*, QByteArray>> escapeRecords()
{
    auto everyByte = [](auto withByte) {
        QByteArray r;
        for (int b = 0; b < 256; ++b)
            r += withByte(static_cast<char>(b));
        return r;
    };
    auto before = [&](char next) { return everyByte([next](char b) { return QByteArray(1, b) + next; }); };
    const QByteArray up = everyByte([](char b) { return QByteArray(1, b); });
    QByteArray down = up;
    std::reverse(down.begin(), down.end());
    return {
        {"every byte value, up and down", up + down},
        {"every byte before a digit", before('7')},
        {"every byte before a lower-case hex letter", before('c')},
        {"every byte before an upper-case hex letter", before('F')},
        {"every byte before a letter past F", before('g')},
        {"quotes, backslashes and the characters that quote", " \"\\;,=()@ByteArray(\"?'\\ "},
        {"nothing that quotes", "@plain)text?'\x01\x7f"},
        {"a settings record", recordOf({1, 3, 12, 70000, 140000, 210000, 2})},
    };
}

TEST_F(SettingsTest, StoreFilesAreQtsOwnByteForByte)
{
    for (const auto& [what, bytes] : escapeRecords()) {
        // Written by Qt's store, as every earlier version of the game wrote it: the record loads as it was.
        const QByteArray qtFile = qtStoreFile(bytes);
        ASSERT_FALSE(qtFile.isEmpty()) << what;
        writeStoreFile(storeFilePath(), qtFile);
        const std::unique_ptr<ByteArrayStream> loaded(app->savLoadRMS(0));
        ASSERT_TRUE(loaded) << what;
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(loaded->buffer()), loaded->capacity()), bytes) << what;
        // Written by the game: the very file Qt's store writes, and Qt's store reads it back.
        ASSERT_TRUE(QFile::remove(storeFilePath()));
        ByteArrayStream record(bytes.size());
        std::memcpy(record.buffer(), bytes.constData(), static_cast<size_t>(bytes.size()));
        EXPECT_EQ(app->savSaveRMS(0, &record), 1) << what;
        EXPECT_EQ(fileBytes(storeFilePath()), qtFile) << what;
        const PeerReading back = peerRead(storeFilePath());
        EXPECT_EQ(back.exitCode, 0) << what;
        EXPECT_EQ(back.size, 1) << what;
        EXPECT_EQ(back.datalength, QString::number(bytes.size())) << what;
        EXPECT_EQ(back.data, bytes) << what;
    }
    EXPECT_FALSE(QFile::exists(storeFilePath() + ".damaged")) << "files of Qt's store are not damaged";
}

// Record 0 as stored, read back at the offsets of its documented layout.
Values storedValues()
{
    const QByteArray r = peerRead(storeFilePath()).data;
    auto at8 = [&](int at) { return at < r.size() ? static_cast<int>(static_cast<uint8_t>(r[at])) : 0; };
    auto at32 = [&](int at) {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(at8(at + i)) << (8 * i);
        return static_cast<int>(v);
    };
    EXPECT_EQ(r.size(), 1000);
    EXPECT_EQ(at8(0), 44);
    return {at8(1), at8(2), at32(3), at32(7), at32(11), at32(15), at32(19)};
}

using SettingsGameTest = GameFixture;

TEST_F(SettingsGameTest, GameSavesAsItsValuesChange)
{
    const struct {
        const char* what;
        int firstStage, difficulty;
        std::function<void(GameLoop*)> play;
        Values stored;
    } cases[] = {
        {"a higher stage reached", 4, 0, [](GameLoop* app) { app->UpdateLevelAndObjects(); }, {1, 0, 3, 0, 0, 0, 1}},
        {"a new Normal high score", 1, 1,
         [](GameLoop* app) {
             app->data_game[DG_SCORE] = 4321;
             app->checkHighScore();
         },
         {1, 0, 0, 0, 4321, 0, 1}},
        {"the sound key", 1, 0,
         [](GameLoop* app) {
             app->m_iKeysPressed = 0x800;
             app->UpdateLevelAndObjects();
         },
         {0, 0, 0, 0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        QFile::remove(storeFilePath());
        app->gameMaxLevel = app->gameHighscoreEasy = app->gameHighscoreNormal = app->gameHighscoreOriginal = 0;
        ASSERT_NO_FATAL_FAILURE(startGame(c.firstStage, c.difficulty, true));
        EXPECT_FALSE(QFile::exists(storeFilePath())) << c.what << ": saved before the change";
        c.play(app);
        EXPECT_EQ(storedValues(), c.stored) << c.what;
    }
}

// The environment of a process that runs under the given locale.
QProcessEnvironment underLocale(const char* locale)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"LANG", "LC_ALL", "LANGUAGE"})
        env.insert(name, locale);
    return env;
}

// The runner as separate processes over one home folder, as the game is started again and again.
class SettingsRunTest : public ::testing::Test {
protected:
    QString storePath() const { return home.path() + "/.config/Orbek/Vyrnox.conf"; }
    void writeStore(const QVariant& datalength, const QByteArray& data)
    {
        writeStoreFile(storePath(), qtStoreFile(data, datalength));
    }
    // Runs the runner in the shared home and returns the settings it held after the last frame.
    Values run(QStringList args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        const QString dump = home.filePath("settings.txt");
        QFile::remove(dump);
        last = runSim(args << "--home" << home.path() << "--dump-settings" << dump, env);
        EXPECT_EQ(last.exitCode, 0) << last.errors.toStdString();
        QMap<QString, int> v;
        for (const QString& line : readLines(dump))
            v[line.section(' ', 0, 0)] = line.section(' ', 1).toInt();
        EXPECT_EQ(v.size(), 7);
        return {v["soundOption"],         v["iLanguageIndex_"],       v["gameMaxLevel"], v["gameHighscoreEasy"],
                v["gameHighscoreNormal"], v["gameHighscoreOriginal"], v["touchMode"]};
    }
    // A game the bot plays, which must still be running after its last frame.
    Values playGame(QStringList args, int frames, const char* what)
    {
        const QString trace = home.filePath("trace.tsv");
        const Values v = run(args << "--start-game" << "--bot" << "1" << "--frames" << QString::number(frames)
                                  << "--trace" << trace,
                             underLocale("C"));
        const QStringList lines = readLines(trace);
        EXPECT_EQ(lines.size(), frames + 1) << what; // and the header
        EXPECT_EQ(lines.value(lines.size() - 1).section('\t', 1, 1), "60") << what << ": the game runs";
        return v;
    }
    QTemporaryDir home;
    SimRun last{};
};

TEST_F(SettingsRunTest, FirstStartUnderAnEnglishOrCLocale)
{
    for (const char* locale : {"C", "C.UTF-8", "en_US.UTF-8", "en_GB.UTF-8"}) {
        QFile::remove(storePath());
        EXPECT_EQ(run({"--frames", "12"}, underLocale(locale)), kFirstStart) << locale;
        EXPECT_TRUE(QFile::exists(storePath())) << "the language set-up before the first menu saves the settings";
    }
}

// Without a settings record a first start takes the list position of the locale's language (French,
// Spanish, Italian, German; English otherwise), and the first menu's language set-up loads that
// pack; record byte 2 holds the list position. The runner's `--language ID` (`iTxtStartLanguage_`,
// -1 when not given) still overrides.
TEST_F(SettingsRunTest, FirstStartSpeaksTheLanguageOfTheLocaleAndTheRecordKeepsIt)
{
    // List positions: ENGLISH, FRANCAIS, ESPAÑOL, ITALIANO, DEUTSCH.
    const struct {
        const char* locale;
        int position;
    } cases[] = {{"fr_FR.UTF-8", 1}, {"es_ES.UTF-8", 2}, {"it_IT.UTF-8", 3}, {"de_DE.UTF-8", 4}, {"pt_BR.UTF-8", 0}};
    for (const auto& c : cases) {
        QFile::remove(storePath());
        EXPECT_EQ(run({"--frames", "12"}, underLocale(c.locale)).language, c.position) << c.locale;
    }
    // Once saved, the record decides, whatever the locale.
    EXPECT_EQ(run({"--frames", "12"}, underLocale("fr_FR.UTF-8")).language, 0);
}

TEST_F(SettingsRunTest, SettingsAndANewHighScoreSurviveARestart)
{
    const Values before{1, 3, 6, 1000, 22222, 33333, 2};
    writeStore(1000, recordOf(before));
    // The bot loses its last ship near frame 8950 with a score far above 1000.
    const Values played = run({"--start-game", "--bot", "1", "--frames", "9300"});
    EXPECT_EQ(played.sound, 1);
    EXPECT_EQ(played.language, 3);
    EXPECT_EQ(played.touch, 2);
    // Only the Easy score may change in this game; the other two must come through as written.
    EXPECT_GT(played.easy, 1000);
    EXPECT_EQ(played.normal, 22222);
    EXPECT_EQ(played.original, 33333);
    EXPECT_GE(played.maxLevel, 6);
    EXPECT_EQ(run({"--frames", "12"}), played);
}

// Bytes no settings store would hold, the same in every run.
QByteArray noise()
{
    QByteArray bytes(4096, '\0');
    uint32_t seed = 12345;
    for (char& b : bytes)
        b = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 23);
    return bytes;
}

TEST_F(SettingsRunTest, DamagedStoresGiveARunningGameWithSaneValues)
{
    const struct {
        const char* what;
        QByteArray file; // written as it stands when not empty
        QVariant datalength;
        QByteArray data;
        Values expected;
    } cases[] = {
        {"a file of noise", noise(), {}, {}, kFirstStart},
        {"a cut-off store", "[save]\nsize=1\n1\\datalength=-12\n1\\data=@ByteArray(,\\x1\\x3", {}, {}, kFirstStart},
        {"short data", {}, 1000, recordOf({1, 3, 12, 70000, 140000, 210000, 2}).left(9), {1, 3, 12, 70000 & 0xFFFF, 0, 0, 0}},
        {"fields out of range", {}, 1000, recordOf({7, 9, -3, -4, -5, -6, 99}), {0, 0, 0, 0, 0, 0, 1}},
        {"largest stage and length", {}, INT_MAX, recordOf({0, 0, INT_MAX, 0, 0, 0, 1}), {0, 0, 9999, 0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        if (!c.file.isEmpty())
            writeStoreFile(storePath(), c.file);
        else
            writeStore(c.datalength, c.data);
        EXPECT_EQ(playGame({}, 400, c.what), c.expected) << c.what;
    }
}

// QVariants in QDataStream's form, as QSettings writes what it cannot write as text, that claim
// 2^31 - 1 entries: Qt's reader makes room for all of them before it reads the first.
const QByteArray kListBomb = "@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)";       // a QVariantList
const QByteArray kStringListBomb = "@Variant(\\0\\0\\0\\xb\\x7f\\xff\\xff\\xff)"; // a QStringList

// Ten seconds of a game from its start: the stage's opening and its entry flights under the bot's fire.
constexpr int kGameFrames = 160;

// Stored data count whatever a damaged array size says (2^32, -1, unreadable), so such a file does
// not lose its record to the defaults. A file the reader could not take whole (damaged, cut short,
// another format, others' keys) is copied to `Vyrnox.conf.damaged` before it is written over,
// replacing an older copy, with one debug line; without the copy nothing is written.
TEST_F(SettingsRunTest, DamagedFilesAreKeptAsideAndWhatTheyHoldOfTheRecordSurvives)
{
    const Values stored{1, 3, 6, 70000, 140000, 210000, 2};
    writeStore(1000, recordOf(stored));
    const QByteArray good = fileBytes(storePath());
    ASSERT_TRUE(good.startsWith("[save]\n1\\data=\"@ByteArray(,\\x1\\x3\\x6\\0")) << good.left(40).toStdString();
    ASSERT_TRUE(good.endsWith("\n1\\datalength=1000\nsize=1\n"));
    // The store with the value of one key replaced.
    auto with = [&](const QByteArray& key, const QByteArray& value) {
        QByteArray file = good;
        const int at = file.indexOf("\n" + key + "=") + key.size() + 2;
        EXPECT_GT(at, key.size() + 1) << key.toStdString();
        return file.replace(at, file.indexOf('\n', at) - at, value);
    };
    const int dataEnd = good.indexOf("\n1\\datalength");
    // The first game starts at stage 9, which saves at once with 8 as the highest stage reached.
    auto played = [](Values v) {
        v.maxLevel = std::max(v.maxLevel, 8);
        return v;
    };
    const struct {
        const char* what;
        QByteArray file;
        Values expected;
    } cases[] = {
        {"a list bomb as the length", with("1\\datalength", kListBomb), played(stored)},
        {"a list bomb as the size", with("size", kListBomb), played(stored)},
        {"a list bomb as the data", with("1\\data", kListBomb), played(kFirstStart)},
        {"a list bomb in a second record", with("size", "2\n2\\data=" + kListBomb), played(stored)},
        {"a string-list bomb in a section of its own", good + "\n[General]\nscores=" + kStringListBomb + "\n",
         played(stored)},
        {"a length of 2^32", with("1\\datalength", "4294967296"), played(stored)},
        {"a length of 2^32 + 1", with("1\\datalength", "4294967297"), played(stored)},
        {"a length of -2^32", with("1\\datalength", "-4294967296"), played(stored)},
        {"a length of -1", with("1\\datalength", "-1"), played(stored)},
        {"a length past 64 bits", with("1\\datalength", "36893488147419103232"), played(stored)},
        {"a size of 2^32", with("size", "4294967296"), played(stored)},
        {"a size of -1", with("size", "-1"), played(stored)},
        {"a length in words", with("1\\datalength", "many"), played(stored)},
        {"a length as a list", with("1\\datalength", "1000, 1000"), played(stored)},
        {"a length as a byte array", with("1\\datalength", "@ByteArray(1000)"), played(stored)},
        {"the data as text", with("1\\data", "scores"), played(kFirstStart)},
        {"the data as a rectangle", with("1\\data", "@Rect(1 2 3 4)"), played(kFirstStart)},
        {"cut inside the data", good.left(dataEnd - 100), played(stored)},
        {"cut after three bytes of the data", good.left(good.indexOf("\\x3") + 3), played({1, 3, 0, 0, 0, 0, 0})},
        {"cut inside the length", good.left(dataEnd + 9), played(stored)},
        {"cut before the size", good.left(good.indexOf("size=")), played(stored)},
        {"binary garbage", noise(), played(kFirstStart)},
        {"garbage after the store", good + noise(), played(stored)},
        {"another format", "{\"save\": [{\"datalength\": 1000, \"data\": \"LAEDBgAAAA==\"}]}\n", played(kFirstStart)},
    };
    const QString kept = storePath() + ".damaged";
    for (const auto& c : cases) {
        writeStoreFile(storePath(), c.file);
        {
            QFile older(kept);
            ASSERT_TRUE(older.open(QIODevice::WriteOnly | QIODevice::Truncate));
            older.write("a copy kept from an older damage");
        }
        const Values first = playGame({"--stage", "9"}, kGameFrames, c.what);
        EXPECT_EQ(first, c.expected) << c.what;
        EXPECT_TRUE(last.errors.contains("kept as " + kept)) << c.what << ": " << last.errors.toStdString();
        EXPECT_EQ(fileBytes(kept), c.file) << c.what << ": the damaged file is kept as it was";
        // Written anew, the store is one Qt reads as it always did, and the next start finds it intact.
        const PeerReading peer = peerRead(storePath());
        EXPECT_EQ(peer.exitCode, 0) << c.what;
        EXPECT_EQ(peer.size, 1) << c.what;
        EXPECT_EQ(peer.datalength, "1000") << c.what;
        EXPECT_EQ(peer.data, recordOf(first)) << c.what;
        EXPECT_EQ(run({"--frames", "12"}, underLocale("C")), first) << c.what;
        EXPECT_FALSE(last.errors.contains("damaged")) << c.what << ": " << last.errors.toStdString();
        EXPECT_EQ(fileBytes(kept), c.file) << c.what << ": an intact store is not kept aside";
    }
}

TEST_F(SettingsRunTest, AnIntactStoreIsWrittenOverWithoutACopy)
{
    const Values stored{0, 4, 6, 1, 2, 3, 0};
    writeStore(1000, recordOf(stored));
    EXPECT_EQ(playGame({"--stage", "9"}, kGameFrames, "an intact store"), (Values{0, 4, 8, 1, 2, 3, 0}));
    EXPECT_FALSE(last.errors.contains("damaged")) << last.errors.toStdString();
    EXPECT_FALSE(QFile::exists(storePath() + ".damaged"));
}

TEST_F(SettingsRunTest, DamagedStoreIsWrittenAnewWithTheRecord)
{
    writeStoreFile(storePath(), "[save\nsize=@ByteArray(\x1\n\xff\xfe garbage");
    EXPECT_EQ(run({"--start-game", "--stage", "3", "--frames", "30"}).maxLevel, 2);
    EXPECT_TRUE(last.errors.contains("settings store is damaged")) << last.errors.toStdString();
    EXPECT_FALSE(last.errors.contains("could not be written")) << last.errors.toStdString();
    EXPECT_EQ(run({"--frames", "12"}).maxLevel, 2);
    EXPECT_FALSE(last.errors.contains("damaged")) << last.errors.toStdString();
}

// A failed save is not reported as success; the game plays on and saves again with the next change.
TEST_F(SettingsRunTest, UnwritableStoreIsReportedAndTheGameRunsOn)
{
    // A file where the store's folder belongs: no user, not even root, can write the store.
    ASSERT_TRUE(QDir().mkpath(home.path() + "/.config"));
    QFile blocker(home.path() + "/.config/Orbek");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("not a folder");
    blocker.close();
    // Starting at stage 3 raises the highest stage, which saves at once.
    const Values v = run({"--start-game", "--stage", "3", "--frames", "30"});
    // The new highest stage stays in the running game although it couldn't be saved.
    EXPECT_EQ(v.maxLevel, 2);
    EXPECT_TRUE(last.errors.contains("record 0 could not be written")) << last.errors.toStdString();
    // Reading the file back shows that the failed save neither replaced nor changed what stood in
    // its way.
    ASSERT_TRUE(blocker.open(QIODevice::ReadOnly));
    EXPECT_EQ(blocker.readAll(), QByteArray("not a folder"));
}

} // namespace

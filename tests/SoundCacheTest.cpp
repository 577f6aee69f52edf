// The WAV cache under the desktop's cache folder: written once, left alone when whole, mended when not; the old one beside the settings removed.
#include "GameFixture.h"
#include "SoundFixture.h"
#include "resources/ResourceManager.h"
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>
#include <sys/stat.h>

namespace {

// Each test gets its own cache and configuration folders, so the cache starts empty.
class GameHome {
public:
    GameHome()
    {
        for (int k = 0; k < 2; ++k) {
            saved_[k] = qgetenv(kVariables[k]);
            QDir().mkpath(dir_.path() + kFolders[k]);
            qputenv(kVariables[k], (dir_.path() + kFolders[k]).toLocal8Bit());
        }
    }
    ~GameHome()
    {
        for (int k = 0; k < 2; ++k)
            qputenv(kVariables[k], saved_[k]);
    }
    GameHome(const GameHome&) = delete;
    GameHome& operator=(const GameHome&) = delete;
    QString path() const { return dir_.path() + kFolders[0]; }
    QString cacheDir() const { return path() + "/Orbek/Vyrnox"; }
    QString cacheFile(int element) const { return cacheDir() + QString("/sound_temp_%1.wav").arg(element); }
    // Where earlier versions kept the cache: beside the settings file Orbek/Vyrnox.conf.
    QString settingsFolder() const { return dir_.path() + kFolders[1] + "/Orbek"; }

private:
    static constexpr const char* kVariables[2] = {"XDG_CACHE_HOME", "XDG_CONFIG_HOME"};
    static constexpr const char* kFolders[2] = {"/cache", "/config"};
    QTemporaryDir dir_;
    QByteArray saved_[2];
};

// Tells whether a file was touched between two looks: writing in place moves the modification
// time, and replacing it by a rename brings another inode.
struct FileStamp {
    ino_t inode = 0;
    timespec modified{};
    bool operator==(const FileStamp& o) const
    {
        return inode == o.inode && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

// A path that stat cannot read keeps the all-zero stamp, so two missing files compare equal.
// Compare contents as well where the file's existence matters.
FileStamp stampOf(const QString& path)
{
    struct stat s {};
    FileStamp stamp;
    if (stat(QFile::encodeName(path).constData(), &s) == 0) {
        stamp.inode = s.st_ino;
        stamp.modified = s.st_mtim;
    }
    return stamp;
}

// Gives an empty array for a missing file as well as for an empty one.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class SoundCacheTest : public AppFixture {
protected:
    // A start-up of the sound player and a new game's loading, as a fresh run does them.
    void loadSounds()
    {
        app->destroyAudio();
        sound = new FakeBackend();
        app->m_pSoundBackend = sound;
        app->initAudio();
        app->loadGameSounds();
    }
    QByteArray element(int e)
    {
        app->m_pRM->resManagerInit("snd", SND_COUNT, aryPACKAGE_SOUNDS);
        int length = 0;
        std::unique_ptr<byte[]> bytes(app->m_pRM->resManagerRead(e, &length));
        app->m_pRM->resManagerClose();
        return bytes ? QByteArray(reinterpret_cast<const char*>(bytes.get()), length) : QByteArray();
    }
    GameHome home;
};

TEST_F(SoundCacheTest, EveryElementIsWrittenOnceAndLeftAloneOnTheNextRun)
{
    loadSounds();
    FileStamp first[SND_COUNT];
    for (int e = 0; e < SND_COUNT; ++e) {
        EXPECT_EQ(contents(home.cacheFile(e)), element(e)) << e;
        first[e] = stampOf(home.cacheFile(e));
    }
    // Counts the plain files in the folder, so anything left over besides the elements' own files
    // would raise the number.
    EXPECT_EQ(QDir(home.cacheDir()).entryList(QDir::Files).size(), SND_COUNT) << "no temporary file is left";
    loadSounds();
    for (int e = 0; e < SND_COUNT; ++e)
        EXPECT_TRUE(stampOf(home.cacheFile(e)) == first[e]) << "element " << e << " was rewritten";
    // The second start-up has a fresh backend, so this shows that files found whole still give one
    // voice per element.
    EXPECT_EQ(sound->voices.size(), static_cast<size_t>(SND_COUNT));
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(path);
    f.write(bytes);
}

// Earlier versions cached the sounds beside the settings file. A start-up removes those files, a
// crash's temporary among them, and the folder once it is empty; the settings and anything that is
// not the cache stay.
// The cache now lives in Qt's cache location for the game's names.
TEST_F(SoundCacheTest, AnOldCacheBesideTheSettingsIsRemoved)
{
    const QString old = home.settingsFolder() + "/Vyrnox", settings = home.settingsFolder() + "/Vyrnox.conf";
    ASSERT_TRUE(QDir().mkpath(old));
    for (int e = 0; e < SND_COUNT; ++e)
        ASSERT_NO_FATAL_FAILURE(writeFile(old + QString("/sound_temp_%1.wav").arg(e), "RIFF"));
    ASSERT_NO_FATAL_FAILURE(writeFile(old + "/sound_temp_4.wav.aB3xYz", "RIF"));
    ASSERT_NO_FATAL_FAILURE(writeFile(settings, "[save]\n"));
    loadSounds();
    EXPECT_FALSE(QDir(old).exists()) << qPrintable(QDir(old).entryList(QDir::Files).join(' '));
    EXPECT_TRUE(QFile::exists(settings));
    EXPECT_EQ(QDir(home.cacheDir()).entryList(QDir::Files).size(), SND_COUNT) << "the cache is in its new place";

    ASSERT_TRUE(QDir().mkpath(old));
    ASSERT_NO_FATAL_FAILURE(writeFile(old + "/sound_temp_3.wav", "RIFF"));
    ASSERT_NO_FATAL_FAILURE(writeFile(old + "/notes.txt", "mine"));
    loadSounds();
    EXPECT_FALSE(QFile::exists(old + "/sound_temp_3.wav"));
    EXPECT_TRUE(QFile::exists(old + "/notes.txt")) << "only the cache's own files go";
}

struct Damage {
    const char* name;
    int element;
    void (*apply)(QByteArray&);
};

// Each file is compared with its element (size and bytes) and, when they differ, replaced whole
// through `QSaveFile` (a temporary file renamed into place); an identical file is left alone. A
// file cut short by a crash or a full disk, or one from another version of the sounds, would
// otherwise play broken for ever.
TEST_F(SoundCacheTest, AFileThatDiffersFromItsElementIsReplacedWhole)
{
    // Each damage defeats a weaker comparison. The first flips one bit and keeps the length, so
    // sizes alone would not tell. The last appends 300 bytes, so the element is still a correct
    // prefix of the file. The other two leave too few bytes or none.
    const Damage damages[] = {
        {"one byte differs", 5, [](QByteArray& b) { b[b.size() / 2] = static_cast<char>(b[b.size() / 2] ^ 0x40); }},
        {"cut short by a crash", 9, [](QByteArray& b) { b.truncate(b.size() / 3); }},
        {"empty", 0, [](QByteArray& b) { b.clear(); }},
        {"longer, from other sounds", 16, [](QByteArray& b) { b.append(QByteArray(300, '\x80')); }},
    };
    loadSounds();
    for (const Damage& d : damages) {
        const QString path = home.cacheFile(d.element);
        QByteArray bytes = contents(path);
        d.apply(bytes);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << d.name;
        f.write(bytes);
        f.close();
    }
    // Taken after the damage is done, so a changed inode can come just from the loading that
    // follows.
    FileStamp before[SND_COUNT];
    for (int e = 0; e < SND_COUNT; ++e)
        before[e] = stampOf(home.cacheFile(e));
    loadSounds();
    for (const Damage& d : damages) {
        EXPECT_EQ(contents(home.cacheFile(d.element)), element(d.element)) << d.name;
        // Truncating and rewriting the old file would keep its inode; a different one shows that
        // another file took its place.
        EXPECT_NE(stampOf(home.cacheFile(d.element)).inode, before[d.element].inode)
            << d.name << ": written to a new file and renamed into place";
    }
    EXPECT_TRUE(stampOf(home.cacheFile(1)) == before[1]) << "a whole file is left alone";
}

// Root may write anywhere, so the folder and the file are blocked by things in their way.
// A folder or file that cannot be written, like a missing media back end, is one debug line, and
// every sound then plays nothing while the game runs on.
TEST_F(SoundCacheTest, AnUnwritableCacheIsReportedOnceAndTheGameRunsSilently)
{
    const char* blocks[] = {"folder", "file"};
    for (const char* block : blocks) {
        QDir(home.path()).removeRecursively();
        QDir().mkpath(home.path());
        if (std::string(block) == "folder") {
            QFile f(home.path() + "/Orbek"); // a plain file where the folder should be
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        } else {
            ASSERT_TRUE(QDir().mkpath(home.cacheFile(2))); // a folder where the shot's file should be
        }
        DebugLines lines("sound cache");
        loadSounds();
        EXPECT_EQ(lines.count(), 1) << block << ":\n" << qPrintable(lines.all());
        EXPECT_TRUE(sound->voices.empty()) << block;
        app->changeSoundOption(1);
        app->playAudio(SND_PLAYER_DESTROYED, GameLoop::kPlayOnce);
        EXPECT_EQ(app->iSoundId_, -1) << block << ": nothing plays";
        EXPECT_TRUE(app->isSoundActive()) << block << ": the option stays as the player set it";
        EXPECT_EQ(lines.count(), 1) << block;
    }
}

TEST_F(SoundCacheTest, WithoutAMediaBackEndNothingIsWrittenAndOneLineSaysSo)
{
    app->destroyAudio();
    sound = new FakeBackend();
    sound->hasBackend = false;
    app->m_pSoundBackend = sound;
    app->initAudio();
    DebugLines lines("the game runs silently");
    app->loadGameSounds();
    app->loadGameSounds();
    app->playAudio(SND_GAME_START, GameLoop::kPlayOnce);
    EXPECT_EQ(lines.count(), 1);
    EXPECT_EQ(sound->availableAsked, 1);
    EXPECT_FALSE(QDir(home.cacheDir()).exists());
    EXPECT_EQ(app->iSoundId_, -1);
}

class SilentGameTest : public GameFixture {
protected:
    GameHome home;
};

// The whole game with sound on, its cache folder blocked: it plays on as it would with sound.
TEST_F(SilentGameTest, AGameWithAnUnwritableCachePlaysOn)
{
    // A plain file takes the name of the cache's parent folder. It has to be there before
    // startGame loads the sounds.
    QFile f(home.path() + "/Orbek");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // A fatal failure inside startGame would end that function alone; this wrapper ends the test
    // too.
    ASSERT_NO_FATAL_FAILURE(startGame(1, 0, true));
    EXPECT_TRUE(sound->voices.empty());
    step();
    EXPECT_EQ(dg(DG_STATE_TIMER), 73) << "sound is on: the first stage waits for the start tune";
    // Nobody plays: the ships are lost one by one and the game ends on the title, as with sound.
    int frames = 0;
    // The limit of 3000 frames keeps a game that never ends from hanging the test; the phase check
    // below then fails and prints the count.
    for (; frames < 3000 && app->getCurrentPhase() == PHASE_GAME; ++frames)
        frame();
    EXPECT_EQ(app->getCurrentPhase(), PHASE_SPLASH) << "after " << frames << " frames";
    EXPECT_EQ(app->iSoundId_, -1);
}

} // namespace

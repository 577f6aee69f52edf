// The game started on damaged resource packs (every pack read is refused or loads, and nothing
// crashes) and on packs padded by another writer (they load).
#include "AppFixture.h"
#include "assetc/Pack.h"
#include "resources/InputStream.h"
#include "resources/ResourceManager.h"
#include "sprites/Sprodel.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <random>

namespace {

struct Damage {
    const char* pack;
    const char* how;
};

const Damage kDamages[] = {
    {"s0.bar", "missing"},  {"s0.bar", "cut"},  {"s0.bar", "noise"},
    {"ns0.bar", "missing"}, {"ns0.bar", "cut"}, {"ns0.bar", "noise"},
};

// A copy of the game's packs in a folder; change rewrites the named one, or leaves it out by
// answering false.
void writePacks(const QString& dir, const char* changed, const std::function<bool(QByteArray&)>& change)
{
    for (const char* name : {"ns0.bar", "s0.bar", "fn0.bar", "txts0.bar", "snd0.bar", "version.bar"}) {
        QFile original(QString(":/resources/") + name);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly)) << name;
        QByteArray bytes = original.readAll();
        if (QString(name) == changed && !change(bytes))
            continue;
        QFile copy(dir + "/" + name);
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write(bytes);
    }
}

// A copy of the game's packs in a folder, with one of them damaged.
void writePacks(const QString& dir, const Damage& damage)
{
    writePacks(dir, damage.pack, [&](QByteArray& bytes) {
        const QString how = damage.how;
        if (how == "cut")
            bytes.truncate(bytes.size() / 2);
        if (how == "noise") {
            std::mt19937 rng(5);
            for (int i = 0; i < bytes.size(); i += 1 + static_cast<int>(rng() % 97))
                bytes[i] = static_cast<char>(rng());
        }
        return how != "missing";
    });
}

// The application reading its packs from a folder of the test's own, written before it starts.
class PacksInFolder : public AppFixture {
protected:
    void startOnPacks()
    {
        savedBase = InputStream::resBase;
        InputStream::resBase = dir.path();
        AppFixture::SetUp();
    }
    void TearDown() override
    {
        AppFixture::TearDown();
        InputStream::resBase = savedBase;
    }
    QTemporaryDir dir;
    QString savedBase;
};

class DamagedPacks : public PacksInFolder, public ::testing::WithParamInterface<Damage> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(writePacks(dir.path(), GetParam()));
        startOnPacks();
    }
};

} // namespace

TEST_P(DamagedPacks, NoGameStartsAndNothingCrashes)
{
    // Loading with a damaged pack, then a finger tapping over the menus and where the controls would be.
    bool gameStarted = false;
    for (int i = 0; i < 600; ++i) {
        if (i % 7 == 0)
            app->pointerPressed(20 + (i * 37) % 440, 100 + (i * 53) % 680);
        if (i % 7 == 3)
            app->pointerReleased(20 + (i * 37) % 440, 100 + (i * 53) % 680);
        frame();
        gameStarted = gameStarted || app->getCurrentPhase() == PHASE_GAME;
    }
    // Without its tables or its game sprite no game starts, whatever the menus were asked.
    EXPECT_FALSE(gameStarted);
    app->menuDoAction(ACT_START_GAME);
    app->applyCurrentPhase();
    EXPECT_NE(app->getCurrentPhase(), PHASE_GAME);
    EXPECT_GT(app->loadingStep, app->maxLoadingSteps);
}

INSTANTIATE_TEST_SUITE_P(DamagedPacksTest, DamagedPacks, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& info) {
                             return QString("%1_%2").arg(QString(info.param.pack).remove(".bar")).arg(info.param.how).toStdString();
                         });

namespace {

enum class Padding { TrailingBytes, StatedSizeBeyondTheData };

// The game's sprite pack written again by another writer, which pads the game sprite's
// description: bytes after its last block, or a gzip member stated larger than it decodes to.
bool padGameSprite(QByteArray& pack, Padding padding)
{
    constexpr int kGameSprite = 6, kPad = 64;
    ResourceManager rm;
    rm.resManagerInit("s", GameLoop::kSpriteListSize, aryPACKAGE_SPRODEL);
    std::vector<Bytes> elements;
    for (int k = 0; k < GameLoop::kSpriteListSize; ++k) {
        int length = 0;
        std::unique_ptr<byte[]> data(rm.resManagerRead(k, &length));
        if (!data)
            return false;
        elements.emplace_back(data.get(), data.get() + length);
    }
    if (padding == Padding::TrailingBytes)
        elements[kGameSprite].insert(elements[kGameSprite].end(), kPad, 0xA5);
    Bytes written = writePack(elements);
    if (padding == Padding::StatedSizeBeyondTheData) {
        size_t at = 4 * elements.size();
        for (int k = 0; k < kGameSprite; ++k)
            at += written[4 * k] | written[4 * k + 1] << 8 | written[4 * k + 2] << 16;
        if (written[at] != 1)
            return false; // stored raw: no stated size to pad
        const uint32_t stated = (written[at + 1] | written[at + 2] << 8 | written[at + 3] << 16) + kPad;
        for (int b = 0; b < 3; ++b)
            written[at + 1 + b] = static_cast<uint8_t>(stated >> (8 * b));
    }
    pack = QByteArray(reinterpret_cast<const char*>(written.data()), static_cast<int>(written.size()));
    return true;
}

class PaddedPacks : public PacksInFolder, public ::testing::WithParamInterface<Padding> {
protected:
    void SetUp() override
    {
        bool padded = false;
        ASSERT_NO_FATAL_FAILURE(writePacks(dir.path(), "s0.bar", [&](QByteArray& bytes) {
            padded = padGameSprite(bytes, GetParam());
            return true;
        }));
        ASSERT_TRUE(padded);
        startOnPacks();
    }
};

} // namespace

TEST_P(PaddedPacks, TheGameSpriteLoadsWholeAndAGameStarts)
{
    for (int i = 0; i < 13; ++i)
        frame();
    ASSERT_NE(app->m_SpritesList, nullptr);
    const Sprodel* game = app->m_SpritesList[6];
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->m_nFrames, 304);
    EXPECT_EQ(app->spriteHeight, 16);
    app->menuDoAction(ACT_START_GAME);
    app->applyCurrentPhase();
    EXPECT_EQ(app->getCurrentPhase(), PHASE_GAME);
}

INSTANTIATE_TEST_SUITE_P(DamagedPacksTest, PaddedPacks,
                         ::testing::Values(Padding::TrailingBytes, Padding::StatedSizeBeyondTheData),
                         [](const ::testing::TestParamInfo<Padding>& info) {
                             return info.param == Padding::TrailingBytes ? "TrailingBytes" : "StatedSizeBeyondTheData";
                         });

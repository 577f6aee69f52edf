// The game started on damaged resource packs: every pack read is refused or loads, and nothing crashes.
#include "AppFixture.h"
#include "resources/InputStream.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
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

// A copy of the game's packs in a folder, with one of them damaged.
void writePacks(const QString& dir, const Damage& damage)
{
    for (const char* name : {"ns0.bar", "s0.bar", "fn0.bar", "txts0.bar", "snd0.bar", "version.bar"}) {
        QFile original(QString(":/resources/") + name);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly)) << name;
        QByteArray bytes = original.readAll();
        if (QString(name) == damage.pack) {
            const QString how = damage.how;
            if (how == "missing")
                continue;
            if (how == "cut")
                bytes.truncate(bytes.size() / 2);
            if (how == "noise") {
                std::mt19937 rng(5);
                for (int i = 0; i < bytes.size(); i += 1 + static_cast<int>(rng() % 97))
                    bytes[i] = static_cast<char>(rng());
            }
        }
        QFile copy(dir + "/" + name);
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write(bytes);
    }
}

class DamagedPacks : public AppFixture, public ::testing::WithParamInterface<Damage> {
protected:
    void SetUp() override
    {
        savedBase = InputStream::resBase;
        ASSERT_NO_FATAL_FAILURE(writePacks(dir.path(), GetParam()));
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

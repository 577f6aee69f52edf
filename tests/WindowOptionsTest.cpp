// The game's start from a clean environment: its version, its help, wrong options and a missing display, all told before Qt starts.
#include "DesktopProcesses.h"
#include "resources/InputStream.h"
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

struct GameRun {
    int exitCode = -1;
    bool crashed = false;
    QString out, err;
};

// An environment of nothing but a search path. (QProcess takes a default-constructed environment
// for none given and hands the test's own on.)
QProcessEnvironment cleanEnvironment()
{
    QProcessEnvironment env;
    env.insert("PATH", "/usr/bin:/bin");
    return env;
}

// The game with nothing in its environment but what the case names.
GameRun runGame(const QStringList& args, const QProcessEnvironment& env = cleanEnvironment())
{
    QProcess game;
    game.setProcessEnvironment(env);
    game.start(VYRNOX_GAME, args);
    GameRun run;
    if (!game.waitForFinished(30000)) {
        game.kill();
        game.waitForFinished(5000);
        return run;
    }
    run.exitCode = game.exitCode();
    run.crashed = game.exitStatus() == QProcess::CrashExit;
    run.out = QString::fromUtf8(game.readAllStandardOutput());
    run.err = QString::fromUtf8(game.readAllStandardError());
    return run;
}

QProcessEnvironment environmentWith(const QString& name, const QString& value)
{
    QProcessEnvironment env = cleanEnvironment();
    env.insert(name, value);
    return env;
}

const char kNoDisplay[] = "vyrnox: no display to open (DISPLAY is not set); vyrnox-sim plays without one\n";

} // namespace

TEST(WindowOptionsTest, WithoutADisplayTheGameSaysSoInOneLine)
{
    for (const QProcessEnvironment& env : {cleanEnvironment(), environmentWith("DISPLAY", ""),
                                           environmentWith("HOME", QDir::tempPath())}) {
        const GameRun run = runGame({}, env);
        EXPECT_FALSE(run.crashed);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err.toStdString(), kNoDisplay);
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
}

// Each of these names a display or a platform, so the game goes on to its recording, whose folder is
// missing: told after the display was found and before Qt starts, which would need that display.
TEST(WindowOptionsTest, ADisplayOrAPlatformChoiceLetsTheGameGoOn)
{
    const QStringList record{"--record", "/nonexistent-dir/game.txt"};
    struct Case {
        QProcessEnvironment env;
        QStringList args;
    } cases[] = {
        {environmentWith("DISPLAY", "x"), record},
        {environmentWith("WAYLAND_DISPLAY", "x"), record},
        {environmentWith("QT_QPA_PLATFORM", "x"), record},
        {cleanEnvironment(), QStringList{"-platform", "x"} + record},
        {cleanEnvironment(), QStringList{"-display", "x"} + record},
    };
    for (const Case& c : cases) {
        const GameRun run = runGame(c.args, c.env);
        const std::string name = (c.env.keys().join(' ') + " " + c.args.join(' ')).toStdString();
        EXPECT_EQ(run.exitCode, 2) << name;
        EXPECT_TRUE(run.err.startsWith("vyrnox: cannot write the recording")) << name << ": " << run.err.toStdString();
    }
    // And Qt takes the platform named: the game runs offscreen, recording as it goes.
    QTemporaryDir home;
    QProcessEnvironment env = environmentWith("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_RUNTIME_DIR", home.path());
    QProcess game;
    game.setProcessEnvironment(env);
    game.start(VYRNOX_GAME, {"-platform", "offscreen", "--record", home.filePath("game.txt")});
    ASSERT_TRUE(game.waitForStarted(10000));
    auto framesRecorded = [&] {
        QFile recording(home.filePath("game.txt"));
        return recording.open(QIODevice::ReadOnly) && recording.readAll().contains(" clock ");
    };
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 30000 && game.state() == QProcess::Running && !framesRecorded())
        QThread::msleep(50);
    EXPECT_TRUE(framesRecorded()) << "no frame ran: " << game.readAllStandardError().toStdString();
    stopProcess(game);
}

TEST(WindowOptionsTest, VersionAndHelpNeedNoDisplay)
{
    const QString version = InputStream::versionText();
    ASSERT_FALSE(version.isEmpty()) << "the packs carry no version";
    const GameRun shown = runGame({"--version"});
    EXPECT_EQ(shown.exitCode, 0);
    EXPECT_EQ(shown.out, "Vyrnox " + version + "\n");
    EXPECT_TRUE(shown.err.isEmpty()) << shown.err.toStdString();

    for (const char* help : {"--help", "-h"}) {
        const GameRun run = runGame({help});
        EXPECT_EQ(run.exitCode, 0) << help;
        EXPECT_TRUE(run.out.startsWith("usage: vyrnox ")) << run.out.toStdString();
        for (const char* option : {"\n  --record FILE ", "\n  --record-trace PATH ", "\n  -platform NAME ",
                                   "\n  -display DISPLAY ", "\n  --version ", "\n  -h, --help "})
            EXPECT_TRUE(run.out.contains(option)) << help << " does not list" << option;
    }
}

TEST(WindowOptionsTest, AnUnknownOptionIsToldWithTheUsageDisplayOrNot)
{
    struct Case {
        QStringList args;
        const char* unknown;
    } cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"--version", "--bogus"}, "--bogus"}, // before anything is done
        {{"-style", "fusion"}, "-style"}, // of Qt's own options, the game takes -platform and -display
    };
    for (const QProcessEnvironment& env : {cleanEnvironment(), environmentWith("DISPLAY", ":99")}) {
        for (const Case& c : cases) {
            const GameRun run = runGame(c.args, env);
            const std::string name = (c.args.join(' ') + ", DISPLAY " + env.value("DISPLAY", "unset")).toStdString();
            EXPECT_EQ(run.exitCode, 2) << name;
            EXPECT_TRUE(run.err.startsWith(QString("vyrnox: unknown option '%1'\nusage: vyrnox ").arg(c.unknown)))
                << name << ": " << run.err.toStdString();
            EXPECT_TRUE(run.out.isEmpty()) << name;
        }
    }
}

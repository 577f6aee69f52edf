// The real window with sound, played by keyboard and heard through a sound server of the test's own: what is heard when, the sound key, memory and threads, and a quiet terminal.
#include "RealWindow.h"
#include "SimProcess.h"
#include "SoundServer.h"
#include "audio/SoundBackend.h"
#include "menus/MenuIds.h"
#include "shell/GameLoop.h"
#include <QDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Logical points inside the items the keyboard walks to: a question's first and second answers,
// the main menu's first, store and exit items, the new-game menu's START and the BACK of the
// notice that no browser opened.
const QPoint kFirstAnswer(100, 176), kSecondAnswer(100, 216);
const QPoint kNewGame(150, 89), kStore(150, 249), kExit(150, 289), kStart(150, 130), kNoticeBack(100, 200);
// The places of those items in the trace: a menu's first item is its third line.
constexpr int kFirstAnswerPos = 2, kSecondAnswerPos = 3, kNewGamePos = 2, kStorePos = 6, kExitPos = 7, kStartPos = 2;
// The title's logo, which no other screen shows; stars twinkle between its letters.
const QRect kTitleLogo(40, 185, 160, 30);
constexpr double kLogoShare = 0.9;
// The elements of the sounds this test listens for.
constexpr int kStartTune = 0, kGameOverTune = 1;

// How long a wait for the game's own pace may take on a loaded machine; an idle game ends in
// about 90 s.
constexpr int kSoundLimitMs = 15000, kGameOverLimitMs = 240000;
// A key reaches the game in its next frame and the sound the sink after the server's latency.
constexpr int kHeardAfterKeyMs = 800;
// A whole sound is heard for its file's length, less its quiet fade and final silence.
constexpr int kLengthShortMs = 400, kLengthLongMs = 200;
// Fire presses, each once the sink has been quiet for a while; the second part of the opening
// pause after the start tune, before the ship can fire.
constexpr int kShots = 6, kQuietMs = 400, kOpeningRestMs = 3000;
// The sound key silences the game in the frame that reads it: as soon after the key as a shot is
// heard after its key, with two frames and some slack for a loaded machine.
constexpr int kSilencedSlackMs = 250;
constexpr int kFrameMs = 62;
// Window process bounds over the session: threads after the first sound + 2, and the resident
// memory after the first game's start + 2 MB.
constexpr long kThreadMargin = 2, kMemoryMarginKb = 2048;

// The real window with sound on, its sink recorded; the terminal stays quiet unless asked.
class SoundWindowFixture : public RealWindowFixture {
protected:
    void SetUp() override
    {
        if (!VirtualDisplay::toolsInstalled())
            GTEST_SKIP() << "Xvfb, xdotool, xwd or xlogo is not installed";
        if (!PrivateSoundServer::toolsInstalled())
            GTEST_SKIP() << "pulseaudio, pactl or parec is not installed";
        if (!server.start())
            GTEST_SKIP() << "the sound server did not start: " << server.errors().toStdString();
        ASSERT_TRUE(noPrograms.isValid() && files.isValid());
        ASSERT_TRUE(recording.start(server, files.filePath("sink.raw")));
        prepareHome();
        game.setStandardErrorFile(files.filePath("game.err"));
        RealWindowFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        pid = QString::number(game.processId());
        xdotool({"windowfocus", "--sync", window});
        drive.setWhileWaiting([this] { watch(); });
    }
    virtual void prepareHome() {}

    // No logging rules, and no program to start: the store hand-over finds no browser.
    QProcessEnvironment gameEnvironment() const override
    {
        QProcessEnvironment env = judgedProcessEnvironment(RealWindowFixture::gameEnvironment());
        env.remove("QT_LOGGING_RULES");
        env.insert("PULSE_SERVER", server.address());
        env.insert("PATH", noPrograms.path());
        return env;
    }

    WindowAction key(const QString& name, const char* xKey, int qtKey) const { return drive.key(name, xKey, qtKey); }
    WindowAction down(const QString& name) const { return key(name, "Down", Qt::Key_Down); }
    WindowAction enter(const QString& name) const { return key(name, "Return", Qt::Key_Return); }
    // A menu shown with the item at pos selected, which the window shows at the logical point.
    static Effect selected(int menu, int pos, const QPoint& item)
    {
        return {[menu, pos](const TraceRow& t) { return t.phase == PHASE_MENU && t.menu == menu && t.pos == pos; },
                [item](const QImage& s) { return selectedAt(s, kHandsetPicture, item.x(), item.y()); }};
    }
    // Down, one key at a time, each once the one before it moved the selection, until pos is
    // selected; its item shows at the logical point.
    ::testing::AssertionResult downTo(int menu, int pos, const QPoint& item, const QString& name)
    {
        for (int at = drive.trace().pos; at < pos; ++at) {
            const Effect next = at + 1 == pos ? selected(menu, pos, item) : traceShows([menu, at](const TraceRow& t) {
                return t.menu == menu && t.pos == at + 1;
            });
            if (::testing::AssertionResult r = drive.step(down(QString("%1-%2").arg(name).arg(at + 1)), next); !r)
                return r;
        }
        return drive.waitFor(name, selected(menu, pos, item));
    }
    // The notice's BACK overlaps the question's first answer, so the notice is only there once that
    // answer's place is no longer selected.
    static Effect notice()
    {
        return {[](const TraceRow& t) { return t.menu == MENU_BROWSER_FAILED; },
                [](const QImage& s) {
                    return selectedAt(s, kHandsetPicture, kNoticeBack.x(), kNoticeBack.y())
                           && !selectedAt(s, kHandsetPicture, kFirstAnswer.x(), kFirstAnswer.y());
                }};
    }
    // The title takes any key once its logo is over: space until the main menu shows.
    ::testing::AssertionResult toMainMenu(const QString& name)
    {
        return drive.step(key(name, "space", Qt::Key_Space), selected(MENU_MAIN, kNewGamePos, kNewGame));
    }

    // Sound on, then past the logo and the title to the main menu.
    void toMainMenuWithSound()
    {
        ASSERT_TRUE(drive.waitFor("sound-1-question", selected(MENU_SOUND_QUESTION, kFirstAnswerPos, kFirstAnswer)))
            << "the sound question never showed";
        ASSERT_TRUE(drive.walk({
            {down("sound-2-yes"), selected(MENU_SOUND_QUESTION, kSecondAnswerPos, kSecondAnswer)},
            {enter("sound-3-answered"), traceShows([](const TraceRow& t) { return t.menu != MENU_SOUND_QUESTION; })},
        }));
        ASSERT_TRUE(toMainMenu("sound-4-main-menu")) << "the main menu never showed";
    }
    // NEW GAME, then START; the recording's length when START was pressed.
    int64_t startGame()
    {
        EXPECT_TRUE(drive.step(enter("sound-5-new-game"), selected(MENU_NEW_GAME, kStartPos, kStart)));
        const int64_t at = recording.collect();
        EXPECT_TRUE(drive.step(enter("sound-6-game"), phaseShown(PHASE_GAME)));
        return at;
    }

    // Lets the game play for ms, watching its threads and memory.
    void play(int ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            watch();
            QThread::msleep(50);
        }
    }
    void watch()
    {
        recording.collect();
        mostThreads = std::max(mostThreads, processStatus(pid, "Threads"));
    }
    // The first sound from `from` on, once it has ended; not found after limitMs.
    SoundStretch nextSound(int64_t from, int limitMs = kSoundLimitMs)
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            watch();
            const SoundStretch s = recording.firstEndedStretch(from);
            if (s.found() || clock.elapsed() > limitMs)
                return s;
            QThread::msleep(50);
        }
    }
    // Waits until nothing has been heard for kQuietMs.
    bool waitForQuiet()
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kSoundLimitMs) {
            watch();
            const int64_t now = recording.samples();
            if (recording.stretches(now - SinkRecording::samplesIn(kQuietMs), now).empty())
                return true;
            QThread::msleep(50);
        }
        return false;
    }
    static int msBetween(int64_t from, int64_t to) { return int((to - from) * 1000 / kSinkRate); }
    // The length of a cached sound's file, which the game wrote into its home.
    int64_t soundLength(int element) const
    {
        return waveDurationMs(QString("%1/.cache/Orbek/Vyrnox/sound_temp_%2.wav").arg(home.path()).arg(element));
    }
    void expectHeardWhole(const SoundStretch& s, int element, const char* what)
    {
        const int64_t length = soundLength(element);
        ASSERT_GT(length, 0) << what;
        EXPECT_GE(s.ms(), length - kLengthShortMs) << what << " cut short";
        EXPECT_LE(s.ms(), length + kLengthLongMs) << what << " heard too long";
    }

    // Waits for the title after a game over; the recording's length when it showed, -1 if it
    // never did. The last screenshot is kept under build/ as keepAs.png.
    int64_t waitForTitle(const QString& keepAs)
    {
        static const QImage title = titleReference();
        if (title.isNull())
            return -1;
        QElapsedTimer clock;
        clock.start();
        int64_t at = -1;
        QImage last;
        while (at < 0 && clock.elapsed() < kGameOverLimitMs) {
            watch();
            const int64_t now = recording.samples();
            last = shot();
            if (shareShown(last, title, kTitleLogo) >= kLogoShare)
                at = now;
            else
                QThread::msleep(200);
        }
        QDir().mkpath(VYRNOX_SHOT_DIR);
        last.save(QString(VYRNOX_SHOT_DIR "/%1.png").arg(keepAs));
        return at;
    }
    // The share of the region's logical pixels that the window shows as the reference has them.
    static double shareShown(const QImage& window, const QImage& reference, const QRect& region)
    {
        int same = 0;
        for (int y = region.top(); y <= region.bottom(); ++y)
            for (int x = region.left(); x <= region.right(); ++x) {
                const QPoint at = windowPoint(kHandsetPicture, x, y);
                same += window.rect().contains(at) && window.pixel(at) == reference.pixel(2 * x, 2 * y);
            }
        return double(same) / (region.width() * region.height());
    }
    static QImage titleReference()
    {
        // The runner answers the sound question with Return and shows the title from frame 86 on.
        QTemporaryDir dir;
        QFile script(dir.filePath("answer.txt"));
        if (!script.open(QIODevice::WriteOnly))
            return QImage();
        script.write(QString("20 key %1\n21 keyup %1\n").arg(int(Qt::Key_Return)).toUtf8());
        script.close();
        runSim({"--input", script.fileName(), "--frames", "88", "--shot", "88=" + dir.filePath("title.png")});
        return QImage(dir.filePath("title.png"));
    }

    // What the game wrote to its standard error so far.
    QString readErrors() const
    {
        QFile errors(files.filePath("game.err"));
        return errors.open(QIODevice::ReadOnly) ? QString::fromUtf8(errors.readAll()) : QString();
    }

    PrivateSoundServer server;
    SinkRecording recording;
    QTemporaryDir noPrograms, files;
    QString pid;
    long mostThreads = 0;
};

class ListeningTest : public SoundWindowFixture {};

TEST_F(ListeningTest, WhatTheGameSoundsIsHeardAndTheSoundKeySilencesIt)
{
    ASSERT_NO_FATAL_FAILURE(toMainMenuWithSound());
    const int64_t started = startGame();

    const SoundStretch tune = nextSound(started);
    ASSERT_TRUE(tune.found()) << "no start tune after START";
    EXPECT_LE(msBetween(started, tune.from), kHeardAfterKeyMs + 7 * kFrameMs) << "START blinks for seven frames";
    expectHeardWhole(tune, kStartTune, "the start tune");
    const long firstSoundThreads = processStatus(pid, "Threads");
    const long startKb = processStatus(pid, "VmRSS");
    mostThreads = firstSoundThreads;

    // The ship is under control once the opening pause is over; every press fires one shot. Each
    // press waits for the sink to fall quiet (a kill's sound may follow a shot), so that what
    // starts after it is its own.
    play(kOpeningRestMs);
    std::vector<int> shotDelays;
    for (int k = 0; k < kShots; ++k) {
        ASSERT_TRUE(waitForQuiet()) << "before fire press " << k;
        const int64_t pressed = recording.collect();
        ASSERT_TRUE(drive.hand(key(QString("fire-%1").arg(k), "space", Qt::Key_Space)));
        const SoundStretch shot = nextSound(pressed, kSoundLimitMs);
        ASSERT_TRUE(shot.found()) << "fire press " << k << " gave no sound";
        shotDelays.push_back(msBetween(pressed, shot.from));
        EXPECT_LE(shotDelays.back(), kHeardAfterKeyMs) << "fire press " << k;
    }
    std::sort(shotDelays.begin(), shotDelays.end());
    const int shotDelay = shotDelays[shotDelays.size() / 2];

    // Nobody plays on: the ships are lost and the title comes back with the game-over tune.
    const int64_t title = waitForTitle("sound-5-title");
    ASSERT_GE(title, 0) << "the game never ended";
    const SoundStretch over = nextSound(title - SinkRecording::samplesIn(kHeardAfterKeyMs));
    ASSERT_TRUE(over.found()) << "no game-over tune";
    EXPECT_LE(std::abs(msBetween(title, over.from)), kHeardAfterKeyMs) << "the tune starts with the title";
    expectHeardWhole(over, kGameOverTune, "the game-over tune");

    // A second game: the sound key in the middle of the start tune silences it for good.
    ASSERT_TRUE(toMainMenu("sound-7-main-menu-again"));
    const int64_t again = startGame();
    QElapsedTimer clock;
    clock.start();
    while (recording.stretches(again, recording.collect()).empty() && clock.elapsed() < kSoundLimitMs)
        play(20);
    play(1500);
    const int64_t muted = recording.collect();
    ASSERT_TRUE(drive.hand(key("sound-off", "m", Qt::Key_M)));
    play(2500);
    const std::vector<SoundStretch> heard = recording.stretches(again, recording.collect());
    ASSERT_FALSE(heard.empty()) << "no start tune in the second game";
    const int silencedAfter = msBetween(muted, heard.front().to);
    std::printf("shot heard %d ms after its key (median), sound gone %d ms after the sound key\n", shotDelay,
                silencedAfter);
    EXPECT_EQ(heard.size(), 1u) << "nothing more is heard once the sound is off";
    EXPECT_LE(silencedAfter, shotDelay + 2 * kFrameMs + kSilencedSlackMs);

    const long endKb = processStatus(pid, "VmRSS"), peakKb = processStatus(pid, "VmHWM");
    std::printf("window: threads %ld after the first sound, at most %ld; VmRSS %ld kB then, %ld kB at the end, "
                "peak %ld kB\n", firstSoundThreads, mostThreads, startKb, endKb, peakKb);
    EXPECT_LE(mostThreads, firstSoundThreads + kThreadMargin);
    EXPECT_LE(endKb, startKb + kMemoryMarginKb);
}

// A damaged settings file, a game with sound and the store's hand-over without a browser: each
// makes the store, Qt or the media framework say something, and none of it reaches the terminal.
class QuietTerminalTest : public SoundWindowFixture {
protected:
    void prepareHome() override
    {
        QDir().mkpath(home.path() + "/.config/Orbek");
        QFile settings(home.path() + "/.config/Orbek/Vyrnox.conf");
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        // A stored value of a type no Qt version knows: the store reads what it can.
        settings.write("[save]\n1\\data=@Variant(\\0\\0\\x3\\xe8\\0)\n1\\datalength=2\nsize=1\n");
    }
};

TEST_F(QuietTerminalTest, AGameWithSoundAndTheStoreQuestionPrintNothing)
{
    ASSERT_NO_FATAL_FAILURE(toMainMenuWithSound());
    startGame();
    play(kSoundLimitMs);
    for (int k = 0; k < kShots; ++k) {
        ASSERT_TRUE(drive.hand(key(QString("quiet-fire-%1").arg(k), "space", Qt::Key_Space)));
        play(kQuietMs);
    }
    ASSERT_GE(waitForTitle("quiet-1-title"), 0) << "the game never ended";
    ASSERT_TRUE(toMainMenu("quiet-2-main-menu"));
    ASSERT_TRUE(downTo(MENU_MAIN, kStorePos, kStore, "quiet-3-store-item"));
    ASSERT_TRUE(drive.step(enter("quiet-4-store-question"), selected(MENU_STORE_CONFIRM, kFirstAnswerPos, kFirstAnswer)));
    // No browser: the game says so and stays. Back to the question, NO, then EXIT and YES.
    ASSERT_TRUE(drive.step(enter("quiet-5-no-browser"), notice())) << "no notice that the browser did not open";
    ASSERT_TRUE(drive.step(enter("quiet-6-store-question-again"), selected(MENU_STORE_CONFIRM, kFirstAnswerPos, kFirstAnswer)));
    ASSERT_TRUE(drive.step(down("quiet-7-store-no"), selected(MENU_STORE_CONFIRM, kSecondAnswerPos, kSecondAnswer)));
    ASSERT_TRUE(drive.step(enter("quiet-8-main-menu-again"), selected(MENU_MAIN, kStorePos, kStore)));
    ASSERT_TRUE(downTo(MENU_MAIN, kExitPos, kExit, "quiet-9-exit-item"));
    ASSERT_TRUE(drive.step(enter("quiet-10-quit-question"), selected(MENU_QUIT_CONFIRM, kFirstAnswerPos, kFirstAnswer)));
    ASSERT_TRUE(drive.step(down("quiet-11-quit-yes"), selected(MENU_QUIT_CONFIRM, kSecondAnswerPos, kSecondAnswer)));
    ASSERT_TRUE(drive.hand(enter("quiet-12-quit")));
    ASSERT_TRUE(game.waitForFinished(kTimeoutMs)) << "the game did not quit";
    EXPECT_EQ(game.exitCode(), 0);
    EXPECT_EQ(readErrors().toStdString(), "");
}

} // namespace

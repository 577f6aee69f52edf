// The headless runner: the real window and game object on the offscreen platform, driven frame by frame.
#include "Digest.h"
#include "GameRun.h"
#include "InputScript.h"
#include "TouchBot.h"
#include "graphics/Image.h"
#include "shell/Clock.h"
#include "shell/GameLoop.h"
#include "shell/Log.h"
#include "shell/Widget.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

// Turns the command line into an Options record, prepares an isolated environment and then repeats
// one fixed cycle per frame. Within a frame the due script events come first, then the settings
// held by options, the pauses and the bot's touches, then one update, and after it the outputs:
// trace, digest, touch areas, shots and dumps. Script, pause and bot events all go through play,
// which records them and hands them to deliver. Environment, application, fixed clock and widget
// are set up in that order, and the code after startApp works on the shared g_pGameLoop. Failures
// end the process through fail.
struct Options {
    int width = 480, height = 800;
    int frames = 1;
    std::string inputPath, tracePath, areasPath, home, settingsDump, writeInputPath, digestPath;
    int digestRun = DigestWriter::kDefaultRunFrames;
    bool startGame = false;
    GameStart start;
    std::multimap<int, std::string> dumps;
    std::multimap<int, std::string> shots;
    int touchMode = -1; // -1: as the settings have it
    int language = -1;  // -1: the game's own choice
    std::vector<int> pauses; // frames before which the window loses and regains the focus
    bool bot = false;
    bool flush = false;
    uint32_t botSeed = 0;
};

[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "vyrnox-sim: %s\n", message.c_str());
    std::exit(2);
}

// A bus address nothing listens on.
const char* kNoBus = "unix:path=/nonexistent/vyrnox-no-bus";

const char* kUsage =
    "usage: vyrnox-sim [--size WxH] [--frames N] [--input FILE] [--shot FRAME=PATH]... "
    "[--trace PATH] [--areas PATH] [--pause FRAME]... [--home DIR] [--touch-mode 0|1|2] [--sound 0|1] [--language ID] "
    "[--bot SEED [--difficulty D] [--players P]] "
    "[--start-game [--difficulty D] [--players P] [--stage S]] [--flush] [--dump FRAME=PATH]... [--dump-settings PATH] "
    "[--write-input PATH] [--digest PATH [--digest-run N]]";

// Zero passes, so callers that need at least 1 check that themselves. The empty text is tested
// apart because strtol would read it as 0 with nothing left over, and the end test refuses "12x".
// The upper limit keeps the value within an int and also catches the saturated result strtol gives
// for a number too large for a long.
int parsePositive(const std::string& text, const std::string& what)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 0 || value > 100000000)
        fail("bad " + what + " '" + text + "'");
    return static_cast<int>(value);
}

Options parseOptions(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Captures the loop's i by reference and advances it, so the word taken as a value is not
        // read again as an option.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                fail(arg + " needs a value; " + kUsage);
            return argv[++i];
        };
        if (arg == "--size") {
            const std::string v = value();
            // "480x800" splits at index 3 into "480" and "800". With a second x, as in "4x5x6",
            // the height is "5x6" and parsePositive refuses it.
            const size_t x = v.find('x');
            if (x == std::string::npos)
                fail("bad size '" + v + "', expected WxH");
            o.width = parsePositive(v.substr(0, x), "width");
            o.height = parsePositive(v.substr(x + 1), "height");
            if (o.width < 2 || o.height < 2)
                fail("bad size '" + v + "', each side needs at least 2 pixels");
        } else if (arg == "--frames") {
            o.frames = parsePositive(value(), "frame count");
        } else if (arg == "--input") {
            o.inputPath = value();
        } else if (arg == "--shot") {
            const std::string v = value();
            // Only the first equals sign splits, so a path may hold more of them: "12=a=b.png" is
            // frame 12 and path "a=b.png". An empty path is refused here, an empty frame by
            // parsePositive.
            const size_t eq = v.find('=');
            if (eq == std::string::npos || eq + 1 == v.size())
                fail("bad shot '" + v + "', expected FRAME=PATH");
            o.shots.emplace(parsePositive(v.substr(0, eq), "shot frame"), v.substr(eq + 1));
        } else if (arg == "--dump") {
            const std::string v = value();
            const size_t eq = v.find('=');
            if (eq == std::string::npos || eq + 1 == v.size())
                fail("bad dump '" + v + "', expected FRAME=PATH");
            o.dumps.emplace(parsePositive(v.substr(0, eq), "dump frame"), v.substr(eq + 1));
        } else if (arg == "--dump-settings") {
            o.settingsDump = value();
        } else if (arg == "--write-input") {
            o.writeInputPath = value();
        } else if (arg == "--digest") {
            o.digestPath = value();
        } else if (arg == "--digest-run") {
            o.digestRun = parsePositive(value(), "digest run");
            if (o.digestRun < 1)
                fail("bad digest run, expected 1 or more frames");
        } else if (arg == "--start-game") {
            o.startGame = true;
        } else if (arg == "--flush") {
            o.flush = true;
        } else if (arg == "--difficulty") {
            // Serves two ways of starting: startGameNow receives it with --start-game, and
            // TouchBot steps the new-game menu to it with --bot.
            o.start.difficulty = parsePositive(value(), "difficulty");
            if (o.start.difficulty > 3)
                fail("bad difficulty, expected 0 (easy) to 3 (challenging stages only)");
        } else if (arg == "--players") {
            o.start.players = parsePositive(value(), "player count");
            if (o.start.players < 1 || o.start.players > 2)
                fail("bad player count, expected 1 or 2");
        } else if (arg == "--stage") {
            // The check after the loop compares values, not whether the option was given, so
            // --stage 1 passes without --start-game.
            o.start.stage = parsePositive(value(), "stage");
            if (o.start.stage < 1)
                fail("bad stage, expected 1 or more");
        } else if (arg == "--trace") {
            o.tracePath = value();
        } else if (arg == "--areas") {
            o.areasPath = value();
        } else if (arg == "--pause") {
            o.pauses.push_back(parsePositive(value(), "pause frame"));
        } else if (arg == "--home") {
            o.home = value();
        } else if (arg == "--touch-mode") {
            o.touchMode = parsePositive(value(), "touch mode");
            if (o.touchMode > 2)
                fail("bad touch mode " + std::to_string(o.touchMode) + ", expected 0 (follow), 1 (swipe) or 2 (slider)");
        } else if (arg == "--language") {
            o.language = parsePositive(value(), "language");
            if (o.language > 4)
                fail("bad language " + std::to_string(o.language) +
                     ", expected 0 (English), 1 (French), 2 (Italian), 3 (German) or 4 (Spanish)");
        } else if (arg == "--sound") {
            o.start.sound = parsePositive(value(), "sound option");
            if (o.start.sound > 1)
                fail("bad sound option " + std::to_string(o.start.sound) + ", expected 0 (off) or 1 (on)");
        } else if (arg == "--bot") {
            o.bot = true;
            o.botSeed = static_cast<uint32_t>(parsePositive(value(), "bot seed"));
        } else if (arg == "--help" || arg == "-h") {
            std::printf("%s\n", kUsage);
            std::exit(0);
        } else {
            fail("unknown option '" + arg + "'; " + kUsage);
        }
    }
    // Without --start-game the bot chooses the difficulty and players in the new-game menu.
    if (!o.startGame && (o.start.stage != 1 || (!o.bot && (o.start.difficulty != 0 || o.start.players != 1))))
        fail("--stage, and without --bot --difficulty and --players, need --start-game");
    return o;
}

// sendEvent runs the widget's handler before it returns, so the events can live on the stack and
// their effects are in place before the next event or the frame's update.
void deliver(Widget& widget, const ScriptEvent& ev)
{
    const QPoint pos(ev.x, ev.y);
    switch (ev.kind) {
    case ScriptEvent::Press: {
        // Qt wants the button that caused the event, then the buttons held after it. A press
        // therefore names the left button twice, a move has no cause but the button held, and a
        // release leaves none held.
        QMouseEvent e(QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&widget, &e);
        break;
    }
    case ScriptEvent::Move: {
        QMouseEvent e(QEvent::MouseMove, pos, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&widget, &e);
        break;
    }
    case ScriptEvent::Release: {
        QMouseEvent e(QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&widget, &e);
        break;
    }
    case ScriptEvent::Key:
    case ScriptEvent::KeyUp: {
        QKeyEvent e(ev.kind == ScriptEvent::Key ? QEvent::KeyPress : QEvent::KeyRelease, ev.code, Qt::NoModifier);
        QCoreApplication::sendEvent(&widget, &e);
        break;
    }
    case ScriptEvent::Pad:
    case ScriptEvent::PadUp:
        // Controller buttons and wheel lines call the widget directly, with no Qt event in
        // between.
        widget.padButton(ev.code, ev.kind == ScriptEvent::Pad);
        break;
    case ScriptEvent::Wheel:
        widget.scrollLines(ev.code);
        break;
    // A recorded frame runs at its recorded time; the frames after it go on 62 ms apart from there.
    case ScriptEvent::Clock:
        appClockUseFixed(ev.ms);
        break;
    // The recorded window lost or regained the focus (or the display): the game paused or showed
    // its pause screen as it does in the window.
    case ScriptEvent::Hide:
        g_pGameLoop->hideNotify();
        break;
    case ScriptEvent::Show:
        g_pGameLoop->showNotify();
        break;
    }
}

// What the window's paint event paints: flushToScreen onto a picture of the window's size.
void paintWindowPicture(QImage& picture)
{
    QPainter painter(&picture);
    // Source mode replaces the pixels instead of blending them with what the picture held.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::Antialiasing, false);
    g_pGameLoop->flushToScreen(painter);
    painter.end();
}

// Starts from black for each shot, so a pixel the paint leaves out is black here, whereas the
// picture kept for --flush still shows it from an earlier frame.
QImage windowPicture(const Widget& widget)
{
    QImage picture(widget.width(), widget.height(), QImage::Format_RGB32);
    picture.fill(Qt::black);
    paintWindowPicture(picture);
    return picture;
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = parseOptions(argc, argv);
    // Qt picks its platform plugin when QApplication is built, so this has to be set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");

    // A run never touches the real user's settings: its home is a fresh folder unless one is named.
    std::unique_ptr<QTemporaryDir> tempHome;
    QString home = QString::fromStdString(options.home);
    if (home.isEmpty()) {
        // The pointer lives at main's scope because QTemporaryDir deletes its folder when
        // destroyed, and the run needs the folder to the end.
        tempHome.reset(new QTemporaryDir());
        home = tempHome->path();
    } else if (!QDir().mkpath(home)) {
        fail("cannot create home folder '" + options.home + "'");
    }
    qputenv("HOME", home.toLocal8Bit());
    // Set besides HOME because a value inherited from the user's environment would take precedence
    // over the folders derived from HOME.
    qputenv("XDG_CONFIG_HOME", (home + "/.config").toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home + "/.cache").toLocal8Bit());
    // Nor any bus: no display or screen saver of the desktop reaches a scripted run.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", kNoBus);
    qputenv("DBUS_SESSION_BUS_ADDRESS", kNoBus);

    // The script is read before the output files are opened with Truncate, so a script that does
    // not parse leaves earlier traces and recordings as they were.
    std::vector<ScriptEvent> events;
    QString inputError;
    if (!options.inputPath.empty() && !readInputScript(QString::fromStdString(options.inputPath), events, inputError))
        fail(inputError.toStdString());

    // The file is declared before its stream. Locals are destroyed in reverse, so the stream still
    // writes out its buffered lines into an open file; the areas and written-input pairs depend on
    // the same order.
    QFile trace;
    QTextStream traceOut;
    if (!options.tracePath.empty()) {
        trace.setFileName(QString::fromStdString(options.tracePath));
        if (!trace.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            fail("cannot write trace '" + options.tracePath + "'");
        traceOut.setDevice(&trace);
        traceOut << gameTraceHeader() << '\n';
    }

    QFile areas;
    QTextStream areasOut;
    if (!options.areasPath.empty()) {
        areas.setFileName(QString::fromStdString(options.areasPath));
        if (!areas.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            fail("cannot write touch areas '" + options.areasPath + "'");
        areasOut.setDevice(&areas);
        areasOut << "frame\tx\ty\tw\th\tkey\toption\n";
    }
    routeMessagesToVyrnox();
    QApplication app(argc, argv);
    Widget::useOwnFontsOnly();
    // No real timer ever ticks: the runner moves a fixed clock by one frame interval per frame.
    appClockUseFixed(1000);
    // Qt requires the application object before any widget. The clock is fixed by now too, so a
    // time read during construction is the same in each run.
    Widget widget;
    widget.setHandsetSize(QSize(options.width, options.height));
    widget.resize(options.width, options.height);
    widget.startApp();
    // Loading, which runs after this, selects the text language.
    if (options.language >= 0)
        g_pGameLoop->iTxtStartLanguage_ = options.language;
    // This has to follow startApp, since it works on g_pGameLoop, and it comes before the first
    // update, so frame 1 already belongs to the started game.
    if (options.startGame) {
        QString error;
        if (!startGameNow(*g_pGameLoop, options.start, error))
            fail(error.toStdString());
        // The game runs from the first frame, so the touch mode is set here.
        if (options.touchMode >= 0)
            g_pGameLoop->touchMode = options.touchMode;
    }

    // With --write-input every event delivered, from the script, the bot or a --pause, is written
    // again as a script line, so that a run of the bot replays as a script.
    QFile writtenInput;
    // Without --write-input the stream has no device, and that is what play tests to decide
    // whether to write.
    QTextStream writtenInputOut;
    if (!options.writeInputPath.empty()) {
        writtenInput.setFileName(QString::fromStdString(options.writeInputPath));
        if (!writtenInput.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            fail("cannot write input script '" + options.writeInputPath + "'");
        writtenInputOut.setDevice(&writtenInput);
    }
    // The line is written before the event is delivered, with the event's own frame number. An
    // event sent straight to deliver would be absent from the recording, and a replay would drift
    // from the run.
    auto play = [&](const ScriptEvent& ev) {
        if (writtenInputOut.device())
            writtenInputOut << scriptEventLine(ev) << '\n';
        deliver(widget, ev);
    };
    DigestWriter digest;
    if (!options.digestPath.empty() && !digest.open(QString::fromStdString(options.digestPath), options.digestRun))
        fail("cannot write digest '" + options.digestPath + "'");

    // Index of the first event not yet delivered. It only moves forward, which works because
    // readInputScript sorted the events by frame.
    size_t next = 0;
    // Built on each run but asked for events only with --bot. It keeps the finger's state between
    // frames, so it must outlive the loop.
    TouchBot bot(options.botSeed, options.start.difficulty, options.start.players);
    // With --flush every frame is painted onto the window as its paint event would, into one picture
    // kept like the window's backing store.
    QImage flushed;
    if (options.flush) {
        // It must have the window's size, and it is created once: each frame paints over the one
        // before.
        flushed = QImage(widget.width(), widget.height(), QImage::Format_RGB32);
        flushed.fill(Qt::black);
    }
    // Once set it stays set, so a touch mode or sound option changed after the first game frame is
    // not overwritten, even when the game goes back to its menus.
    bool gameEntered = false;
    // Frames count from 1, so --frames 0 runs none and goes straight to the closing steps.
    for (int frame = 1; frame <= options.frames; ++frame) {
        // Less-or-equal lets an event for frame 0 go out before frame 1. With events at frames 0,
        // 1 and 3, the first pass plays two, the second none and the third the last. Events beyond
        // the final frame are not played.
        for (; next < events.size() && events[next].frame <= frame; ++next)
            play(events[next]);
        // The touch mode holds until the first game frame, over any stored setting loaded meanwhile.
        gameEntered = gameEntered || g_pGameLoop->getCurrentPhase() == PHASE_GAME;
        // Repeated on each frame up to the first in the game phase, because a setting loaded in
        // between would otherwise replace the requested mode.
        if (options.touchMode >= 0 && !gameEntered)
            g_pGameLoop->touchMode = options.touchMode;
        // The sound option likewise, changed only when a loaded setting differs from it.
        if (options.start.sound >= 0 && !gameEntered && g_pGameLoop->soundOption != options.start.sound)
            g_pGameLoop->changeSoundOption(options.start.sound);
        // The window hidden and shown again between two frames, as its stopped and restarted timer
        // tells the game.
        if (std::count(options.pauses.begin(), options.pauses.end(), frame)) {
            // A game already paused is not hidden a second time; it only gets the Show below.
            // Naming the same frame in two --pause options still gives one hide and show.
            if (!(g_pGameLoop->iAppFlags_ & GameLoop::APP_FLAG_PAUSED))
                play(ScriptEvent{frame, ScriptEvent::Hide});
            // The flag is read again because the Hide just played may have set it. If the game is
            // not paused after that, no Show is sent or recorded.
            if (g_pGameLoop->iAppFlags_ & GameLoop::APP_FLAG_PAUSED)
                play(ScriptEvent{frame, ScriptEvent::Show});
        }
        if (options.bot)
            for (ScriptEvent ev : bot.eventsBeforeFrame(*g_pGameLoop)) {
                // TouchBot leaves the frame at its default 0. Unstamped, the recorded lines would
                // all say frame 0 and a replay would play the whole run's touches before frame 1.
                ev.frame = frame;
                play(ev);
            }
        // Input must be in before this call and the outputs come after it, so a trace line, digest
        // entry or shot for frame N shows the game with frame N's events already applied.
        widget.updateApp();
        if (options.flush)
            paintWindowPicture(flushed);
        if (traceOut.device())
            traceOut << gameTraceLine(frame, *g_pGameLoop) << '\n';
        if (digest.isOpen())
            digest.frameRan(frame, *g_pGameLoop);
        if (areasOut.device())
            areasOut << touchAreaLines(*g_pGameLoop, frame);
        // Several shots may name one frame, and a frame without any gives an empty range. Equal
        // keys keep the order of the command line.
        auto range = options.shots.equal_range(frame);
        for (auto it = range.first; it != range.second; ++it)
            if (!windowPicture(widget).save(QString::fromStdString(it->second), "PNG"))
                fail("cannot write shot '" + it->second + "'");
        auto dumps = options.dumps.equal_range(frame);
        for (auto it = dumps.first; it != dumps.second; ++it)
            if (!dumpGame(*g_pGameLoop, QString::fromStdString(it->second)))
                fail("cannot write dump '" + it->second + "'");
        // Advanced last, so the outputs above still see the frame's own time. Frame 1 runs at 1000
        // and frame 2 at 1000 plus the interval, unless a Clock event sets another reading, from
        // which later frames then go on.
        appClockAdvance(Widget::kFrameIntervalMs);
    }
    // Closes the digest after the last frame; a run without --digest never opened it and skips
    // this.
    if (digest.isOpen() && !digest.finish(*g_pGameLoop))
        fail("cannot write digest '" + options.digestPath + "'");
    // The stream buffers its text, so a write error such as a full disk may show only once it is
    // flushed, and the check below has to come after. Without a device the flush does nothing.
    writtenInputOut.flush();
    if (writtenInput.isOpen() && writtenInput.error() != QFile::NoError)
        fail("cannot write input script '" + options.writeInputPath + "'");
    // Written once from the state after the last frame, so it includes the settings changed by the
    // script or the bot during the run.
    if (!options.settingsDump.empty() && !dumpSettings(*g_pGameLoop, QString::fromStdString(options.settingsDump)))
        fail("cannot write settings dump '" + options.settingsDump + "'");
    return 0;
}

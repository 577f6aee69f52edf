// Program entry: the options, read before Qt starts, the application object, the window, its controllers and the Qt event loop.
#include "input/SdlGamepads.h"
#include "shell/BusConnection.h"
#include "resources/InputStream.h"
#include "shell/GameLoop.h"
#include "shell/InputRecorder.h"
#include "shell/Log.h"
#include "shell/Platform.h"
#include "shell/Widget.h"
#include "sim/GameRun.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
// The game draws in software only. X's OpenGL integration would load the platform's GL driver
// (a software one on most desktops, with its compiler back end) at start-up and hold tens of
// megabytes for nothing; it stays off unless the user chose an integration.
void keepOpenGlOff()
{
    static const char kXcbGlIntegration[] = "QT_XCB_GL_INTEGRATION";
    if (!qEnvironmentVariableIsSet(kXcbGlIntegration))
        qputenv(kXcbGlIntegration, "none");
}

// The runner's trace, written by the window frame by frame (each line flushed), so that a replay
// of the recording can be checked against the game that was played.
class TraceWriter {
public:
    bool open(const QString& path)
    {
        file.setFileName(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            return false;
        writeLine(gameTraceHeader());
        return true;
    }
    void frameRan(int frame, const GameLoop& game)
    {
        writeLine(gameTraceLine(frame, game));
    }

private:
    void writeLine(const QString& line)
    {
        file.write((line + '\n').toUtf8());
        file.flush();
    }
    QFile file;
};

struct WindowOptions {
    QString record, recordTrace, platform, display;
    bool help = false, version = false;
    // The arguments Qt's application object gets: the program's name, then Qt's own options given.
    std::vector<char*> qtArgs;
};

struct ValueOption {
    const char* name;
    QString WindowOptions::*value;
    const char* needs;
    bool forQt; // handed on to Qt's application object as well
};
const ValueOption kValueOptions[] = {
    {"--record", &WindowOptions::record, "a file name", false},
    {"--record-trace", &WindowOptions::recordTrace, "a file name", false},
    {"-platform", &WindowOptions::platform, "a platform name", true},
    {"-display", &WindowOptions::display, "a display name", true},
};

const char kUsage[] =
    "usage: vyrnox [--record FILE [--record-trace PATH]] [-platform NAME] [-display DISPLAY] [--version] [--help]\n"
    "  --record FILE        write the game's input and each frame's clock to FILE, for vyrnox-sim --input\n"
    "  --record-trace PATH  with --record, also write the runner's trace of the game to PATH\n"
    "  -platform NAME       Qt's platform plugin, as QT_QPA_PLATFORM does (offscreen needs no display)\n"
    "  -display DISPLAY     the X display to open, as DISPLAY does\n"
    "  --version            print the game's name and version\n"
    "  -h, --help           print this help\n";

// Read before Qt starts, so that a wrong option is told as such with or without a display; false
// with a reason.
bool parseWindowOptions(int argc, char* argv[], WindowOptions& options, QString& error)
{
    options.qtArgs = {argv[0]};
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            continue;
        }
        if (arg == "--version") {
            options.version = true;
            continue;
        }
        const ValueOption* option = nullptr;
        for (const ValueOption& o : kValueOptions)
            if (arg == o.name)
                option = &o;
        if (!option) {
            error = "unknown option '" + arg + "'";
            return false;
        }
        if (i + 1 >= argc || !*argv[i + 1]) {
            error = arg + " needs " + option->needs;
            return false;
        }
        if (option->forQt)
            options.qtArgs.insert(options.qtArgs.end(), {argv[i], argv[i + 1]});
        options.*option->value = QString::fromLocal8Bit(argv[++i]);
    }
    if (!options.recordTrace.isEmpty() && options.record.isEmpty()) {
        error = "--record-trace needs --record";
        return false;
    }
    return true;
}

// Qt aborts without a display, with advice to reinstall; the player is told what is missing instead.
bool displayToOpen(const WindowOptions& options)
{
    if (!options.platform.isEmpty() || !options.display.isEmpty())
        return true;
    for (const char* named : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!qEnvironmentVariableIsEmpty(named))
            return true;
    return false;
}

[[noreturn]] void fail(const QString& message)
{
    std::fprintf(stderr, "vyrnox: %s\n%s", qPrintable(message), kUsage);
    std::exit(2);
}

// The window's icon: the desktop icon at every size the build drew, embedded.
QIcon embeddedIcon()
{
    QIcon icon;
    const QDir sizes(QStringLiteral(":/window-icon"));
    for (const QString& file : sizes.entryList(QDir::Files))
        icon.addFile(sizes.filePath(file));
    return icon;
}
} // namespace

int main(int argc, char* argv[])
{
    WindowOptions options;
    QString error;
    if (!parseWindowOptions(argc, argv, options, error))
        fail(error);
    if (options.help) {
        std::printf("%s", kUsage);
        return 0;
    }
    if (options.version) {
        std::printf("%s %s\n", Platform::kApplicationName, qPrintable(InputStream::versionText()));
        return 0;
    }
    if (!displayToOpen(options)) {
        std::fprintf(stderr, "vyrnox: no display to open (DISPLAY is not set); vyrnox-sim plays without one\n");
        return 1;
    }
    InputRecorder recorder;
    if (!options.record.isEmpty() && !recorder.open(options.record))
        fail("cannot write the recording '" + options.record + "'");
    TraceWriter trace;
    if (!options.recordTrace.isEmpty() && !trace.open(options.recordTrace))
        fail("cannot write the trace '" + options.recordTrace + "'");

    keepOpenGlOff();
    routeMessagesToVyrnox();
    keepSilentSessionBusFromQt();
    // Qt sees its own options only; the list ends in a null pointer, as argv does.
    int qtArgc = static_cast<int>(options.qtArgs.size());
    options.qtArgs.push_back(nullptr);
    QApplication* app = new QApplication(qtArgc, options.qtArgs.data());
    Widget::useOwnFontsOnly();
    QApplication::setWindowIcon(embeddedIcon());

    Widget* window = new Widget();
    SdlGamepads gamepads;
    window->setGamepads(&gamepads);
    if (recorder.isOpen()) {
        window->setRecorder(&recorder);
        if (!options.recordTrace.isEmpty())
            QObject::connect(window, &Widget::frameRan, [&] { trace.frameRan(recorder.frames(), *g_pGameLoop); });
    }
    // The handset runs full screen; on the desktop the window keeps the handset's portrait shape.
    window->show();
    // The handset's one window always has the focus; a desktop may need to be asked for it.
    window->activateWindow();
    window->startApp();
    const int result = app->exec();
    delete window;
    delete app;
    return result;
}

// Program entry: the options, read before Qt starts, the application object, the window, its controllers and the Qt event loop.
#include "input/SdlGamepads.h"
#include "resources/InputStream.h"
#include "shell/GameLoop.h"
#include "shell/InputRecorder.h"
#include "shell/Platform.h"
#include "shell/Widget.h"
#include "sim/GameRun.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <cstdio>
#include <cstdlib>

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
    QString record, recordTrace;
    bool help = false, version = false;
};

const char kUsage[] =
    "usage: vyrnox [--record FILE [--record-trace PATH]] [--version] [--help]\n"
    "  --record FILE        write the game's input and each frame's clock to FILE, for vyrnox-sim --input\n"
    "  --record-trace PATH  with --record, also write the runner's trace of the game to PATH\n"
    "  --version            print the game's name and version\n"
    "  -h, --help           print this help\n"
    "Qt takes its own settings from the environment (QT_QPA_PLATFORM and the like), not from options.\n";

// Read before Qt starts, so that a wrong option is told as such with or without a display; false
// with a reason.
bool parseWindowOptions(int argc, char* argv[], WindowOptions& options, QString& error)
{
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
        QString* value = arg == "--record" ? &options.record : arg == "--record-trace" ? &options.recordTrace : nullptr;
        if (!value) {
            error = "unknown option '" + arg + "'";
            return false;
        }
        if (i + 1 >= argc || !*argv[i + 1]) {
            error = arg + " needs a file name";
            return false;
        }
        *value = QString::fromLocal8Bit(argv[++i]);
    }
    if (!options.recordTrace.isEmpty() && options.record.isEmpty()) {
        error = "--record-trace needs --record";
        return false;
    }
    return true;
}

// Qt aborts without a display, with advice to reinstall; the player is told what is missing instead.
bool displayToOpen()
{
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
    if (!displayToOpen()) {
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
    // The options are the game's alone: Qt sees none of them.
    int qtArgc = 1;
    QApplication* app = new QApplication(qtArgc, argv);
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

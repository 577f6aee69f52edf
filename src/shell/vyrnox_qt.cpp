// Program entry: the application object, the window, the Qt event loop and the recording options.
#include "shell/InputRecorder.h"
#include "shell/GameLoop.h"
#include "shell/Log.h"
#include "shell/Widget.h"
#include "sim/GameRun.h"
#include <QApplication>
#include <QFile>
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
};

const char kUsage[] =
    "usage: vyrnox [--record FILE [--record-trace PATH]]\n"
    "  --record FILE        write the game's input and each frame's clock to FILE, for vyrnox-sim --input\n"
    "  --record-trace PATH  with --record, also write the runner's trace of the game to PATH\n";

bool wantsHelp(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i)
        if (!qstrcmp(argv[i], "--help") || !qstrcmp(argv[i], "-h"))
            return true;
    return false;
}

// The arguments Qt left over (it takes its own, such as -platform, first); false with a reason.
bool parseWindowOptions(const QStringList& args, WindowOptions& options, QString& error)
{
    for (int i = 1; i < args.size(); ++i) {
        QString* value = args[i] == "--record" ? &options.record
                         : args[i] == "--record-trace" ? &options.recordTrace
                                                       : nullptr;
        if (!value) {
            error = "unknown option '" + args[i] + "'";
            return false;
        }
        if (i + 1 >= args.size() || args[i + 1].isEmpty()) {
            error = args[i] + " needs a file name";
            return false;
        }
        *value = args[++i];
    }
    if (!options.recordTrace.isEmpty() && options.record.isEmpty()) {
        error = "--record-trace needs --record";
        return false;
    }
    return true;
}

[[noreturn]] void fail(const QString& message)
{
    std::fprintf(stderr, "vyrnox: %s\n%s", qPrintable(message), kUsage);
    std::exit(2);
}
} // namespace

int main(int argc, char* argv[])
{
    // Before the application object, which needs a display.
    if (wantsHelp(argc, argv)) {
        std::printf("%s", kUsage);
        return 0;
    }
    keepOpenGlOff();
    routeMessagesToVyrnox();
    QApplication* app = new QApplication(argc, argv);
    Widget::useOwnFontsOnly();

    WindowOptions options;
    QString error;
    if (!parseWindowOptions(app->arguments(), options, error))
        fail(error);
    InputRecorder recorder;
    if (!options.record.isEmpty() && !recorder.open(options.record))
        fail("cannot write the recording '" + options.record + "'");
    TraceWriter trace;
    if (!options.recordTrace.isEmpty() && !trace.open(options.recordTrace))
        fail("cannot write the trace '" + options.recordTrace + "'");

    Widget* window = new Widget();
    if (recorder.isOpen()) {
        window->setRecorder(&recorder);
        if (!options.recordTrace.isEmpty())
            QObject::connect(window, &Widget::frameRan, [&] { trace.frameRan(recorder.frames(), *g_pGameLoop); });
    }
    // The handset runs full screen; on the desktop the window keeps the handset's portrait size.
    window->show();
    // The handset's one window always has the focus; a desktop may need to be asked for it.
    window->activateWindow();
    window->startApp();
    const int result = app->exec();
    delete window;
    delete app;
    return result;
}

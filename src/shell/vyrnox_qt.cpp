// Program entry: the application object, the window, the Qt event loop and the recording options.
#include "shell/InputRecorder.h"
#include "shell/GameLoop.h"
#include "shell/Widget.h"
#include "sim/GameRun.h"
#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QTextStream>
#include <cstdio>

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
        writeLine("frame\tphase" + gameTraceHeader());
        return true;
    }
    void frameRan(int frame, const GameLoop& game)
    {
        writeLine(QString::number(frame) + '\t' + QString::number(game.getCurrentPhase()) + gameTraceColumns(game));
    }

private:
    void writeLine(const QString& line)
    {
        file.write((line + '\n').toUtf8());
        file.flush();
    }
    QFile file;
};
} // namespace

int main(int argc, char* argv[])
{
    keepOpenGlOff();
    QApplication* app = new QApplication(argc, argv);

    QCommandLineParser options;
    options.setApplicationDescription("Vyrnox, an arcade space shooter.");
    options.addHelpOption();
    const QCommandLineOption record("record", "Record the game's input and clock to FILE, for vyrnox-sim --input.",
                                    "FILE");
    const QCommandLineOption recordTrace("record-trace", "With --record, write the runner's trace of the game to FILE.",
                                         "FILE");
    options.addOption(record);
    options.addOption(recordTrace);
    options.process(*app);
    if (options.isSet(recordTrace) && !options.isSet(record)) {
        std::fprintf(stderr, "vyrnox: --record-trace needs --record\n");
        return 2;
    }
    InputRecorder recorder;
    if (options.isSet(record) && !recorder.open(options.value(record))) {
        std::fprintf(stderr, "vyrnox: cannot write the recording '%s'\n", qPrintable(options.value(record)));
        return 2;
    }
    TraceWriter trace;
    if (options.isSet(recordTrace) && !trace.open(options.value(recordTrace))) {
        std::fprintf(stderr, "vyrnox: cannot write the trace '%s'\n", qPrintable(options.value(recordTrace)));
        return 2;
    }

    Widget* window = new Widget();
    if (recorder.isOpen()) {
        window->setRecorder(&recorder);
        if (options.isSet(recordTrace))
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

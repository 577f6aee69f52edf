// Program entry: the application object, the window, and the Qt event loop.
#include "shell/Widget.h"
#include <QApplication>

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
}

int main(int argc, char* argv[])
{
    keepOpenGlOff();
    QApplication* app = new QApplication(argc, argv);
    Widget::useOwnFontsOnly();
    Widget* window = new Widget();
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

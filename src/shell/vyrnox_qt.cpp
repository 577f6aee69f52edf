// Program entry: the application object, the window, and the Qt event loop.
#include "shell/Widget.h"
#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication* app = new QApplication(argc, argv);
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

// Test entry: one QApplication on the offscreen platform for every test of the suite, in a home of its own.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The game saves its settings and caches its sounds as it plays: every run of the suite gets a
    // fresh home for them, set before the settings store first looks for its folder.
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home.path() + "/.cache").toLocal8Bit());
    // The windows made here watch no real display or screen saver; the bus tests start their own.
    // The tests read the debug lines, which a player's run keeps silent; the processes they start inherit this.
    qputenv("QT_LOGGING_RULES", "vyrnox.debug=true");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/vyrnox-no-bus");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vyrnox-no-bus");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

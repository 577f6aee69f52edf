// The names under which the system registers itself and the desktop services it talks to.
#pragma once

// The application's own name on the buses; the display watcher's meta-object names it too,
// and moc needs it spelled as a literal.
#define VYRNOX_DBUS_SERVICE "net.orbek.vyrnox"

namespace Platform {
inline constexpr const char* kOrganizationName = "Orbek";
inline constexpr const char* kOrganizationDomain = "orbek.net";
inline constexpr const char* kApplicationName = "Vyrnox";
inline constexpr const char* kDBusService = VYRNOX_DBUS_SERVICE;
inline constexpr const char* kDBusPath = "/net/orbek/vyrnox";
// The page the store item hands over to: the game's own page on the maker's site.
inline constexpr const char* kStorePageUrl = "https://orbek.net/vyrnox/";
// The handset's portrait screen, shown as a plain window on the desktop.
inline constexpr int kWindowWidth = 480;
inline constexpr int kWindowHeight = 800;

// The message bus itself, which hands out the names on it.
inline constexpr const char* kBusDaemonService = "org.freedesktop.DBus";
inline constexpr const char* kBusDaemonPath = "/org/freedesktop/DBus";
inline constexpr const char* kBusDaemonInterface = "org.freedesktop.DBus";
inline constexpr const char* kBusHello = "Hello";
inline constexpr const char* kBusReleaseName = "ReleaseName";
inline constexpr unsigned kBusNameReleased = 1; // ReleaseName's answer when the name was ours

// The handset's mode-control service on the system bus.
inline constexpr const char* kMceService = "com.nokia.mce";
inline constexpr const char* kMceRequestPath = "/com/nokia/mce/request";
inline constexpr const char* kMceRequestInterface = "com.nokia.mce.request";
inline constexpr const char* kMceSignalPath = "/com/nokia/mce/signal";
inline constexpr const char* kMceSignalInterface = "com.nokia.mce.signal";
inline constexpr const char* kMceGetDisplayStatus = "get_display_status";
inline constexpr const char* kMceDisplayStatusInd = "display_status_ind";
inline constexpr const char* kDisplayOn = "on";
inline constexpr const char* kDisplayOff = "off";
inline constexpr const char* kDisplayDimmed = "dimmed";

// The desktop's screen saver on the session bus.
inline constexpr const char* kScreenSaverService = "org.freedesktop.ScreenSaver";
inline constexpr const char* kScreenSaverPath = "/org/freedesktop/ScreenSaver";
inline constexpr const char* kScreenSaverInterface = "org.freedesktop.ScreenSaver";
inline constexpr const char* kScreenSaverActiveChanged = "ActiveChanged";
inline constexpr const char* kScreenSaverGetActive = "GetActive";
}

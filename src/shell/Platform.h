// The names under which the system registers itself: settings store, D-Bus and the handset window.
#pragma once

namespace Platform {
inline constexpr const char* kOrganizationName = "Orbek";
inline constexpr const char* kOrganizationDomain = "orbek.net";
inline constexpr const char* kApplicationName = "Vyrnox";
inline constexpr const char* kDBusService = "net.orbek.vyrnox";
inline constexpr const char* kDBusPath = "/net/orbek/vyrnox";
// The page the store item hands over to: the game's own page on the maker's site.
inline constexpr const char* kStorePageUrl = "https://orbek.net/vyrnox/";
// The handset's portrait screen, shown as a plain window on the desktop.
inline constexpr int kWindowWidth = 480;
inline constexpr int kWindowHeight = 800;
}

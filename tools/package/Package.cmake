# The Debian package (tools/package.sh): CPack's DEB generator over the same install rules, with the game
# in Debian's games folder and the package's own copyright file and changelog.
set(DEBIAN_PREFIX /usr)
set(DEBIAN_MAINTAINER "Orbek <vyrnox@orbek.net>")
set(DEBIAN_SOURCE ${CMAKE_CURRENT_LIST_DIR})

# The package's version is its changelog's top entry, as Debian's own tools take it: VERSION-REVISION.
file(STRINGS ${DEBIAN_SOURCE}/changelog.Debian changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^vyrnox \\(([^)-]+)-([^)]+)\\)")
  message(FATAL_ERROR "tools/package/changelog.Debian: the top entry names no version such as 'vyrnox (1.0.1-1)'")
endif()
set(DEBIAN_UPSTREAM_VERSION ${CMAKE_MATCH_1})
set(DEBIAN_REVISION ${CMAKE_MATCH_2})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${DEBIAN_SOURCE}/changelog.Debian)

# Installed only when a component is asked for by name, so `cmake --install` leaves it out.
vyrnox_install_game(debian games ${DEBIAN_PREFIX}/games/vyrnox EXCLUDE_FROM_ALL)
configure_file(${DEBIAN_SOURCE}/copyright.in ${CMAKE_BINARY_DIR}/debian/copyright @ONLY)
vyrnox_gzip(${DEBIAN_SOURCE}/changelog.Debian)
install(FILES ${CMAKE_BINARY_DIR}/debian/copyright ${CMAKE_BINARY_DIR}/compressed/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vyrnox COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
# One package of the Debian layout and the files every layout shares, from this build folder.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};Vyrnox;debian;/" "${CMAKE_BINARY_DIR};Vyrnox;data;/")
set(CPACK_PACKAGING_INSTALL_PREFIX ${DEBIAN_PREFIX})
set(CPACK_PACKAGE_NAME vyrnox)
set(CPACK_PACKAGE_VERSION ${DEBIAN_UPSTREAM_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${DEBIAN_REVISION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${DEBIAN_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${VYRNOX_HOMEPAGE})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "portrait arcade space shooter")
set(CPACK_PACKAGE_DESCRIPTION "Steer a fighter along the bottom of the screen and fire at waves of aliens
that fly in on curved paths, settle into a swaying formation and dive at you
in groups. Bosses take two hits and can capture your fighter with a tractor
beam; free it again to fly a double ship. Every fourth stage is a challenging
stage with a hit-ratio bonus.

One player, or two taking turns, play by touch or mouse, or with the keyboard,
in English, French, Spanish, Italian or German.")
# The libraries the game links, as dpkg-shlibdeps finds them. Its sounds play through Qt Multimedia
# on a PulseAudio server (PipeWire's serves the same clients); without one the game plays silently.
# Phonon, the alternative player (VYRNOX_SOUND_BACKEND=phonon), needs a back end loaded at run time:
# GStreamer's, whose good plugins read the game's WAV sounds.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pulseaudio | pipewire-pulse")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "phonon4qt5-backend-gstreamer, gstreamer1.0-plugins-good")
set(CPACK_STRIP_FILES ON)
# The folders CPack makes for the package, whatever the packager's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)

# Installing and packaging: where the two programs go, their version, and the
# two Debian packages CPack makes from the install components, "player"
# (tunewell) and "catalogue" (tunewell-catalogue). `scripts/package` runs it.
foreach(program tunewell tunewell-catalogue)
  target_compile_definitions(${program} PRIVATE TUNEWELL_VERSION="${PROJECT_VERSION}")
endforeach()
install(TARGETS tunewell RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT player)
install(TARGETS tunewell-catalogue RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        COMPONENT catalogue)

set(TUNEWELL_PACKAGER "The Tunewell developers <tunewell@example.org>"
    CACHE STRING "Maintainer named in the Debian packages")

set(CPACK_PACKAGE_NAME tunewell)
set(CPACK_PACKAGE_VENDOR "The Tunewell developers")
set(CPACK_PACKAGE_CONTACT "${TUNEWELL_PACKAGER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/package_strip.cmake")
set(CPACK_COMPONENTS_ALL player catalogue)
set(CPACK_COMPONENTS_GROUPING IGNORE)

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

set(CPACK_DEBIAN_PLAYER_PACKAGE_NAME tunewell)
# What no library link shows: the GStreamer elements playback loads (file and
# http sources; Ogg, Vorbis and Opus from plugins-base; MP3, FLAC, WAV and the
# M4A demuxer from plugins-good; the PulseAudio sink), the Qt platform plugins
# for X11 and Wayland, and a font with the Chinese captions: the small WenQuanYi
# Micro Hei will do where Noto CJK (91 MB, recommended) is not wanted.
set(CPACK_DEBIAN_PLAYER_PACKAGE_DEPENDS
    "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-pulseaudio, qt6-qpa-plugins, qt6-wayland, fonts-wqy-microhei | fonts-noto-cjk")
# The desktop's own file choosers come through the portal where one runs. AAC
# in M4A decodes with libav's decoder, or faad from plugins-bad; both pull in
# large libraries, so they are only recommended.
set(CPACK_DEBIAN_PLAYER_PACKAGE_RECOMMENDS
    "tunewell-catalogue, xdg-desktop-portal, fonts-noto-cjk, gstreamer1.0-libav | gstreamer1.0-plugins-bad")
# The first line of each description is the synopsis.
set(CPACK_DEBIAN_PLAYER_DESCRIPTION
    "desktop music player and downloader\nSearch a catalogue service for songs by name or singer, queue and play\nthem, and follow the current lyric line in a transparent lyric window.\nDownloads are saved as MP3 files with their .lrc lyric beside them; a\nlocal folder of MP3 files can be played, and two chart lists browsed.")

set(CPACK_DEBIAN_CATALOGUE_PACKAGE_NAME tunewell-catalogue)
set(CPACK_DEBIAN_CATALOGUE_PACKAGE_SECTION net)
set(CPACK_DEBIAN_CATALOGUE_DESCRIPTION
    "serves a folder of MP3 files to the Tunewell player\ntunewell-catalogue answers the Tunewell player's search, play link,\nchart and lyric requests from a folder of MP3 files, with their .lrc\nlyrics and cover pictures, on one machine or across a network. A\nsystemd user unit serves ~/Music.")

include(CPack)

# The Debian packages: `cpack -G DEB` in a release build folder makes
# tesmoro_<version>_<arch>.deb from what cmake/Install.cmake installs, and, when the
# audio module is built, tesmoro-audio_<version>_<arch>.deb with the module alone.
include_guard(GLOBAL)

set(CPACK_PACKAGE_NAME "tesmoro")
set(CPACK_PACKAGE_VENDOR "Velkarn")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "Velkarn <${TESMORO_SUPPORT_MAIL}>")
set(CPACK_PACKAGE_HOMEPAGE_URL "${TESMORO_HOME_URL}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "cut an LRC lyrics file into files of a fixed playing time")
# dpkg shows the long description as it is written: lines are kept under 80 columns
# here, and an empty line separates the paragraphs.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Tesmoro cuts one LRC lyrics file (lines with time tags such as [01:23.45])"
    "into numbered LRC files that each cover the same length of playing time,"
    "chosen in hours, minutes and seconds. Every time tag is made relative to"
    "the start of its own file, so the lyrics stay in step with a long"
    "recording that an audio splitter cut into equal pieces."
    "")
if(TESMORO_INSTALLS_WINDOW)
    string(APPEND CPACK_PACKAGE_DESCRIPTION
           "\nThe package holds the window program tesmoro (its interface is in\n"
           "Chinese) and the command-line program tesmoro-split.")
else()
    string(APPEND CPACK_PACKAGE_DESCRIPTION
           "\nThis build holds the command-line program tesmoro-split only.")
endif()
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES ON)

if(NOT CPACK_GENERATOR)
    set(CPACK_GENERATOR "DEB")
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")

# One package per install component.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL tesmoro)
if(TESMORO_INSTALLS_AUDIO)
    list(APPEND CPACK_COMPONENTS_ALL audio)
endif()
set(CPACK_DEBIAN_TESMORO_PACKAGE_NAME "tesmoro")
# Each package's description starts with its own summary line.
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_LIST_DIR}/PackageDescriptions.cmake")
set(CPACK_DEBIAN_TESMORO_DESCRIPTION
    "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\n${CPACK_PACKAGE_DESCRIPTION}")

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION "sound")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries the programs link come from dpkg-shlibdeps (package dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(_tesmoro_recommends)
if(TESMORO_INSTALLS_WINDOW)
    # Qt loads its platform plugin at run time, so dpkg-shlibdeps cannot see it, and
    # Debian's Qt only recommends it: without it the window cannot open at all.
    set(CPACK_DEBIAN_TESMORO_PACKAGE_DEPENDS "qt6-qpa-plugins")
    # Chinese fonts for the interface texts: a sans with narrow Latin letters for the
    # controls that name no font, and a song face for those that ask for one; Qt's
    # own Chinese texts for the buttons of its message boxes; and the GTK theme, with
    # which GNOME and Xfce users get their desktop's own file and folder choosers.
    list(APPEND _tesmoro_recommends
        "fonts-wqy-microhei | fonts-noto-cjk"
        "fonts-arphic-uming | fonts-noto-cjk"
        "qt6-translations-l10n"
        "qt6-gtk-platformtheme")
endif()
if(TESMORO_INSTALLS_AUDIO)
    # --piece and --chapters load the module when they are used; everything else
    # works without it.
    list(APPEND _tesmoro_recommends "tesmoro-audio")

    set(CPACK_DEBIAN_AUDIO_PACKAGE_NAME "tesmoro-audio")
    set(CPACK_DEBIAN_AUDIO_PACKAGE_SECTION "sound")
    # The module implements the programs' own interface, so it goes with the same
    # version of them; FFmpeg's libraries come from dpkg-shlibdeps.
    set(CPACK_DEBIAN_AUDIO_PACKAGE_DEPENDS "tesmoro (= ${CPACK_PACKAGE_VERSION})")
    string(JOIN "\n" CPACK_DEBIAN_AUDIO_DESCRIPTION
        "audio module of Tesmoro: cut lyrics where audio pieces start"
        "This module lets tesmoro-split cut an LRC lyrics file where the pieces of"
        "an audio recording really start playing (--piece), or where the chapters"
        "of an audio or video file start (--chapters). It reads the recordings with"
        "FFmpeg's libraries, which only the runs that use these options load.")
endif()
if(_tesmoro_recommends)
    string(JOIN ", " CPACK_DEBIAN_TESMORO_PACKAGE_RECOMMENDS ${_tesmoro_recommends})
endif()

include(CPack)

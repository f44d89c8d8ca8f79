# Debian's JUCE, the system codec libraries it was stripped of, fontconfig and
# the public CLAP headers.

add_library(kelvane_codecs INTERFACE)

if(WIN32)
    include(cmake/Windows.cmake)
else()
    find_package(JUCE CONFIG REQUIRED)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(SYSTEM_CODECS REQUIRED IMPORTED_TARGET
        flac vorbis vorbisenc vorbisfile ogg libpng libjpeg zlib)
    set(KELVANE_WITH_FLAC_AND_VORBIS 1)
    target_link_libraries(kelvane_codecs INTERFACE PkgConfig::SYSTEM_CODECS)
    # Which installed face draws text the embedded faces cannot.
    pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
endif()

# Compile definitions every JUCE build of ours shares.
set(KELVANE_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_USE_FLAC=${KELVANE_WITH_FLAC_AND_VORBIS}
    JUCE_USE_OGGVORBIS=${KELVANE_WITH_FLAC_AND_VORBIS}
    JUCE_INCLUDE_FLAC_CODE=0
    JUCE_INCLUDE_OGGVORBIS_CODE=0
    JUCE_INCLUDE_PNGLIB_CODE=0
    JUCE_INCLUDE_JPEGLIB_CODE=0
    JUCE_INCLUDE_ZLIB_CODE=0
    "JUCE_ZLIB_INCLUDE_PATH=<zlib.h>")

# The CLAP wrapper is ours, on the official headers Debian ships in dpf-source.
find_path(CLAP_INCLUDE_DIR clap/entry.h PATHS /usr/share/dpf/distrho/src
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)

# The embedded fonts come from Debian's packages (resources/CREDITS.md).
find_file(KELVANE_OPEN_SANS_REGULAR OpenSans-Regular.ttf PATHS /usr/share/fonts/truetype/open-sans NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_file(KELVANE_OPEN_SANS_BOLD OpenSans-Bold.ttf PATHS /usr/share/fonts/truetype/open-sans NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_file(KELVANE_EGA_FONT Px_IBM_EGA8.ttf PATHS /usr/share/fonts/pc /usr/share/fonts/truetype/fonts-pc NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT KELVANE_OPEN_SANS_REGULAR OR NOT KELVANE_OPEN_SANS_BOLD OR NOT KELVANE_EGA_FONT)
    message(FATAL_ERROR "The embedded fonts come from Debian's fonts-open-sans and fonts-pc; run tools/setup.sh")
endif()

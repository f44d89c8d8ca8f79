# The Windows modules are cross-built on Linux (cmake/WindowsX64MinGW.cmake):
# JUCE's CMake files are the build machine's, and the codec libraries are
# cross-built by tools/build-windows.sh.

# JUCE's CMake files are outside the target's root.
if(NOT JUCE_DIR)
    file(GLOB KELVANE_JUCE_CONFIGS /usr/lib/*/cmake/JUCE-*/JUCEConfig.cmake /usr/lib/cmake/JUCE-*/JUCEConfig.cmake)
    list(GET KELVANE_JUCE_CONFIGS 0 KELVANE_JUCE_CONFIG)
    get_filename_component(JUCE_DIR "${KELVANE_JUCE_CONFIG}" DIRECTORY)
    set(JUCE_DIR "${JUCE_DIR}" CACHE PATH "Folder of Debian's JUCEConfig.cmake")
endif()
find_package(JUCE CONFIG REQUIRED)

# Debian ships only zlib for MinGW; tools/build-windows.sh cross-builds
# libpng and libjpeg from Debian's sources into KELVANE_WINDOWS_DEPS. There
# is no FLAC or Ogg Vorbis for Windows.
set(KELVANE_WITH_FLAC_AND_VORBIS 0)
find_path(KELVANE_PNG_INCLUDE_DIR png.h REQUIRED)
find_path(KELVANE_JPEG_INCLUDE_DIR jpeglib.h REQUIRED)
find_library(KELVANE_PNG_LIBRARY NAMES libpng16.a png16 REQUIRED)
find_library(KELVANE_JPEG_LIBRARY NAMES libjpeg.a jpeg REQUIRED)
find_library(KELVANE_ZLIB_LIBRARY NAMES libz.a z REQUIRED)
target_include_directories(kelvane_codecs SYSTEM INTERFACE "${KELVANE_PNG_INCLUDE_DIR}" "${KELVANE_JPEG_INCLUDE_DIR}")
target_link_libraries(kelvane_codecs INTERFACE
    "${KELVANE_PNG_LIBRARY}" "${KELVANE_JPEG_LIBRARY}" "${KELVANE_ZLIB_LIBRARY}")

# Hosts load the modules on machines without MinGW's DLLs: everything,
# libstdc++ and winpthread included, is linked in, so the modules import
# only Windows' own DLLs.
add_link_options(-static)

# GCC cannot align Windows stack frames for AVX spills; unaligned moves
# cost nothing on processors that have AVX.
add_compile_options(-Wa,-muse-unaligned-vector-move)

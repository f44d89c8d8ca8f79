# Cross-builds the Windows x64 modules on Linux with Debian's MinGW-w64 (the
# posix thread model, which std::thread and std::mutex need).
#
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/WindowsX64MinGW.cmake
#
# KELVANE_WINDOWS_DEPS names the folder holding the cross-built libraries
# (lib/, include/); tools/build-windows.sh builds them there.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(KELVANE_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KELVANE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KELVANE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KELVANE_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${KELVANE_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${KELVANE_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")

# Forwarded to try_compile projects too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KELVANE_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${KELVANE_MINGW_TRIPLET})
if(KELVANE_WINDOWS_DEPS)
    list(PREPEND CMAKE_FIND_ROOT_PATH "${KELVANE_WINDOWS_DEPS}")
endif()

# Programs from the build machine; libraries and headers only for the target.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under Wine.
find_program(KELVANE_WINE NAMES wine wine64)
if(KELVANE_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${KELVANE_WINE}")
endif()

#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
#   tools/setup.sh build     what building and installing the modules needs (tools/install.sh)
#   tools/setup.sh           that and what the tests need (tools/test.sh)
#   tools/setup.sh windows   also what the Windows cross build and its tests
#                            under Wine need (tools/build-windows.sh)
set -euo pipefail

kind="${1:-tests}"
case "$kind" in
    build|tests|windows) ;;
    *) echo "usage: $0 [build|tests|windows]" >&2; exit 2 ;;
esac

build_packages=(
    build-essential cmake ninja-build pkg-config
    juce-modules-source dpf-source
    libfreetype-dev libfontconfig1-dev libasound2-dev libcurl4-openssl-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev libgl-dev
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
    fonts-open-sans fonts-pc
)

# Clang for the sanitizer and fuzz builds; the locales for the number-text
# tests; a virtual X display, with Mesa's software OpenGL for its GLX and the
# GUI-acceleration tests, and XTest for the host tests' mouse and keys; a
# real host's plug-in scanner (qtractor); a font with Japanese, Chinese and
# Korean letters for the fallback tests.
test_packages=(
    clang ccache git locales python3
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth libxtst-dev
    libgl1-mesa-dri libglx-mesa0
    qtractor
    fonts-wqy-microhei
)

# MinGW-w64 with the posix thread model (std::thread, std::mutex); zlib is the
# one codec library Debian ships for it, the others are cross-built from
# Debian's source packages (dpkg-dev unpacks them). Wine runs the results.
windows_packages=(
    gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    libz-mingw-w64-dev dpkg-dev
    wine wine64
)

packages=("${build_packages[@]}")
if [ "$kind" != "build" ]; then
    packages+=("${test_packages[@]}")
fi
if [ "$kind" = "windows" ]; then
    packages+=("${windows_packages[@]}")
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive

install_missing() {
    local missing=()
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$package")
        fi
    done

    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        $sudo apt-get update -qq
        $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

install_missing "${packages[@]}"

if [ "$kind" = "build" ]; then
    exit 0
fi

# Clang's sanitizer and libFuzzer runtimes are only recommended by its package.
clang_major="$(clang --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -n 1)"
install_missing "libclang-rt-${clang_major}-dev"

#!/usr/bin/env bash
# Cross-builds the Windows x64 modules with Debian's MinGW-w64 into build-windows/:
# Kelvane.vst3 (the bundle, its DLL in Contents/x86_64-win/) and Kelvane.clap.
#
#   tools/build-windows.sh          build the two modules
#   tools/build-windows.sh --test   build them and the Windows test programs, and
#                                   run the tests under Wine on a virtual display
#
# The tests compare the Windows modules' output with the Linux modules'. They
# take the Linux modules from the build named by KELVANE_LINUX_BUILD (a Release
# build of this tree, as tools/test.sh makes), or else build them into
# build-windows/linux/.
#
# libpng and libjpeg are cross-built from Debian's source packages into
# build-windows/deps/ and kept there for later runs. FLAC and Ogg Vorbis are
# left out: only zlib comes ready-made for MinGW in Debian.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KELVANE_WINDOWS_BUILD:-$root/build-windows}"
jobs="${KELVANE_JOBS:-$(nproc)}"
toolchain="$root/cmake/WindowsX64MinGW.cmake"
run_tests=0

for argument in "$@"; do
    case "$argument" in
        --test) run_tests=1 ;;
        *) echo "usage: $0 [--test]" >&2; exit 2 ;;
    esac
done

"$root/tools/setup.sh" windows

launcher=()
if command -v ccache > /dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

#-------------------------------------------------------------------------------
# The codec libraries JUCE's image loaders need, from Debian's source packages.
#-------------------------------------------------------------------------------
deps="$build/deps"
prefix="$deps/prefix"
# Raise when the recipe below changes, so that a kept build is not reused.
recipe=1
stamp="$prefix/.kelvane-deps-$recipe"

# Runs apt-get/apt-cache against a private list of Debian's source archives,
# made from the machine's own Debian entries; the machine's apt set-up is not
# touched.
apt_private() {
    local tool="$1"
    shift
    "$tool" -o Dir::Etc::SourceList="$apt_root/none.list" \
            -o Dir::Etc::SourceParts="$apt_root/sources.list.d" \
            -o Dir::State::Lists="$apt_root/lists" \
            -o Dir::Cache="$apt_root/cache" \
            -o APT::Sandbox::User=root \
            -qq "$@"
}

make_private_source_list() {
    apt_root="$deps/apt"
    rm -rf "$apt_root"
    mkdir -p "$apt_root/sources.list.d" "$apt_root/lists/partial" "$apt_root/cache/archives/partial"
    : > "$apt_root/none.list"

    local found=0 file
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        grep -q "debian-archive-keyring" "$file" || continue
        sed -e 's/^Types:.*$/Types: deb-src/' "$file" > "$apt_root/sources.list.d/$(basename "$file")"
        found=1
    done

    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        grep -E '^deb +(\[[^]]*\] +)?https?://[^ ]*debian' "$file" | sed -e 's/^deb /deb-src /' \
            >> "$apt_root/sources.list.d/debian-sources.list" || true
    done
    [ -s "$apt_root/sources.list.d/debian-sources.list" ] && found=1

    if [ "$found" -eq 0 ]; then
        echo "No Debian archive entry found in /etc/apt to take the source packages from" >&2
        exit 1
    fi

    apt_private apt-get update
}

# Unpacks the newest version of a source package that the archive can serve.
fetch_source() {
    local package="$1" folder="$2" version
    rm -rf "$folder"
    mkdir -p "$folder"

    for version in $(apt_private apt-cache showsrc --only-source "$package" | sed -n 's/^Version: //p' | sort -rV | uniq); do
        if (cd "$folder" && apt_private apt-get source "$package=$version" > /dev/null 2>&1); then
            echo "Source of $package $version unpacked"
            return 0
        fi
        rm -rf "${folder:?}"/*
    done

    echo "Could not fetch the source package $package" >&2
    exit 1
}

only_folder_in() {
    find "$1" -mindepth 1 -maxdepth 1 -type d | head -n 1
}

cross_build_cmake_project() {
    local source="$1" binary="$2"
    shift 2
    cmake -S "$source" -B "$binary" -G Ninja -DCMAKE_BUILD_TYPE=Release \
          -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
          -DCMAKE_POSITION_INDEPENDENT_CODE=ON "${launcher[@]}" "$@" > "$binary.log" 2>&1 \
        || { cat "$binary.log" >&2; exit 1; }
    cmake --build "$binary" -j "$jobs" >> "$binary.log" 2>&1 || { cat "$binary.log" >&2; exit 1; }
    cmake --install "$binary" >> "$binary.log" 2>&1 || { cat "$binary.log" >&2; exit 1; }
}

build_codecs() {
    echo "== Codec libraries for Windows from Debian's source packages"
    rm -rf "$deps"
    mkdir -p "$deps/sources" "$prefix"
    make_private_source_list

    fetch_source libjpeg-turbo "$deps/sources/jpeg"
    fetch_source libpng1.6 "$deps/sources/png"

    # No SIMD (it would need nasm); the loader decodes only small pictures.
    local jpeg_source
    jpeg_source="$(only_folder_in "$deps/sources/jpeg")"
    cross_build_cmake_project "$jpeg_source" "$deps/build-jpeg" \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_CRT_DLL=ON

    # JUCE's loader reads the library's internal structures too.
    cp "$jpeg_source/jpegint.h" "$prefix/include/"
    # JUCE includes jpeglib.h inside a namespace of its own, after windows.h,
    # and needs "boolean" there: declare it whether or not rpcndr.h already
    # did (the same type, which C++ allows twice).
    sed -i 's|^#ifndef __RPCNDR_H__ .*$|#if 1 /* rpcndr.h gives the same type */|' "$prefix/include/jconfig.h"
    grep -q "^#if 1 /\* rpcndr.h" "$prefix/include/jconfig.h" \
        || { echo "libjpeg's jconfig.h is not the one this recipe knows" >&2; exit 1; }

    cross_build_cmake_project "$(only_folder_in "$deps/sources/png")" "$deps/build-png" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON

    rm -rf "$deps/apt" "$deps/build-jpeg" "$deps/build-png"
    touch "$stamp"
}

if [ ! -f "$stamp" ]; then
    build_codecs
fi

#-------------------------------------------------------------------------------
# With --test, the Linux modules whose output the Windows modules' is compared with
#-------------------------------------------------------------------------------
tests=OFF
linux_options=()

if [ "$run_tests" -eq 1 ]; then
    tests=ON
    linux_build="${KELVANE_LINUX_BUILD:-$build/linux}"

    if [ -z "${KELVANE_LINUX_BUILD:-}" ]; then
        echo "== Linux modules for the reference output"
        cmake -S "$root" -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVANE_BUILD_BENCHMARKS=OFF
    fi

    cmake --build "$linux_build" --target kelvane_reference_render -j "$jobs"
    linux_options=(-DKELVANE_LINUX_BUILD="$(cd "$linux_build" && pwd)")
fi

#-------------------------------------------------------------------------------
# The modules, and with --test the test programs
#-------------------------------------------------------------------------------
echo "== Windows x64 modules"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKELVANE_WINDOWS_DEPS="$prefix" \
      -DKELVANE_BUILD_TESTS="$tests" -DKELVANE_BUILD_BENCHMARKS=OFF "${linux_options[@]}"
cmake --build "$build" --target Kelvane_VST3 Kelvane_CLAP -j "$jobs"

rm -rf "$build/Kelvane.vst3" "$build/Kelvane.clap"
cp -R "$build/Kelvane_artefacts/Release/VST3/Kelvane.vst3" "$build/"
cp "$build/Kelvane_artefacts/Release/CLAP/Kelvane.clap" "$build/"
echo "Built $build/Kelvane.vst3 and $build/Kelvane.clap"

if [ "$run_tests" -eq 0 ]; then
    exit 0
fi

echo "== Windows tests under Wine"
cmake --build "$build" -j "$jobs"
# The Wine tests take turns (they share the prefix); the rest runs beside them.
ctest --test-dir "$build" -j "$jobs" --output-on-failure

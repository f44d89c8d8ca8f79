#!/usr/bin/env bash
# Builds the plug-in modules in Release and installs them for the current user.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-release"
jobs="${KELVANE_JOBS:-$(nproc)}"

"$root/tools/setup.sh" build

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DKELVANE_BUILD_TESTS=OFF -DKELVANE_BUILD_BENCHMARKS=OFF
cmake --build "$build" --target Kelvane_VST3 Kelvane_CLAP -j "$jobs"

install_bundle() {
    local source="$1" destination_folder="$2"
    mkdir -p "$destination_folder"
    rm -rf "$destination_folder/$(basename "$source")"
    cp -R "$source" "$destination_folder/"
    echo "Installed $destination_folder/$(basename "$source")"
}

install_bundle "$build/Kelvane_artefacts/Release/VST3/Kelvane.vst3" "$HOME/.vst3"
install_bundle "$build/Kelvane_artefacts/Release/CLAP/Kelvane.clap" "$HOME/.clap"

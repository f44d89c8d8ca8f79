#!/usr/bin/env bash
# Checks the include lines against the layers, then builds everything and
# runs the whole test suite: once with GCC in Release
# (unit and host-level tests), then the Windows x64 modules cross-built with
# MinGW-w64 and tested under Wine, the unit tests with Clang in Release, once
# more with Clang, AddressSanitizer and UndefinedBehaviorSanitizer (unit
# tests, the raw VST3 host's tests and the notification client in both
# modules under a host), whose build also has the fuzz targets, each of which
# then runs briefly from its seeds.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Paths below the tree are hashed relative to it, so a fresh clone elsewhere
# reuses what an earlier one compiled.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
jobs="${KELVANE_JOBS:-$(nproc)}"
fuzz_seconds="${KELVANE_FUZZ_SECONDS:-20}"
# Many tests spend most of their time waiting on timers and other threads, so
# twice as many run at once as there are cores.
test_jobs=$((jobs * 2))

"$root/tools/setup.sh"

# Each stage's heading says how long the run has taken so far.
stage() { echo "== $* (at $((SECONDS / 60)) min $((SECONDS % 60)) s)"; }

stage "Each layer includes only the layers below it"
python3 "$root/tools/check-layers.py"

stage "Release build and tests"
cmake -S "$root" -B "$root/build-tests" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build-tests" -j "$jobs"
ctest --test-dir "$root/build-tests" -j "$test_jobs" --output-on-failure

stage "Windows x64 modules, cross-built, and their tests under Wine"
# Compared with the Linux modules just built and tested.
KELVANE_LINUX_BUILD="$root/build-tests" "$root/tools/build-windows.sh" --test

stage "Clang Release build and unit tests"
# Clang optimises differently from GCC (it removes allocations, for one):
# the unit tests must hold in its Release build too. Only the unit-test
# programs are built, and JUCE's own files unoptimised, as in the sanitizer
# build: optimising them would take as long as all of ours. On fewer than
# four cores (or KELVANE_CLANG_RELEASE=0) this stage is left out, the
# longest build of a run there; the sanitizer build below still compiles
# and tests everything with Clang.
if [ "${KELVANE_CLANG_RELEASE:-$([ "$jobs" -ge 4 ] && echo 1 || echo 0)}" = 1 ]; then
    cmake -S "$root" -B "$root/build-clang" -G Ninja -DCMAKE_BUILD_TYPE=Release \
          -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKELVANE_BUILD_BENCHMARKS=OFF \
          -DKELVANE_UNOPTIMISED_JUCE=ON
    cmake --build "$root/build-clang" --target kelvane_unit_tests -j "$jobs"
    ctest --test-dir "$root/build-clang" -L unit -j "$test_jobs" --output-on-failure
else
    echo "left out on ${jobs} cores (KELVANE_CLANG_RELEASE=1 runs it)"
fi

stage "Sanitizer build (Clang) and unit tests"
# An older sanitizer build of GCC's cannot be switched to Clang in place.
if [ -f "$root/build-sanitize/CMakeCache.txt" ] && ! grep -q "^CMAKE_CXX_COMPILER:.*clang" "$root/build-sanitize/CMakeCache.txt"; then
    rm -rf "$root/build-sanitize"
fi
# Line tables are all a sanitizer's report needs.
cmake -S "$root" -B "$root/build-sanitize" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
      -DKELVANE_SANITIZE=address,undefined,float-cast-overflow -DKELVANE_BUILD_BENCHMARKS=OFF \
      -DKELVANE_BUILD_FUZZERS=ON
cmake --build "$root/build-sanitize" --target kelvane_unit_tests kelvane_fuzzers kelvane_raw_vst3_host_tests \
      kelvane_notification_host_tests -j "$jobs"
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --test-dir "$root/build-sanitize" -L unit -j "$test_jobs" --output-on-failure
# The modules as a host loads them, under the same checks: the VST3 module's
# state reading (JUCE's client included), and both modules' notification
# client while the notice server stalls, redirects or answers, and while the
# host unloads them. Not for leaks: what a module keeps for the whole process
# on purpose is lost from sight once the host unloads it.
ASAN_OPTIONS="detect_leaks=0:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --test-dir "$root/build-sanitize" -R '^RawVst3|NotificationsInAHost|NoticesAndUnloading' -j "$test_jobs" --output-on-failure

stage "Fuzzing each reader for ${fuzz_seconds} s"
corpora="$(mktemp -d)"
trap 'rm -rf "$corpora"' EXIT
"$root/tools/fuzz.sh" "$root/build-sanitize" "$corpora" all -max_total_time="$fuzz_seconds"

stage "All tests passed"

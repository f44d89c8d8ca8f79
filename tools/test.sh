#!/usr/bin/env bash
# Builds everything and runs the whole test suite: once in Release (unit and
# host-level tests), once more with AddressSanitizer and UndefinedBehaviorSanitizer
# (unit tests).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${KELVANE_JOBS:-$(nproc)}"

"$root/tools/setup.sh"

echo "== Release build and tests"
cmake -S "$root" -B "$root/build-tests" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build-tests" -j "$jobs"
ctest --test-dir "$root/build-tests" -j "$jobs" --output-on-failure

echo "== Sanitizer build and unit tests"
cmake -S "$root" -B "$root/build-sanitize" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DKELVANE_SANITIZE=address,undefined -DKELVANE_BUILD_BENCHMARKS=OFF
cmake --build "$root/build-sanitize" --target kelvane_unit_tests -j "$jobs"
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --test-dir "$root/build-sanitize" -L unit -j "$jobs" --output-on-failure

echo "== All tests passed"

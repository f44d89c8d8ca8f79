#!/usr/bin/env bash
# Runs fuzz targets of a build made with -DKELVANE_BUILD_FUZZERS=ON.
#
#   tools/fuzz.sh BUILD_DIR CORPUS_ROOT TARGET|all [libFuzzer options...]
#
# Each target's corpus is CORPUS_ROOT/TARGET; it is first filled with the
# checked-in seeds (tests/fuzz/seeds/TARGET) and with seeds written from the
# plug-in's own output. Crashes land in CORPUS_ROOT/artifacts. The tree itself
# is never written to. Every fuzz process moves HOME to a fresh temporary folder.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ $# -lt 3 ]; then
    echo "usage: $0 BUILD_DIR CORPUS_ROOT TARGET|all [libFuzzer options...]" >&2
    exit 2
fi

build="$(cd "$1" && pwd)"

# The targets are the build's fuzz programs (tests/fuzz/CMakeLists.txt names them).
targets=()
for binary in "$build"/tests/fuzz/kelvane_fuzz_*; do
    name="${binary##*/kelvane_fuzz_}"
    if [ -x "$binary" ] && [ -f "$binary" ] && [ "$name" != seeds ]; then
        targets+=("$name")
    fi
done

if [ "${#targets[@]}" -eq 0 ]; then
    echo "no fuzz targets in $build (configure it with -DKELVANE_BUILD_FUZZERS=ON)" >&2
    exit 2
fi
mkdir -p "$2"
corpora="$(cd "$2" && pwd)"
which="$3"
shift 3

if [ "$which" != all ]; then
    targets=("$which")
fi

mkdir -p "$corpora/artifacts"
generated="$(mktemp -d "$corpora/generated.XXXXXX")"
trap 'rm -rf "$generated"' EXIT
"$build/tests/fuzz/kelvane_fuzz_seeds" "$generated"

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tests/fuzz/lsan-suppressions.txt}"

# As many targets at once as KELVANE_JOBS allows (default: the processor count);
# each one's output is shown when it ends.
jobs="${KELVANE_JOBS:-$(nproc)}"
logs="$(mktemp -d "$corpora/logs.XXXXXX")"
trap 'rm -rf "$generated" "$logs"' EXIT

fuzz_one() {
    local target="$1" binary="$build/tests/fuzz/kelvane_fuzz_$1"
    shift
    local corpus="$corpora/$target"
    mkdir -p "$corpus"
    for seeds in "$root/tests/fuzz/seeds/$target" "$generated/$target"; do
        if [ -d "$seeds" ]; then
            cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true
        fi
    done

    (cd "$corpora" && "$binary" "$corpus" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$corpora/artifacts/$target-" "$@")
}

for target in "${targets[@]}"; do
    if [ ! -x "$build/tests/fuzz/kelvane_fuzz_$target" ]; then
        echo "no fuzz target $target in $build" >&2
        exit 2
    fi
done

failed=()
pids=()
names=()

report() {
    local i="$1" status=0
    wait "${pids[$i]}" || status=$?
    echo "== fuzzing ${names[$i]}"
    cat "$logs/${names[$i]}.log"
    if [ "$status" -ne 0 ]; then
        failed+=("${names[$i]}")
    fi
}

for target in "${targets[@]}"; do
    # Wait for the oldest run while all slots are taken.
    if [ "${#pids[@]}" -ge "$jobs" ]; then
        report 0
        pids=("${pids[@]:1}")
        names=("${names[@]:1}")
    fi
    fuzz_one "$target" "$@" > "$logs/$target.log" 2>&1 &
    pids+=("$!")
    names+=("$target")
done

for i in "${!pids[@]}"; do
    report "$i"
done

if [ "${#failed[@]}" -ne 0 ]; then
    echo "fuzzing failed: ${failed[*]} (inputs in $corpora/artifacts)" >&2
    exit 1
fi

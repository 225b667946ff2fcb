#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer) and runs every
# harness for SECONDS seconds each (default 60), one after the other. The seeds are fuzz/corpus/<harness>/ and
# fuzz/regressions/<harness>/; what a run learns stays in build/fuzz/corpus/<harness>/, and a fault's input is
# written to build/fuzz/findings/<harness>/. Minimise a finding with `build/fuzz/fuzz/fuzz_<harness>
# -minimize_crash=1 <file>` and keep it in fuzz/regressions/<harness>/: the test suite replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
bash scripts/deps.sh clang libclang-rt-14-dev
cmake --preset fuzz
cmake --build --preset fuzz -j "${VYN_FUZZ_JOBS:-3}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
status=0
for harness in build/fuzz/fuzz/fuzz_*; do
    [ -f "$harness" ] && [ -x "$harness" ] || continue
    name=$(basename "$harness")
    name=${name#fuzz_}
    corpus=build/fuzz/corpus/$name
    findings=build/fuzz/findings/$name
    mkdir -p "$corpus" "$findings"
    seeds=()
    for dir in fuzz/corpus/$name fuzz/regressions/$name; do
        [ -d "$dir" ] && seeds+=("$dir")
    done
    echo "== $name (${seconds} s)"
    if ! "$harness" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
        -artifact_prefix="$findings/" -print_final_stats=1 "$corpus" "${seeds[@]}"; then
        echo "!! $name found a fault: see $findings/" >&2
        status=1
    fi
done
exit $status

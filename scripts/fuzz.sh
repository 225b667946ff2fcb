#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer) and runs each
# harness for SECONDS seconds (default 60): every harness, or only those named after SECONDS
# (`scripts/fuzz.sh 600 script_parse script_run`). They run one after the other unless VYN_FUZZ_PARALLEL asks
# for that many at once; a run's output then goes to build/fuzz/logs/<harness>.log. The seeds are
# fuzz/corpus/<harness>/ and fuzz/regressions/<harness>/ (and the further folders fuzz/seed_folders.txt names);
# what a run learns stays in build/fuzz/corpus/<harness>/, and a fault's input is written to
# build/fuzz/findings/<harness>/. Minimise a finding with `build/fuzz/fuzz/fuzz_<harness> -minimize_crash=1 <file>`
# and keep it in fuzz/regressions/<harness>/: the test suite replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift $(($# > 0 ? 1 : 0))
parallel=${VYN_FUZZ_PARALLEL:-1}
bash scripts/deps.sh clang libclang-rt-14-dev
cmake --preset fuzz
cmake --build --preset fuzz -j "${VYN_FUZZ_JOBS:-3}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen

# Runs one harness; fails when the fuzzer stopped on a fault.
run_harness() {
    local name=$1 harness=build/fuzz/fuzz/fuzz_$1
    local corpus=build/fuzz/corpus/$name findings=build/fuzz/findings/$name
    mkdir -p "$corpus" "$findings"
    local seeds=() dir
    local dirs=("fuzz/corpus/$name" "fuzz/regressions/$name")
    local owner folder
    while read -r owner folder; do
        [ "$owner" = "$name" ] && dirs+=("$folder")
    done < <(grep -v '^#' fuzz/seed_folders.txt)
    for dir in "${dirs[@]}"; do
        [ -d "$dir" ] && seeds+=("$dir")
    done
    echo "== $name (${seconds} s)"
    if ! "$harness" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
        -artifact_prefix="$findings/" -print_final_stats=1 "$corpus" "${seeds[@]}"; then
        echo "!! $name found a fault: see $findings/" >&2
        return 1
    fi
}

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
    for harness in build/fuzz/fuzz/fuzz_*; do
        [ -f "$harness" ] && [ -x "$harness" ] && names+=("$(basename "${harness#build/fuzz/fuzz/fuzz_}")")
    done
fi
for name in "${names[@]}"; do
    [ -x "build/fuzz/fuzz/fuzz_$name" ] || { echo "no harness named $name" >&2; exit 2; }
done

status=0
if [ "$parallel" -le 1 ]; then
    for name in "${names[@]}"; do
        run_harness "$name" || status=1
    done
else
    mkdir -p build/fuzz/logs
    running=0
    for name in "${names[@]}"; do
        if [ "$running" -ge "$parallel" ]; then
            wait -n || status=1
            running=$((running - 1))
        fi
        echo "== $name (${seconds} s): build/fuzz/logs/$name.log"
        run_harness "$name" >"build/fuzz/logs/$name.log" 2>&1 &
        running=$((running + 1))
    done
    while [ "$running" -gt 0 ]; do
        wait -n || status=1
        running=$((running - 1))
    done
fi
exit $status

#!/usr/bin/env bash
# Builds the fuzzers (clang, address and undefined-behaviour sanitizers) and
# runs each for FUZZ_SECONDS (default 15) over its seed corpus in
# tests/fuzz/corpus; new inputs go to a scratch directory. Prints the runs.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-15}"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)" >/dev/null
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
status=0
pids=()
for fuzzer in menuFile options keyDecoder builderInput; do
    mkdir -p "$scratch/$fuzzer"
    ( build/fuzz/tests/fuzz/${fuzzer}Fuzzer -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        "$scratch/$fuzzer" "tests/fuzz/corpus/$fuzzer" >"$scratch/$fuzzer.log" 2>&1 ) &
    pids+=($!)
done
i=0
for fuzzer in menuFile options keyDecoder builderInput; do
    if wait "${pids[$i]}"; then
        runs=$(grep -E '^stat::number_of_executed_units' "$scratch/$fuzzer.log" | awk '{print $2}')
        echo "fuzz ${fuzzer}: ${runs:-?} runs in ${seconds} s, nothing found"
    else
        echo "fuzz ${fuzzer}: FAILED"
        tail -40 "$scratch/$fuzzer.log"
        status=1
    fi
    i=$((i + 1))
done
exit $status

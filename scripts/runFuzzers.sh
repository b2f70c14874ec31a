#!/usr/bin/env bash
# Builds the fuzzers (clang, coverage instrumentation in every library under
# test, address and undefined-behaviour sanitizers) and runs each for
# FUZZ_SECONDS (default 15, seed FUZZ_SEED, default 1) over its seed corpus in tests/fuzz/corpus; new
# inputs go to a scratch directory. Prints each fuzzer's runs, final coverage
# and corpus size; fails when a library carries no instrumentation.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-15}"
cmake --preset fuzz -DMENU_WERROR=ON >/dev/null
cmake --build --preset fuzz -j"$(nproc)" >/dev/null
fuzzers=(menuFile options keyDecoder builderInput builderRoundTrip shellSession builderEdit terminalReplay restrictedSettings)
status=0
# The code under test, not only the harness, must be instrumented: each
# library holds the coverage hooks of -fsanitize=fuzzer-no-link.
for library in shell builder screen virtualpc fuzzterminal restrictedrules; do
    hooks=$(nm "build/fuzz/lib${library}.a" 2>/dev/null | grep -c '__sanitizer_cov_trace_cmp' || true)
    if [ "${hooks:-0}" -eq 0 ]; then
        echo "fuzz: lib${library}.a carries no coverage instrumentation"
        status=1
    fi
done
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
pids=()
for fuzzer in "${fuzzers[@]}"; do
    mkdir -p "$scratch/$fuzzer" "$scratch/$fuzzer.tmp"
    # A fixed seed (FUZZ_SEED) makes a run repeatable; set another to explore.
    # Each fuzzer gets a temporary directory of its own, to be left empty.
    ( TMPDIR="$scratch/$fuzzer.tmp" build/fuzz/tests/fuzz/${fuzzer}Fuzzer -max_total_time="$seconds" -timeout=10 -print_final_stats=1 -seed="${FUZZ_SEED:-1}" \
        -artifact_prefix="$scratch/$fuzzer-" "$scratch/$fuzzer" "tests/fuzz/corpus/$fuzzer" >"$scratch/$fuzzer.log" 2>&1 ) &
    pids+=($!)
done
i=0
for fuzzer in "${fuzzers[@]}"; do
    if wait "${pids[$i]}" && [ -z "$(ls -A "$scratch/$fuzzer.tmp")" ]; then
        runs=$(grep -E '^stat::number_of_executed_units' "$scratch/$fuzzer.log" | awk '{print $2}')
        done_line=$(grep -E '#[0-9]+[[:space:]]+DONE' "$scratch/$fuzzer.log" | tail -1)
        cov=$(sed -nE 's/.*cov: ([0-9]+).*/\1/p' <<<"$done_line")
        corp=$(sed -nE 's/.*corp: ([0-9]+\/[0-9]+[a-zA-Z]*).*/\1/p' <<<"$done_line")
        echo "fuzz ${fuzzer}: ${runs:-?} runs in ${seconds} s, coverage ${cov:-?} edges, corpus ${corp:-?}, nothing found"
    else
        echo "fuzz ${fuzzer}: FAILED"
        ls -A "$scratch/$fuzzer.tmp" | sed 's/^/left behind: /'
        tail -40 "$scratch/$fuzzer.log"
        status=1
    fi
    i=$((i + 1))
done
exit $status

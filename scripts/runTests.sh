#!/usr/bin/env bash
# Installs what the tests need, builds the DOS and the Linux programs, and
# runs every test: the host suite (DOSBox, terminal and tmux tests included),
# the same suite under the address and undefined-behaviour sanitizers, and a
# short run of each fuzzer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/installPackages.sh cmake make g++ binutils clang libclang-rt-14-dev libgtest-dev libncurses-dev \
    dosbox xvfb xdotool tmux
jobs="$(nproc)"
cmake --preset dos >/dev/null
cmake --build --preset dos -j"$jobs"
cmake --preset host >/dev/null
cmake --build --preset host -j"$jobs"
MENU_REQUIRE_DOS=1 ctest --preset host -j"$jobs"
cmake --preset host-asan >/dev/null
cmake --build --preset host-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 ctest --preset host-asan -j"$jobs" -LE dos
scripts/runFuzzers.sh

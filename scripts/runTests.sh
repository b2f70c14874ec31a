#!/usr/bin/env bash
# Installs what the tests need, builds the DOS and the Linux programs, and
# runs every test (the DOSBox ones included).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/installPackages.sh cmake make g++ binutils libgtest-dev libncurses-dev dosbox xvfb xdotool tmux
jobs="$(nproc)"
cmake --preset dos >/dev/null
cmake --build --preset dos -j"$jobs"
cmake --preset host >/dev/null
cmake --build --preset host -j"$jobs"
MENU_REQUIRE_DOS=1 ctest --preset host -j"$jobs"

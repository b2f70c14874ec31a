#!/usr/bin/env bash
# Builds the shell for this terminal and runs it on the sample menu, in a
# scratch copy of examples/ (the hand-off file runit.bat is written there).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/installPackages.sh cmake make g++ libncurses-dev libgtest-dev
cmake --preset host >/dev/null
cmake --build --preset host -j"$(nproc)" --target menu KESTRIL >/dev/null
mkdir -p build/sample
cp examples/MENU.DAT examples/MORE.DAT examples/MENU.BAT build/sample/
cd build/sample
exec ../host/menu "$@"

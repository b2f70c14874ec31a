#!/usr/bin/env bash
# Builds the Linux programs and runs the menu on this terminal on the Linux
# sample menu, in build/sample: the sample files are copied there only when
# missing, so your edits there stay. Its items run Linux commands (menu and
# KESTRIL among them, from this build) and come back to the menu.
set -euo pipefail
cd "$(dirname "$0")/.."
say() { echo "runMenu: $*"; }
say "checking the packages the build needs"
scripts/installPackages.sh cmake make g++ libncurses-dev libgtest-dev libcrypt-dev
say "configuring the build in build/host"
cmake --preset host >/dev/null
# menu and KESTRIL, the programs cmake --install puts in place; the build's
# progress shown, its other lines not.
say "building menu and KESTRIL"
cmake --build --preset host -j"$(nproc)" --target menu KESTRIL | grep --line-buffered -E '^\[ *[0-9]+%\]' ||
    { say "the build failed: cmake --build --preset host --target menu shows why"; exit 1; }
mkdir -p build/sample
for f in MENU.DAT MORE.DAT; do
    [ -e "build/sample/$f" ] || cp "examples/linux/$f" build/sample/
done
cd build/sample
say "starting the menu on build/sample/MENU.DAT"
PATH="$(cd ../host && pwd):$PATH" exec ../host/menu "$@"

#!/usr/bin/env bash
# Builds the Linux programs and runs the shell on this terminal on the sample
# menu, in build/sample: the sample files are copied there only when missing,
# so your edits there stay; the hand-off file runit.bat is written there too.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/installPackages.sh cmake make g++ libncurses-dev libgtest-dev
cmake --preset host >/dev/null
# menu and KESTRIL, and vpc, which cmake --install puts in place with them.
cmake --build --preset host -j"$(nproc)" --target menu KESTRIL vpc >/dev/null
mkdir -p build/sample
for f in MENU.DAT MORE.DAT APPS.DAT MENU.BAT; do
    [ -e "build/sample/$f" ] || cp "examples/$f" build/sample/
done
cd build/sample
exec ../host/menu "$@"

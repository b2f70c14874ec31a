#!/usr/bin/env bash
# Builds the DOS programs and starts them in DOSBox, in a window, on the
# sample menu: MENU.BAT runs the whole cycle as on a real PC.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/installPackages.sh cmake make g++ binutils zip dosbox
cmake --preset dos >/dev/null
cmake --build --preset dos -j"$(nproc)" >/dev/null
drive=build/dosrun
rm -rf "$drive"
mkdir -p "$drive"
cmake -E chdir "$drive" cmake -E tar xf ../dos/MENUDIST.ZIP
exec dosbox -c "mount c \"$(cd "$drive" && pwd)\"" -c "c:" -c "MENU.BAT"

#!/usr/bin/env bash
# Makes the README's pictures from real runs of the DOS build in DOSBox
# (its own screenshots, Ctrl+F5): the sample menu in colour, the same on a
# monochrome adapter, the submenu, the builder, and the builder changing the
# sample menu (-E). Writes docs/pictures/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/installPackages.sh zip dosbox xvfb xdotool
[ -f build/dos/MENUSH.COM ] || { cmake --preset dos >/dev/null && cmake --build --preset dos >/dev/null; }
out=docs/pictures
mkdir -p "$out"
shoot() {   # NAME MACHINE RUN.BAT-TEXT KEYS
    local dir
    dir=$(mktemp -d)
    cp build/dos/MENUSH.COM build/dos/KESTRIL.COM examples/MENU.DAT examples/MORE.DAT "$dir/"
    printf '%b' "$3" > "$dir/RUN.BAT"
    DOSBOX_MACHINE="$2" tests/dos/realKeyboard.sh "$dir" "$4"
    cp "$(ls "$dir"/CAPTURE/*.png | head -1)" "$out/$1.png"
    rm -rf "$dir"
    echo "$out/$1.png"
}
shoot menu-colour svga_s3 '@echo off\r\nMENUSH\r\n' 'Right pause:700 ctrl+F5 pause:500'
shoot menu-monochrome hercules '@echo off\r\nMENUSH\r\n' 'Down pause:700 ctrl+F5 pause:500'
shoot submenu svga_s3 '@echo off\r\nMENUSH\r\n' 'End Return pause:700 ctrl+F5 pause:500'
shoot builder svga_s3 '@echo off\r\nKESTRIL NEW.DAT\r\n' \
    'o f f i c e Return n w p Return w o r d space p r o c e s s o r Return pause:700 ctrl+F5 pause:500'
shoot builder-edit svga_s3 '@echo off\r\nKESTRIL -E\r\n' 'pause:300 Return pause:200 Return pause:200 Return Return Return pause:700 ctrl+F5 pause:500'

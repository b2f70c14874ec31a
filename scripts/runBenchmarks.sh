#!/usr/bin/env bash
# Measures menu against dialog --menu and whiptail --menu on the same ten-item
# menu in an 80 x 25 pseudo-terminal, then the virtual PC and DOS figures, and
# prints them as tables. Figures are measured, not judged.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/installPackages.sh cmake make g++ binutils libgtest-dev libncurses-dev dialog whiptail dosbox
jobs="$(nproc)"
cmake --preset host >/dev/null && cmake --build --preset host -j"$jobs" >/dev/null
cmake --preset dos >/dev/null && cmake --build --preset dos -j"$jobs" >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
names=(Alpha Bravo Charlie Delta Echo Foxtrot Golf Hotel India Juliet)
{
    printf 'TEN ITEMS,,,\r\n'
    for n in "${names[@]}"; do printf '%s,The %s item,,%s.EXE\r\n' "$n" "$n" "$n"; done
} > "$work/MENU.DAT"
peerItems=()
for n in "${names[@]}"; do peerItems+=("$n" "The $n item"); done
bench=build/host/bench/terminalBench
(cd "$work" && "$OLDPWD/$bench" menu -- "$OLDPWD/build/host/menu") > "$work/results"
"$bench" dialog -- dialog --menu "TEN ITEMS" 25 80 10 "${peerItems[@]}" >> "$work/results"
"$bench" whiptail -- whiptail --menu "TEN ITEMS" 25 80 10 "${peerItems[@]}" >> "$work/results"

python3 - "$work/results" <<'PY'
import sys
rows = {}
for line in open(sys.argv[1]):
    name, *pairs = line.split()
    rows[name] = {k: float(v) for k, v in (p.split("=") for p in pairs)}
figures = [("first complete screen, ms", "first_ms"), ("bytes for it", "first_bytes"),
           ("Down: bytes", "down_bytes"), ("Down: ms", "down_ms"), ("Tab: bytes", "tab_bytes"),
           ("Tab: ms", "tab_ms"), ("first letter: bytes", "letter_bytes"), ("first letter: ms", "letter_ms"),
           ("CPU over 10 idle s, % of a core", "idle_cpu_percent"), ("bytes written while idle", "idle_bytes"),
           ("peak resident memory, KiB", "peak_kb")]
print("| figure (80 x 25 pty, ten items) | menu | dialog | whiptail | menu / best peer |")
print("|---|---|---|---|---|")
for label, key in figures:
    m, d, w = rows["menu"][key], rows["dialog"][key], rows["whiptail"][key]
    best = min(d, w)
    ratio = "-" if best == 0 else "%.2f" % (m / best)
    fmt = (lambda v: "%.3f" % v) if key == "idle_cpu_percent" else (lambda v: "%.1f" % v if v != int(v) else "%d" % v)
    print("| %s | %s | %s | %s | %s |" % (label, fmt(m), fmt(d), fmt(w), ratio))
PY
echo
build/host/bench/virtualBench | sed 's/^virtual /virtual PC: /'
echo
for com in MENUSH KESTRIL; do
    cmake -DELF="build/dos/$( [ $com = MENUSH ] && echo menucom || echo kestrilcom )" -DCOM="build/dos/$com.COM" \
        -P cmake/comSizeReport.cmake 2>&1 | sed 's/^-- /DOS: /'
done
# DOSBox from start to the first complete menu screen: MENU -R with an item
# that ends the shell, against the same run without the shell.
dos="$(mktemp -d)"
cp build/dos/MENUSH.COM build/dos/KEYSTUFF.COM "$dos/"
printf 'T,,,\r\nEND,,,(NEST)NOFILE.DAT\r\n' > "$dos/MENU.DAT"
printf '@echo off\r\nKEYSTUFF 1C0D\r\nMENUSH -R\r\n' > "$dos/WITH.BAT"
printf '@echo off\r\nKEYSTUFF 1C0D\r\n' > "$dos/WITHOUT.BAT"
run() { local s e; s=$(date +%s%N); SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy dosbox -c "mount c $dos" -c "c:" -c "call $1" -c exit >/dev/null 2>&1; e=$(date +%s%N); echo $(( (e - s) / 1000000 )); }
with=0; without=0
for _ in 1 2 3; do with=$((with + $(run WITH.BAT))); without=$((without + $(run WITHOUT.BAT))); done
echo "DOS: DOSBox run with the menu $((with / 3)) ms, without it $((without / 3)) ms: the menu's own share $(( (with - without) / 3 )) ms (mean of 3)"
rm -rf "$dos"

#!/usr/bin/env bash
# Measures menu against dialog --menu, whiptail --menu and bemenu (curses) on
# the same ten-item menu in an 80 x 25 pseudo-terminal, five interleaved
# rounds, medians; then the virtual PC and DOS figures. Figures are measured,
# not judged.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/installPackages.sh cmake make g++ binutils libgtest-dev libncurses-dev libvterm-dev dialog whiptail bemenu libbemenu-curses dosbox zip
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
mkdir -p "$work/big"
{
    printf 'FORTY-NINE ITEMS,,,\r\n'
    for i in $(seq 49); do printf 'ITEM%s,The item numbered %s,,RUN%s.EXE\r\n' "$i" "$i" "$i"; done
} > "$work/big/MENU.DAT"
printf '%s\n' "${names[@]}" > "$work/items.txt"
peerItems=()
for n in "${names[@]}"; do peerItems+=("$n" "The $n item"); done
bench="$PWD/build/host/bench/terminalBench"
menu="$PWD/build/host/menu"
# Interleaved: each round runs every program once, five rounds.
for round in 1 2 3 4 5; do
    (cd "$work" && "$bench" menu -- "$menu") >> "$work/results"
    (cd "$work/big" && "$bench" menu49 -- "$menu") >> "$work/results"
    "$bench" dialog -- dialog --menu "TEN ITEMS" 25 80 10 "${peerItems[@]}" >> "$work/results"
    "$bench" whiptail -- whiptail --menu "TEN ITEMS" 25 80 10 "${peerItems[@]}" >> "$work/results"
    if [ -e /usr/lib/x86_64-linux-gnu/bemenu/bemenu-renderer-curses.so ]; then
        BEMENU_BACKEND=curses "$bench" bemenu -- sh -c "bemenu -l 10 -p 'TEN ITEMS' < '$work/items.txt'" >> "$work/results"
    fi
done

python3 - "$work/results" <<'PY'
import sys, statistics
runs = {}
for line in open(sys.argv[1]):
    name, *pairs = line.split()
    runs.setdefault(name, []).append({k: float(v) for k, v in (p.split("=") for p in pairs)})
def med(name, key):
    vals = [r[key] for r in runs.get(name, []) if key in r]
    return statistics.median(vals) if vals else None
peers = [p for p in ("dialog", "whiptail", "bemenu") if p in runs]
figures = [("first complete screen, ms", "first_ms"), ("bytes for it", "first_bytes"),
           ("Down: bytes", "down_bytes"), ("Up: bytes", "up_bytes"), ("Tab: bytes", "tab_bytes"),
           ("End: bytes", "end_bytes"), ("first letter: bytes", "letter_bytes"), ("Down: ms", "down_ms"),
           ("1000-key burst, ms", "burst_ms"), ("bytes while idle 10 s (clock ticks)", "idle_bytes"),
           ("wake-ups while idle 10 s", "idle_wakeups"), ("CPU over 10 idle s, % of a core", "idle_cpu_percent"),
           ("peak resident memory (VmHWM), KiB", "peak_kb"), ("Esc to exit, ms", "esc_ms")]
fmt = lambda v: "—" if v is None else ("%.3f" % v if v < 1 and v != 0 else ("%d" % v if v == int(v) else "%.1f" % v))
print("| figure (80 x 25 pty, medians of 5 interleaved runs) | menu | " + " | ".join(peers) + " | menu / best peer |")
print("|---|---|" + "---|" * len(peers) + "---|")
for label, key in figures:
    m = med("menu", key)
    vals = [med(p, key) for p in peers]
    known = [v for v in vals if v is not None and v > 0]
    ratio = "—" if m is None or not known else "%.2f" % (m / min(known))
    print("| %s | %s | %s | %s |" % (label, fmt(m), " | ".join(fmt(v) for v in vals), ratio))
print("| 49-item menu, PgDn (window moves): bytes | %s | %s | — |" % (fmt(med("menu49", "pgdn_bytes")), " | ".join("—" for _ in peers)))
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

#!/usr/bin/env bash
# Measures menu against dialog --menu, whiptail --menu and bemenu (curses) on
# the same ten-item menu in an 80 x 25 pseudo-terminal, five interleaved
# rounds, medians with the lowest and highest, and a floor program (menu's
# first screen sent by the terminal machine's writer with no virtual PC and
# no shell: its start only); every program is started directly on the
# harness's core, with the locale set (C.UTF-8; menu also in C); then the
# virtual PC and DOS figures. The table starts with the date, the machine's
# cores and its load. Figures are measured, not judged. The cold start
# evicts the program's files from the page cache where nothing else maps
# them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/installPackages.sh cmake make g++ binutils libgtest-dev libncurses-dev libcrypt-dev libvterm-dev dialog whiptail bemenu libbemenu-curses dosbox zip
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
floor="$PWD/build/host/bench/floorMenu"
# The floor's screen: menu's first one as vpc draws it.
vpc="$PWD/build/host/vpc"
(cd "$work" && printf 'screen\n' | "$vpc" --script - menu >"$work/screen.txt")
# Interleaved: each round runs every program once, five rounds.
export LC_ALL=C.UTF-8
for _ in 1 2 3 4 5; do
    (cd "$work" && "$bench" menu -- "$menu") >> "$work/results"
    (cd "$work" && "$bench" floor --first-only -- "$floor" "$work/screen.txt") >> "$work/results"
    (cd "$work" && LC_ALL=C "$bench" menu-C -- "$menu") >> "$work/results"
    (cd "$work/big" && "$bench" menu49 -- "$menu") >> "$work/results"
    "$bench" dialog -- dialog --menu "TEN ITEMS" 25 80 10 "${peerItems[@]}" >> "$work/results"
    "$bench" whiptail -- whiptail --menu "TEN ITEMS" 25 80 10 "${peerItems[@]}" >> "$work/results"
    if [ -e /usr/lib/x86_64-linux-gnu/bemenu/bemenu-renderer-curses.so ]; then
        # Started directly (its items on standard input), so that the
        # figures are bemenu's and not a shell's.
        BEMENU_BACKEND=curses "$bench" bemenu --stdin "$work/items.txt" -- bemenu -l 10 -p "TEN ITEMS" >> "$work/results"
    fi
done

echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') on $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the end."
echo
python3 - "$work/results" <<'PY'
import sys, statistics
runs = {}
for line in open(sys.argv[1]):
    name, *pairs = line.split()
    runs.setdefault(name, []).append({k: float(v) for k, v in (p.split("=") for p in pairs)})
def values(name, key):
    return [r[key] for r in runs.get(name, []) if key in r]
def med(name, key):
    vals = values(name, key)
    return statistics.median(vals) if vals else None
peers = [p for p in ("dialog", "whiptail", "bemenu") if p in runs]
figures = [("first complete screen, ms", "first_ms"), ("the same from a cold page cache, ms", "cold_first_ms"),
           ("bytes for it", "first_bytes"), ("start-up CPU to it, ms", "startup_cpu_ms"),
           ("Down (one press): bytes", "down_bytes"), ("Up: bytes", "up_bytes"), ("Tab: bytes", "tab_bytes"),
           ("End: bytes", "end_bytes"), ("first letter: bytes", "letter_bytes"), ("Down: ms", "down_ms"),
           ("1000-key burst, ms", "burst_ms"), ("bytes while idle 10 s (clock ticks)", "idle_bytes"),
           ("wake-ups while idle 10 s", "idle_wakeups"), ("CPU over 10 idle s, % of a core", "idle_cpu_percent"),
           ("peak resident memory (VmHWM), KiB", "peak_kb"),
           ("proportional set size (PSS: shared pages divided among their users), KiB", "pss_kb"),
           ("Esc to exit, ms", "esc_ms")]
def fmt(v):
    if v is None: return "—"
    if v < 0: return "nothing"
    if v == int(v): return "%d" % v
    return "%.3f" % v if v < 1 else "%.1f" % v
def cell(name, key):
    vals = values(name, key)
    if not vals: return "—"
    m = statistics.median(vals)
    return fmt(m) if min(vals) == max(vals) else "%s (%s–%s)" % (fmt(m), fmt(min(vals)), fmt(max(vals)))
print("| figure (80 x 25 pty, C.UTF-8; median (min–max) of 5 interleaved runs) | menu | menu, LC_ALL=C | " + " | ".join(peers) + " | floor | menu / best peer | menu / floor |")
print("|---|---|---|" + "---|" * len(peers) + "---|---|---|")
def ratio(m, other):
    return "—" if m is None or m < 0 or other is None or other <= 0 else "%.2f" % (m / other)
for label, key in figures:
    m = med("menu", key)
    vals = [med(p, key) for p in peers]
    known = [v for v in vals if v is not None and v > 0]
    print("| %s | %s | %s | %s | %s | %s | %s |" % (label, cell("menu", key), cell("menu-C", key),
          " | ".join(cell(p, key) for p in peers), cell("floor", key), ratio(m, min(known) if known else None),
          ratio(m, med("floor", key))))
print("| 49-item menu, PgDn (window moves): bytes | %s | — | %s | — | — | — |" % (cell("menu49", "pgdn_bytes"), " | ".join("—" for _ in peers)))
PY
echo
build/host/bench/virtualBench | sed 's/^virtual /virtual PC: /'
echo
for com in MENUSH KESTRIL; do
    cmake -DELF="build/dos/$( [ $com = MENUSH ] && echo menucom || echo kestrilcom )" -DCOM="build/dos/$com.COM" \
        -P cmake/comSizeReport.cmake 2>&1 | sed 's/^-- /DOS: /'
done
# DOSBox from start to the first complete menu screen: MENU -R with an item
# that ends the shell, against the same batch without the shell, 20 runs to
# a batch (one DOSBox session costs far more than one run), three batches.
dos="$(mktemp -d)"
cp build/dos/MENUSH.COM build/dos/KEYSTUFF.COM "$dos/"
printf 'T,,,\r\nEND,,,(NEST)NOFILE.DAT\r\n' > "$dos/MENU.DAT"
{ printf '@echo off\r\n'; for _ in $(seq 20); do printf 'KEYSTUFF 1C0D\r\nMENUSH -R\r\n'; done; } > "$dos/WITH.BAT"
{ printf '@echo off\r\n'; for _ in $(seq 20); do printf 'KEYSTUFF 1C0D\r\n'; done; } > "$dos/WITHOUT.BAT"
run() { local s e; s=$(date +%s%N); SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy dosbox -c "mount c $dos" -c "c:" -c "call $1" -c exit >/dev/null 2>&1; e=$(date +%s%N); echo $(( (e - s) / 1000 )); }
shares=()
for _ in 1 2 3; do
    with=$(run WITH.BAT); without=$(run WITHOUT.BAT)
    shares+=("$(( (with - without) / 20 ))")
done
mapfile -t sorted < <(printf '%s\n' "${shares[@]}" | sort -n)
echo "DOS: the menu's own share of a DOSBox run, per run, batches of 20: median ${sorted[1]} us (${sorted[0]}-${sorted[2]} us over 3 batches)"
rm -rf "$dos"

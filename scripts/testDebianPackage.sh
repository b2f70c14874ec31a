#!/usr/bin/env bash
# One stage of the test command: builds the Debian package (without its
# tests, which the test command has run already), checks it with lintian
# (no error or warning, the pedantic tags included), installs it into a
# scratch root with dpkg --root, runs menu --version and the sample menu
# there, unpacks Debian's own menu package beside it, purges both and looks
# that nothing is left. Its last line says
# "Debian package: passed" or why not; the exit status is 1 on a failure.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
scratch=$(mktemp -d /tmp/menushell-debtest.XXXXXX)
tmux="tmux -S $scratch/tmux"
cleanup() {
    $tmux kill-server 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
    echo "Debian package: FAILED: $*"
    exit 1
}
DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" scripts/buildDebianPackage.sh "$scratch/out" >/dev/null ||
    fail "the build (scripts/buildDebianPackage.sh says why)"
deb=$(ls "$scratch"/out/menushell_*.deb)
lintian --pedantic --display-info --fail-on error,warning "$deb" "$scratch"/out/*.changes 2>&1 | grep -v '^running with root' |
    tee "$scratch/lintian.txt"
[ "${PIPESTATUS[0]}" -eq 0 ] || fail "lintian: $(grep -m1 "^[EW]:" "$scratch/lintian.txt")"

# A scratch root holding only dpkg's database: the package's dependencies
# are the host's, so they are not checked there.
root="$scratch/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
find "$root" | sort >"$scratch/before.txt"
dpkg --root="$root" --force-not-root --force-depends --log=/dev/null -i "$deb" >"$scratch/dpkg.txt" 2>&1 ||
    fail "dpkg -i: $(tail -3 "$scratch/dpkg.txt")"
version=$("$root/usr/bin/menu" --version) || fail "menu --version"
[[ $version == "menu (menushell) "* ]] || fail "menu --version said: $version"
# The installed sample, in a terminal, from a directory without a menu file.
mkdir "$scratch/here"
title=$(head -1 "$root/usr/share/menushell/linux/MENU.DAT" | cut -d, -f1)
$tmux new-session -d -x 80 -y 25 "cd '$scratch/here' && TERM=xterm HOME='$scratch/here' XDG_CONFIG_HOME= \
    '$root/usr/bin/menu'; echo EXITCODE=\$?; sleep 5"
shown=
for _ in $(seq 100); do
    if $tmux capture-pane -p -t 0 | grep -q "$title"; then shown=yes; break; fi
    sleep 0.05
done
[ -n "$shown" ] || fail "the installed sample was not shown: $($tmux capture-pane -p -t 0 | head -5)"
$tmux send-keys -t 0 Escape
ended=
for _ in $(seq 100); do
    if $tmux capture-pane -p -t 0 | grep -q "EXITCODE=0"; then ended=yes; break; fi
    sleep 0.05
done
[ -n "$ended" ] || fail "the menu did not end with 0 after Esc"
# Beside Debian's own menu package: its files unpack over no file of this
# package's (an overwrite is refused at unpacking). Where the archive
# cannot be reached, the line says so and the check is left out.
if (cd "$scratch" && apt-get download menu >/dev/null 2>&1); then
    dpkg --root="$root" --force-not-root --force-depends --log=/dev/null --unpack "$scratch"/menu_*.deb \
        >"$scratch/dpkg.txt" 2>&1 || fail "beside Debian's menu: $(grep -m1 -i "overwrite\|error" "$scratch/dpkg.txt")"
    dpkg --root="$root" --force-not-root --force-depends --log=/dev/null --purge menu >"$scratch/dpkg.txt" 2>&1 ||
        fail "dpkg --purge menu: $(tail -3 "$scratch/dpkg.txt")"
    echo "Debian package: unpacks beside Debian's menu package"
else
    echo "Debian package: Debian's menu package could not be downloaded; not tried beside it"
fi
dpkg --root="$root" --force-not-root --log=/dev/null --purge menushell >"$scratch/dpkg.txt" 2>&1 ||
    fail "dpkg --purge: $(tail -3 "$scratch/dpkg.txt")"
rm -f "$root"/var/lib/dpkg/*-old "$root/var/lib/dpkg/lock"* "$root/var/lib/dpkg/triggers/Lock"
find "$root" | sort >"$scratch/after.txt"
# Only dpkg's own bookkeeping may be new: no file of the package, and
# nothing of it in dpkg's info directory.
left=$(comm -13 "$scratch/before.txt" "$scratch/after.txt" |
    grep -v "^$root/var/lib/dpkg/\(info/format\|status\|status-old\|available\|diversions\|statoverride\|triggers\)\(/.*\)\?$")
[ -z "$left" ] || fail "left after the purge: $left"
echo "Debian package: passed"

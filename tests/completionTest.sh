#!/usr/bin/env bash
# The bash completion of menu and KESTRIL: each case is a command line and
# what completing its last word offers. Takes the completion file.
set -u
file=$(realpath "$1")
dir=$(mktemp -d /tmp/menucompletion.XXXXXX)
trap 'rm -rf "$dir"' EXIT
cd "$dir" && mkdir -p sub && touch MENU.DAT more.dat notes.txt sub/APPS.DAT
# shellcheck disable=SC1090
source "$file"
failed=0
offers() {   # COMMAND WORDS...: what completing the last word offers, sorted
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMPREPLY=()
    local function
    function=$(complete -p "$1" | sed -E 's/.*-F ([^ ]+) .*/\1/')
    "$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]:-}"
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}
check() {   # WANTED COMMAND WORDS...
    local wanted=$1 got
    shift
    got=$(offers "$@")
    if [ "$got" != "$wanted" ]; then
        echo "completing '$*': got '$got', wanted '$wanted'"
        failed=1
    fi
}
check '--hand-off --hash-password --help ' menu --h
check '--print ' menu --pr
check '--restricted ' menu --print --re
check 'MENU.DAT more.dat sub ' menu ''
check 'sub/APPS.DAT ' menu sub/
check '--help ' KESTRIL --he
check '--version ' kestril --v
check 'MENU.DAT more.dat sub ' kestril -E ''
[ "$failed" -eq 0 ] && echo "the completions offer what they should"
exit "$failed"

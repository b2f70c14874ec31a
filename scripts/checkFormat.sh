#!/usr/bin/env bash
# Checks that the C++ sources have the layout of .clang-format (the tables
# laid out by hand are fenced with clang-format off/on). Prints each file
# that differs and ends with 1 then.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
status=0
while IFS= read -r f; do
    if ! clang-format --dry-run -Werror "$f" >/dev/null 2>&1; then
        echo "not formatted: $f (clang-format -i $f)"
        status=1
    fi
done < <(git ls-files '*.cpp' '*.h' | grep -v '^tests/fuzz/corpus/')
[ $status -eq 0 ] && echo "the layout holds"
exit $status

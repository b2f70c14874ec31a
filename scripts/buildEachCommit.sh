#!/usr/bin/env bash
# Builds every commit of a branch on its own, as git bisect needs them: for
# each commit after BASE (default: the last landed commit, as
# scripts/landedCommit.sh finds it) up to HEAD, a checkout in one scratch
# worktree, the format check, and the host and dos builds with warnings as
# errors, each commit's build on top of the one before it, so that only
# what a commit changes is compiled again. Prints one line per commit and
# ends with "N built, N failed"; exit 1 when any failed. Use it before you
# submit; the test command runs it too.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
base="${1:-$(scripts/landedCommit.sh)}"
if [ -z "$base" ]; then
    echo "usage: scripts/buildEachCommit.sh BASE   (the commit the branch starts after)"
    exit 2
fi
commits=$(git rev-list --reverse "$base..HEAD")
scratch="$(mktemp -d)"
trap 'git worktree remove --force "$scratch/tree" >/dev/null 2>&1; rm -rf "$scratch"' EXIT
git worktree add --detach "$scratch/tree" HEAD >/dev/null 2>&1 || { echo "no worktree could be made"; exit 1; }
built=0
failed=0
for commit in $commits; do
    subject="$(git log -1 --format=%s "$commit")"
    if (cd "$scratch/tree" && git checkout -q --detach "$commit" && scripts/checkFormat.sh >/dev/null &&
        for preset in host dos; do
            cmake --preset "$preset" -DMENU_WERROR=ON >/dev/null && cmake --build --preset "$preset" -j"$(nproc)" >/dev/null ||
                exit 1
        done) >"$scratch/log" 2>&1; then
        built=$((built + 1))
        echo "built   ${commit:0:10} $subject"
    else
        failed=$((failed + 1))
        echo "FAILED  ${commit:0:10} $subject"
        tail -5 "$scratch/log" | sed 's/^/        /'
    fi
done
echo "$built built, $failed failed"
[ "$failed" -eq 0 ]

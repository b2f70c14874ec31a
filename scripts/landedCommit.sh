#!/usr/bin/env bash
# Prints the last landed commit: the one a submitted series starts after,
# so that scripts/buildEachCommit.sh builds the series and nothing older.
#  - On a branch that is not yet on main (origin/main, else the local
#    main): the newest commit that is an ancestor of both HEAD and main.
#  - On main itself (CI's fresh clone of the submitted main, where
#    origin/main is HEAD): the commit recorded in .ci/landed, which whoever
#    lands a series sets to main's tip before it (see CONTRIBUTING.md).
# Exit 1, saying why, when neither gives an ancestor of HEAD.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
for main in refs/remotes/origin/main refs/heads/main; do
    git rev-parse -q --verify "$main^{commit}" >/dev/null || continue
    git merge-base --is-ancestor HEAD "$main" && continue   # HEAD is on main already
    base=$(git merge-base HEAD "$main") && { echo "$base"; exit 0; }
done
if [ ! -s .ci/landed ]; then
    echo "no main to compare with and no .ci/landed" >&2
    exit 1
fi
recorded=$(tr -d '[:space:]' <.ci/landed)
if ! git rev-parse -q --verify "$recorded^{commit}" >/dev/null; then
    echo ".ci/landed names $recorded, which this clone lacks (a shallow clone? fetch the whole history)" >&2
    exit 1
fi
if ! git merge-base --is-ancestor "$recorded" HEAD; then
    echo ".ci/landed names $recorded, which is not an ancestor of HEAD" >&2
    exit 1
fi
git rev-parse "$recorded"

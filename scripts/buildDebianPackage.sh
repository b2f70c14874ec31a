#!/usr/bin/env bash
# Builds the Debian package from this tree, as a Debian maintainer would
# from its packaging/debian: the tree's files (as git tracks them, with
# their edits) copied into a scratch directory, packaging/debian as debian/,
# then dpkg-buildpackage. The .deb and the .changes land in OUT (default
# build/debian). DEB_BUILD_OPTIONS is passed on (nocheck skips the tests).
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/debian}")
scratch=$(mktemp -d /tmp/menushell-deb.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
version=$(dpkg-parsechangelog -l packaging/debian/changelog -S Version)
tree="$scratch/menushell-$version"
mkdir -p "$tree"
git ls-files -z | while IFS= read -r -d '' f; do
    [ -e "$f" ] && cp -a --parents -- "$f" "$tree"
done
cp -a packaging/debian "$tree/debian"
# Every file stamped with the last commit's date, so that the build is the
# same from any checkout.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
export SOURCE_DATE_EPOCH
(cd "$tree" && dpkg-buildpackage -us -uc -b) >"$scratch/build.log" 2>&1 || {
    tail -40 "$scratch/build.log"
    echo "buildDebianPackage: dpkg-buildpackage failed"
    exit 1
}
mkdir -p "$out"
cp "$scratch"/*.deb "$scratch"/*.changes "$scratch"/*.buildinfo "$out"/
echo "buildDebianPackage: $(cd "$out" && ls ./*.deb) in $out"

#!/usr/bin/env bash
# Installs what the tests need, builds the DOS and the Linux programs, and
# runs every test: shellcheck on the scripts, the host suite (DOSBox,
# terminal and tmux tests included), clang-tidy on the host sources, the
# same suite under the address and undefined-behaviour sanitizers, the
# unit tests under them with DOS's buffer lengths, a short run of each
# fuzzer, a build of each commit of the submitted range, and a look for
# anything they left in /tmp.
# Every stage runs; the last line counts them all, "N passed, N failed",
# and the exit status is 1 when anything failed.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
scripts/installPackages.sh cmake make g++ binutils clang libclang-rt-14-dev libgtest-dev libncurses-dev \
    libcrypt-dev libvterm-dev dosbox xvfb xdotool tmux screen unzip zip qemu-system-x86 mtools clang-format \
    openssh-server openssh-client less acl shellcheck clang-tidy debhelper lintian dpkg-dev fakeroot \
    bash-completion vim git procps s-nail || exit 1
jobs="$(nproc)"
log="$(mktemp -d)"
trap 'rm -rf "$log"' EXIT
passed=0
failed=0
# What the tests make in /tmp (scratch directories, tmux sockets), to be
# gone when they end: one stage.
leftovers() { ls -d /tmp/menu* "/tmp/tmux-$(id -u)"/menu* 2>/dev/null | sort; }
before="$(leftovers)"

# A build that fails counts as one failure and skips what needs it.
build() {
    if cmake --preset "$1" -DMENU_WERROR=ON >/dev/null && cmake --build --preset "$1" -j"$jobs"; then
        return 0
    fi
    echo "build of $1 FAILED"
    failed=$((failed + 1))
    return 1
}

# Adds up ctest's "N% tests passed, F tests failed out of T".
count_ctest() {
    local summary total bad
    summary=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -1)
    if [ -z "$summary" ]; then
        echo "no test summary in $2"
        failed=$((failed + 1))
        return
    fi
    bad=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$summary")
    total=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$summary")
    passed=$((passed + total - bad))
    failed=$((failed + bad))
}

# The layout of the sources, as .clang-format has it: one stage.
if scripts/checkFormat.sh; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
# The shell scripts, shellcheck's warnings and errors: one stage.
if shellcheck -S warning scripts/*.sh tests/*/*.sh .ci/run; then
    passed=$((passed + 1))
else
    echo "shellcheck FAILED"
    failed=$((failed + 1))
fi
build dos
if build ci; then
    ctest --preset ci -j"$jobs" 2>&1 | tee "$log/host.txt"
    count_ctest "$log/host.txt" "the host tests"
    # clang-tidy (.clang-tidy's checks) over what the host build compiles,
    # any finding a failure: one stage.
    if run-clang-tidy -p build/host -j "$jobs" -quiet \
        "$PWD/(apps|bench|builder|linux|pc|screen|shell|tests)/" >"$log/tidy.txt" 2>&1; then
        passed=$((passed + 1))
    else
        grep -E 'warning:|error:' "$log/tidy.txt"
        echo "clang-tidy FAILED"
        failed=$((failed + 1))
    fi
fi
if build host-asan; then
    ASAN_OPTIONS=detect_leaks=1 ctest --preset host-asan -j"$jobs" -LE 'dos|terminal' 2>&1 | tee "$log/asan.txt"
    count_ctest "$log/asan.txt" "the sanitizer tests"
    # The terminal programs in tmux and pseudo-terminals without the leak
    # check at their exit: a program whose window a test closes was seen
    # held for ever in LeakSanitizer's stop of its threads, spinning, after
    # the test had passed. The address and undefined-behaviour checks stay.
    ASAN_OPTIONS=detect_leaks=0 ctest --preset host-asan -j"$jobs" -L terminal 2>&1 | tee "$log/asanTerminal.txt"
    count_ctest "$log/asanTerminal.txt" "the sanitizer tests of the terminal programs"
fi
# The programs with DOS's buffer lengths (pc/dos/machineRoom.h) under the
# sanitizers: an overrun the host's larger buffers would hide shows here.
if build dos-room; then
    ASAN_OPTIONS=detect_leaks=1 ctest --preset dos-room -j"$jobs" 2>&1 | tee "$log/dosRoom.txt"
    count_ctest "$log/dosRoom.txt" "the unit tests with DOS's buffer lengths"
fi
scripts/runFuzzers.sh 2>&1 | tee "$log/fuzz.txt"
fuzz_ok=$(grep -c 'nothing found$' "$log/fuzz.txt" || true)
fuzz_bad=$(grep -cE 'FAILED|carries no coverage' "$log/fuzz.txt" || true)
passed=$((passed + fuzz_ok))
failed=$((failed + fuzz_bad))
if [ "$fuzz_ok" -eq 0 ] && [ "$fuzz_bad" -eq 0 ]; then
    failed=$((failed + 1))
fi

# Every commit of the submitted range, from the last landed one, built on
# its own (host and dos, warnings as errors), so that git bisect can stop
# anywhere: one stage per commit.
if base="$(scripts/landedCommit.sh)"; then
    scripts/buildEachCommit.sh "$base" 2>&1 | tee "$log/eachCommit.txt"
    summary=$(grep -E '^[0-9]+ built, [0-9]+ failed$' "$log/eachCommit.txt" | tail -1)
    if [ -n "$summary" ]; then
        passed=$((passed + ${summary%% *}))
        failed=$((failed + $(sed -E 's/.* ([0-9]+) failed$/\1/' <<<"$summary")))
    else
        echo "no summary from scripts/buildEachCommit.sh"
        failed=$((failed + 1))
    fi
else
    failed=$((failed + 1))
fi

# The Debian package built from packaging/debian, linted, installed into a
# scratch root, run and purged: one stage.
if scripts/testDebianPackage.sh; then passed=$((passed + 1)); else failed=$((failed + 1)); fi

left="$(comm -13 <(echo "$before") <(leftovers))"
if [ -z "$left" ]; then
    passed=$((passed + 1))
else
    echo "left behind by the tests:" $left
    failed=$((failed + 1))
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]

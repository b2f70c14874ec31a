#!/usr/bin/env bash
# The layer rule, checked: the programs (shell/, builder/) call no machine
# function of pc/pc.h and include none of pc/ but its facts; screen/ and the
# machines include no program's header. Prints what breaks it; exit 1 then.
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1
status=0
# The seam's functions, from its one list: every call the list holds, each
# a line that starts with SEAM_CALL, must be read, or the check would miss
# the calls it could not read.
functions=$(sed -nE 's/^SEAM_CALL[A-Z_]*\([A-Za-z]+, [^,]+, ([A-Za-z]+),.*/\1/p' pc/seamCalls.def | paste -sd'|')
read=$(echo "$functions" | tr '|' '\n' | grep -c .)
listed=$(grep -cE '^SEAM_CALL[A-Z_]*\(' pc/seamCalls.def)
if [ "$read" -ne "$listed" ] || [ "$listed" -eq 0 ]; then
    echo "read $read of the $listed seam calls in pc/seamCalls.def: each must name its function on its first line"
    exit 1
fi
seam="\\b($functions)\\("
if grep -nE "$seam" shell/*.cpp shell/*.h builder/*.cpp builder/*.h; then
    echo "a program calls the machine seam: use screen/'s services"
    status=1
fi
if grep -nE '#include "pc/' shell/* builder/* | grep -v '"pc/machineFacts.h"'; then
    echo "a program includes pc/ beyond its facts"
    status=1
fi
# screen/'s headers give the programs the facts, not the seam; only the DOS
# services, which are the seam's calls under the programs' names, inline.
if grep -nE '#include "pc/pc.h"' screen/*.h | grep -v '^screen/dosServices.h:'; then
    echo "a screen/ header hands the programs the seam: include pc/machineFacts.h"
    status=1
fi
if grep -nE '#include "(shell|builder)/' screen/* pc/*/* pc/*.h; then
    echo "screen/ or a machine includes a program"
    status=1
fi
# The Linux host: only the mains of apps/ (and the tests) include it, and it
# reaches the programs through their one-line entry headers only.
if grep -nE '#include "linux/' shell/* builder/* screen/* pc/*/* pc/*.h; then
    echo "a program, screen/ or a machine includes the Linux host: only apps/ does"
    status=1
fi
if grep -nE '#include "(shell|builder)/' linux/* | grep -vE '"(shell/menuMain|builder/kestrilMain)\.h"'; then
    echo "the Linux host includes a program's internals: use shell/menuMain.h or builder/kestrilMain.h"
    status=1
fi
if grep -nE '#include "screen/' linux/* | grep -vE '"screen/(text|handOffWords)\.h"'; then
    echo "the Linux host includes screen/ beyond its text routines and the hand-off's words"
    status=1
fi
[ $status -eq 0 ] && echo "the layers hold"
exit $status

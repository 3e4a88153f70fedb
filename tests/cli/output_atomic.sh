#!/usr/bin/env bash
# A result file is replaced whole or not at all: output_atomic.sh QUILVEN MAKE_SYNTHETIC_MAF
#
# (a) Runs killed (SIGKILL, SIGTERM) during the search and while the result is being written
#     leave under the target name either the previous file or the complete new result, never a
#     cut table; SIGTERM leaves no temporary file behind.
# (b) Two runs at once with the same -o leave one of their two complete results and no
#     temporary file.
# The input is a synthetic alignment with many planted helices, so that clustering and writing
# the table take a measurable time in which the temporary file can be caught.
set -euo pipefail
source "$(dirname "$0")/script_common.sh"

need_args 2 "QUILVEN MAKE_SYNTHETIC_MAF" "$@"
quilven=$(realpath "$1")
synthetic=$(realpath "$2")
enter_work atomic

"$synthetic" -o input.maf --columns 40000 --helices 2000 --species 10 > /dev/null
# The header echoes the command line: every run below is called the same way from this folder.
run() { "$quilven" input.maf -a hg38 "$@" > /dev/null 2>&1; }
run -o result.bed && mv result.bed complete.bed
run -o result.bed --cluster 50 && mv result.bed complete50.bed
[ "$(wc -l < complete.bed)" -gt 1000 ] || fail "the undisturbed result is too small to test"
printf '# the previous result, kept until a new one is complete\n' > previous.bed

temporaries() { compgen -G 'result.bed.partial-*' || true; }

# Starts a run over the previous result, kills it with the signal after the delay, or, for
# "writing", as soon as it reports that it writes the result, and checks what is left.
kill_run() {
    local signal=$1 delay=$2 caught=no
    cp previous.bed result.bed
    rm -f result.bed.partial-* run.log
    "$quilven" input.maf -a hg38 -o result.bed > run.log 2>&1 &
    local pid=$!
    if [ "$delay" = writing ]; then
        while kill -0 "$pid" 2> /dev/null && ! grep -qs '^# Writing results' run.log; do :; done
    else
        sleep "$delay"
    fi
    if [ -n "$(temporaries)" ]; then caught=yes; fi
    kill "-$signal" "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
    if ! cmp -s result.bed previous.bed && ! cmp -s result.bed complete.bed; then
        fail "SIG$signal after $delay: result.bed is neither the previous nor the complete result"
    fi
    if [ "$signal" = TERM ] && [ -n "$(temporaries)" ]; then
        fail "SIGTERM after $delay left $(temporaries)"
    fi
    [ $caught = no ] || caught_writing=$((caught_writing + 1))
}

caught_writing=0
for signal in KILL TERM; do
    for delay in 0.1 writing writing; do kill_run "$signal" "$delay"; done
done
[ $caught_writing -gt 0 ] || fail "no kill landed while the result was being written"

# Two runs at once, one with another cutoff so that their tables differ.
cp previous.bed result.bed
"$quilven" input.maf -a hg38 -o result.bed > /dev/null 2>&1 &
first=$!
"$quilven" input.maf -a hg38 -o result.bed --cluster 50 > /dev/null 2>&1 &
second=$!
wait "$first" || fail "the first of two concurrent runs failed"
wait "$second" || fail "the second of two concurrent runs failed"
if ! cmp -s result.bed complete.bed && ! cmp -s result.bed complete50.bed; then
    fail "two runs at once left a result that is neither run's complete table"
fi
[ -z "$(temporaries)" ] || fail "two runs at once left $(temporaries)"

[ $failed -eq 0 ] || exit 1
echo "kills that found a temporary file: $caught_writing of 6"

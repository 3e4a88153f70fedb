#!/usr/bin/env bash
# Outputs that a case folder cannot set up: output_streams.sh QUILVEN
#   a read-only result file, an output that is a hard link of the alignment, failures found
#   before the search, standard output that cannot be written or is closed, a closed stderr.
set -euo pipefail
source "$(dirname "$0")/script_common.sh"

need_args 1 "QUILVEN" "$@"
quilven=$(realpath "$1")
fixture=$(realpath "$(dirname "$0")/fixtures/two_stems.maf")
enter_work streams
cp "$fixture" input.maf

# expect_failure NAME STDERR_LINE ARGS...: exit 1, the line on stderr, no search started.
expect_failure() {
    local name=$1 line=$2 status=0
    shift 2
    "$quilven" "$@" > out.txt 2> err.txt || status=$?
    [ $status -eq 1 ] || fail "$name: exit status $status, expected 1"
    grep -qxF "$line" err.txt || fail "$name: stderr lacks: $line (has: $(cat err.txt))"
    if grep -q '^# Starting search!' out.txt; then fail "$name: the search started"; fi
}

printf '# kept\n' > readonly.bed
chmod 444 readonly.bed
expect_failure "read-only result" "Error writing result file readonly.bed: the file is read-only" \
    input.maf -a hg18 -o readonly.bed
[ "$(cat readonly.bed)" = "# kept" ] || fail "the read-only result file was changed"

ln input.maf hardlink.maf
expect_failure "hard link of the alignment" \
    "Error writing result file hardlink.maf: the same file as the input input.maf, which it would overwrite" \
    input.maf -a hg18 -o hardlink.maf
cmp -s input.maf "$fixture" || fail "the alignment was changed through its hard link"

expect_failure "missing --dif" "Error reading dens in file! missing.txt: No such file or directory" \
    input.maf -a hg18 --dif missing.txt -o result.bed
expect_failure "missing --annotate" "Error opening annotation file: missing.bed: No such file or directory" \
    input.maf -a hg18 --annotate missing.bed -o result.bed
expect_failure "unwritable --dof" \
    "Error writing density file missing_dir/d.txt: No such file or directory" \
    input.maf -a hg18 --dof missing_dir/d.txt -o result.bed
[ ! -e result.bed ] || fail "a failed run wrote result.bed"

# A listing that cannot be written fails the run, and the earlier result stays.
printf '# previous\n' > result.bed
status=0
"$quilven" input.maf -a hg18 -v 2 -o result.bed > /dev/full 2> err.txt || status=$?
[ $status -eq 1 ] || fail "-v 2 > /dev/full: exit status $status, expected 1"
grep -qxF "Error writing standard output: No space left on device" err.txt ||
    fail "-v 2 > /dev/full: stderr lacks the message (has: $(cat err.txt))"
[ "$(cat result.bed)" = "# previous" ] || fail "-v 2 > /dev/full replaced the earlier result"

# A closed standard output: the result file must not take descriptor 1 and get the listing.
status=0
"$quilven" input.maf -a hg18 -o closed.bed >&- 2> err.txt || status=$?
[ $status -eq 1 ] || fail "closed stdout: exit status $status, expected 1"
grep -q "^Error writing standard output: it is closed" err.txt ||
    fail "closed stdout: stderr lacks the message (has: $(cat err.txt))"
[ ! -e closed.bed ] || fail "closed stdout: closed.bed was written"

# A closed standard error costs nothing but the messages.
"$quilven" input.maf -a hg18 -o open.bed > /dev/null
status=0
"$quilven" input.maf -a hg18 -o closed_err.bed > out.txt 2>&- || status=$?
[ $status -eq 0 ] || fail "closed stderr: exit status $status, expected 0"
# The second header line echoes the command line, which names the file.
cmp -s <(tail -n +3 open.bed) <(tail -n +3 closed_err.bed) || fail "closed stderr: the result differs"
grep -q '^# Good bye!' out.txt || fail "closed stderr: the listing is incomplete"

exit $failed

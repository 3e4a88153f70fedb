#!/usr/bin/env bash
# Runs one end-to-end case: run_case.sh BUILD_DIR CASE_DIR
#
# A case is a folder holding:
#   args              the arguments, split at white space: quilven $(cat args)
#   input files       whatever args names, typed by hand, or a symbolic link to a shared input
#                     in ../fixtures/ (links are followed when the case is copied)
#   expected.status   exit status (default 0)
#   expected.stdout   lines that must appear in standard output, whole lines, in this order;
#                     other lines may come before, between and after them, so a case lists only
#                     the lines it is about. The "Compute time" line is dropped beforehand.
#   expected.stderr   the same rule for standard error
#   expected.bed      compared exactly with the result file named by -o in args
#                     (quilven_clusters.bed without -o)
#   expected.<name>   any other: compared exactly with the file <name> the run produced
#
# The folder is copied to a temporary directory and the run happens there, with BUILD_DIR first
# on PATH, so file names and the echoed command line read as they stand in args.
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 BUILD_DIR CASE_DIR" >&2
    exit 2
fi
build_dir=$(cd "$1" && pwd)
case_dir=$2
[ -d "$case_dir" ] || case_dir="$(dirname "$0")/$case_dir"
case_dir=$(cd "$case_dir" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/quilven_case.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp -RL "$case_dir"/. "$work"/
cd "$work"

read -r -a args < <(tr '\n' ' ' < args; echo)
status=0
PATH="$build_dir:$PATH" quilven "${args[@]}" > actual.stdout.raw 2> actual.stderr || status=$?
grep -v 'Compute time' actual.stdout.raw > actual.stdout || true

failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

# Prints the first expected line that is not found, in order, among the actual lines.
first_missing_line() {
    awk 'BEGIN { n = 0; i = 0 }
         NR == FNR { want[n++] = $0; next }
         i < n && $0 == want[i] { i++ }
         END { if (i < n) { print want[i]; exit 1 } }' "$1" "$2"
}

expected_status=0
[ -f expected.status ] && expected_status=$(tr -d ' \n' < expected.status)
[ "$status" = "$expected_status" ] || fail "exit status $status, expected $expected_status"

for stream in stdout stderr; do
    [ -s "expected.$stream" ] || continue  # an empty list asks for nothing
    if ! missing=$(first_missing_line "expected.$stream" "actual.$stream"); then
        fail "$stream lacks, in order, the line: $missing"
    fi
done

result_file=quilven_clusters.bed
for ((i = 0; i < ${#args[@]}; i++)); do
    case ${args[i]} in
        -o) [ $((i + 1)) -lt ${#args[@]} ] && result_file=${args[i + 1]} ;;
        -o?*) result_file=${args[i]#-o} ;;
    esac
done

for expected in expected.*; do
    name=${expected#expected.}
    case $name in
        status | stdout | stderr | '*') continue ;;
        bed) produced=$result_file ;;
        *) produced=$name ;;
    esac
    if [ ! -f "$produced" ]; then
        fail "no file $produced was written"
    elif ! diff -u "$expected" "$produced"; then
        fail "$produced differs from $expected"
    fi
done

if [ $failed -ne 0 ]; then
    echo "---- quilven ${args[*]}"
    echo "---- stdout"
    cat actual.stdout
    echo "---- stderr"
    cat actual.stderr
    exit 1
fi

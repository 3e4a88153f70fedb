#!/usr/bin/env bash
# -t N changes nothing but the time taken: threads_identical.sh [--quick] QUILVEN FIXTURES [DATA]
#   every case runs with -t 1, 2, 3 and 8; the result file, the -v 2 listing (less its timing
#   line and the -t of the echoed command line) and the BEDPE file must be the same bytes.
#   FIXTURES holds the small alignments of the end-to-end cases; DATA, when the folder exists,
#   the real alignments, whose thousands of stems are clustered in several pieces at once.
#   --quick runs one case of the real alignments only (for the slow thread-sanitizer build).
set -euo pipefail
source "$(dirname "$0")/script_common.sh"

quick=0
if [ "${1:-}" = "--quick" ]; then
    quick=1
    shift
fi
if [ $# -lt 2 ] || [ $# -gt 3 ]; then
    echo "usage: $0 [--quick] QUILVEN FIXTURES [DATA]" >&2
    exit 2
fi
quilven=$(realpath "$1")
fixtures=$(realpath "$2")
data=${3:-}
# Resolved before the script moves to its working folder, where a relative name means nothing.
if [ -n "$data" ] && [ -d "$data" ]; then data=$(realpath "$data"); fi
enter_work threads

# same_for_all_thread_counts NAME ARGS...: runs quilven ARGS in a folder per thread count, the
# files written under the same names, and compares each count's files with those of -t 1.
same_for_all_thread_counts() {
    local name=$1
    shift
    local t
    for t in 1 2 3 8; do
        mkdir -p "$name/$t"
        (cd "$name/$t" && "$quilven" "$@" -o result.bed --bedpe result.bedpe -v 2 -t "$t") |
            grep -v -e 'Compute time' -e 'Peak memory' | sed -e "s/ -t $t / /" > "$name/$t/listing"
        [ -s "$name/$t/result.bed" ] || fail "$name -t $t wrote no result file"
        # The result file's header repeats the command line.
        sed -e "1,2s/ -t $t / /" "$name/$t/result.bed" > "$name/$t/table"
    done
    for t in 2 3 8; do
        for file in table listing result.bedpe; do
            cmp -s "$name/1/$file" "$name/$t/$file" || fail "$name: $file of -t $t differs from -t 1"
        done
    done
}

# The small fixtures: fewer stems than one thread's share, plus the two-alignment cases.
same_for_all_thread_counts two_stems "$fixtures/two_stems.maf" -a hg18 -s 3
same_for_all_thread_counts planted "$fixtures/planted_helices.maf" -a hg18 -s 6 -p
same_for_all_thread_counts opposite_fixture "$fixtures/two_stems.maf" -a hg18 -s 3 --opposite
# Pairs that outgrow a memory limit of 100 bytes: further passes, the threaded search starting
# again on one thread.
QUILVEN_RESULT_MEMORY=100 same_for_all_thread_counts planted_passes \
    "$fixtures/planted_helices.maf" -a hg18 -s 6 -p
same_for_all_thread_counts second_fixture "$fixtures/first_chr1.maf" -a hg18 -s 3 \
    -e "$fixtures/second_chr2.maf"

if [ -n "$data" ] && [ -d "$data" ]; then
    phast="$data/phast_chr22/chr22.14500000-15500000.maf.gz"
    same_for_all_thread_counts phast "$phast" -a hg17 -s 3 --block-max 150
fi
if [ -n "$data" ] && [ -d "$data" ] && [ "$quick" -eq 0 ]; then
    # The window's positions count from its start.
    printf 'chr22\t0\t60000\nchr22\t70000\t200000\n' > filter.bed
    same_for_all_thread_counts phast_p "$phast" -a hg17 -s 3 --block-max 120 -p
    same_for_all_thread_counts phast_opposite "$phast" -a hg17 -s 3 --block-max 25 --opposite
    same_for_all_thread_counts phast_second "$phast" -a hg17 -s 3 --block-max 80 \
        -e "$phast" --block-min2 81 --block-max2 160
    same_for_all_thread_counts phast_bed "$phast" -a hg17 -s 3 --block-max 300 -b "$work/filter.bed"
    QUILVEN_RESULT_MEMORY=200000 same_for_all_thread_counts phast_passes "$phast" -a hg17 -s 3 \
        --block-max 120 -p
fi
if [ -z "$data" ] || [ ! -d "$data" ]; then
    echo "the real alignments are absent: only the small fixtures were run"
fi

[ "$failed" -eq 0 ] && echo "all thread counts gave the same files"
exit "$failed"

#!/bin/sh
# Runs the search workloads with two quilven binaries, alternately, and prints per workload the
# CPU seconds (user + sys) of each, their ratio, the peak RSS of each, and whether the result
# files agree once the "# Parameters" line (which names the binary) is left out.
#
#   bench/compare.sh BASE_BINARY NEW_BINARY
#
# Environment:
#   REPEAT=N        runs per binary and workload (default 1); the table shows the least CPU
#                   time and the largest RSS, as other work on the machine only adds to them
#   WORKLOADS="..." a subset, by name: primates chr3 phast chr3rss (default: all four)
#   DATA=DIR        the real alignments (default: shared/data beside the project)
#   KEEP=DIR        keep the result files and logs there (default: a temporary folder, removed)
# CPU time and RSS come from /usr/bin/time (GNU time); on a machine shared with other work the
# CPU time is the figure to compare, not the wall-clock time.
set -eu

usage() {
    echo "usage: $0 BASE_BINARY NEW_BINARY  (env: REPEAT, WORKLOADS, DATA, KEEP)" >&2
    exit 1
}
[ $# -eq 2 ] || usage
base=$(command -v "$1" || true)
new=$(command -v "$2" || true)
for binary in "$base" "$new"; do
    if [ -z "$binary" ] || [ ! -x "$binary" ]; then
        echo "$0: $1 or $2: not an executable binary" >&2
        exit 1
    fi
done
[ -x /usr/bin/time ] || { echo "$0: needs GNU time as /usr/bin/time" >&2; exit 1; }

here=$(cd "$(dirname "$0")" && pwd)
data=${DATA:-$here/../../shared/data}
[ -d "$data" ] || { echo "$0: $data: no such folder (set DATA)" >&2; exit 1; }
data=$(cd "$data" && pwd)
repeat=${REPEAT:-1}
case $repeat in '' | *[!0-9]* | 0) echo "$0: REPEAT must be a positive number" >&2; exit 1 ;; esac
workloads=${WORKLOADS:-primates chr3 phast chr3rss}

if [ -n "${KEEP:-}" ]; then
    mkdir -p "$KEEP"
    work=$(cd "$KEEP" && pwd)
else
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi

# The input and options of a workload.
args_of() {
    case $1 in
    primates) echo "$data/primates_chr22/compara_epo5_catarrhini_Hsap_chr22.maf.gz -a Hsap -s 4 --block-max 1600" ;;
    chr3) echo "$data/ztritici/Ztritici_IPO323.chr_3.maf.gz -a Ztritici_IPO323 --block-max 500" ;;
    phast) echo "$data/phast_chr22/chr22.14500000-15500000.maf.gz -a hg17 -s 3" ;;
    chr3rss) echo "$data/ztritici/Ztritici_IPO323.chr_3.maf.gz -a Ztritici_IPO323 --block-max 1000" ;;
    *) echo "$0: unknown workload '$1' (known: primates chr3 phast chr3rss)" >&2; return 1 ;;
    esac
}

# Runs binary $2 ("base" or "new" as $1) on workload $3, run $4; appends "cpu rss" to its list.
run_one() {
    label=$1 binary=$2 name=$3 k=$4
    out=$work/$name.$label.$k
    # shellcheck disable=SC2046  # the options are words
    if ! /usr/bin/time -f "%U %S %M" -o "$out.time" "$binary" $(args_of "$name") \
        -o "$out.bed" > "$out.log" 2>&1; then
        echo "$0: $label run of $name failed, see $out.log" >&2
        [ -n "${KEEP:-}" ] || cat "$out.log" >&2
        exit 1
    fi
    awk '{ printf "%.2f %d\n", $1 + $2, $3 }' "$out.time" >> "$work/$name.$label.runs"
}

printf '%-9s %10s %10s %7s %11s %11s %7s  %s\n' workload "base_cpu_s" "new_cpu_s" ratio \
    "base_rss_MB" "new_rss_MB" "rss" "results"
for name in $workloads; do
    args_of "$name" > /dev/null
    rm -f "$work/$name.base.runs" "$work/$name.new.runs"
    k=1
    while [ "$k" -le "$repeat" ]; do
        # Alternate which binary goes first, so that neither always meets a cold cache.
        if [ $((k % 2)) -eq 1 ]; then
            run_one base "$base" "$name" "$k"
            run_one new "$new" "$name" "$k"
        else
            run_one new "$new" "$name" "$k"
            run_one base "$base" "$name" "$k"
        fi
        k=$((k + 1))
    done
    # Every run's result against the first base run's.
    grep -v '^# Parameters' "$work/$name.base.1.bed" > "$work/expected" || true
    same=identical
    k=1
    while [ "$k" -le "$repeat" ]; do
        for label in base new; do
            grep -v '^# Parameters' "$work/$name.$label.$k.bed" > "$work/got" || true
            cmp -s "$work/expected" "$work/got" || same=DIFFERENT
        done
        k=$((k + 1))
    done
    rm -f "$work/expected" "$work/got"
    bcpu=$(sort -n "$work/$name.base.runs" | head -n 1 | awk '{ print $1 }')
    ncpu=$(sort -n "$work/$name.new.runs" | head -n 1 | awk '{ print $1 }')
    brss=$(sort -k2,2n "$work/$name.base.runs" | tail -n 1 | awk '{ print $2 }')
    nrss=$(sort -k2,2n "$work/$name.new.runs" | tail -n 1 | awk '{ print $2 }')
    awk -v name="$name" -v b="$bcpu" -v n="$ncpu" -v br="$brss" \
        -v nr="$nrss" -v same="$same" 'BEGIN {
        printf "%-9s %10.2f %10.2f %6.2fx %11.1f %11.1f %6.2fx  %s\n", name, b, n,
               (n > 0 ? b / n : 0), br / 1024, nr / 1024, (br > 0 ? nr / br : 0), same }'
done
echo "# ratio: base CPU / new CPU (higher is faster); rss: new / base (lower is smaller)."
echo "# CPU seconds are the least of $repeat run(s) per binary; RSS the largest."

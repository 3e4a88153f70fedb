#!/usr/bin/env bash
# -t 1 against -t 2: threads.sh [QUILVEN]  (default: the build in ../build)
#   Runs each workload with -t 1 and -t 2 alternately (REPEAT times each, default 1) and prints
#   per run the wall and CPU seconds, the peak RSS and the "# Compute time" phases; then, per
#   workload, the ratio of the walls and of the peak RSS of -t 2 to -t 1, and whether both
#   thread counts wrote the same result file. The figures mean something only on an otherwise
#   idle machine of at least two cores.
#   DATA=folder of the real alignments (default: ../../shared/data), WORKLOADS="primates chr3".
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
quilven=$(realpath "${1:-$here/../build/quilven}")
data=$(cd "${DATA:-$here/../../shared/data}" && pwd)
repeat=${REPEAT:-1}
workloads=${WORKLOADS:-primates chr3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

args_of() {
    case $1 in
    primates) echo "$data/primates_chr22/compara_epo5_catarrhini_Hsap_chr22.maf.gz -a Hsap -s 4 --block-max 800" ;;
    chr3) echo "$data/ztritici/Ztritici_IPO323.chr_3.maf.gz -a Ztritici_IPO323 --block-max 300 -p" ;;
    *) echo "$0: unknown workload '$1' (known: primates chr3)" >&2; return 1 ;;
    esac
}

# Runs workload $1 with -t $2 (run $3); appends "wall cpu rss" to its list.
run_one() {
    local name=$1 t=$2 k=$3
    local out=$work/$name.$t.$k
    # shellcheck disable=SC2046  # the options are words
    /usr/bin/time -f "%e %U %S %M" -o "$out.time" "$quilven" $(args_of "$name") -t "$t" -v 1 \
        -o "$out.bed" > "$out.log" 2>&1 || { echo "$0: $name -t $t failed" >&2; cat "$out.log" >&2; exit 1; }
    awk '{ printf "%.2f %.2f %d\n", $1, $2 + $3, $4 }' "$out.time" >> "$work/$name.$t.runs"
    printf '%-9s -t %s run %s: wall/cpu/rss_kB %s\n' "$name" "$t" "$k" "$(tail -1 "$work/$name.$t.runs")"
    grep '^# Compute time' "$out.log" | sed 's/^/    /'
    sed -e '1,2d' "$out.bed" > "$out.table"  # the header repeats the command line
}

for name in $workloads; do
    args_of "$name" > /dev/null
    for k in $(seq "$repeat"); do
        run_one "$name" 1 "$k"
        run_one "$name" 2 "$k"
    done
    same=same
    cmp -s "$work/$name.1.1.table" "$work/$name.2.1.table" || same=DIFFERENT
    # Medians over the runs.
    median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
    w1=$(cut -d' ' -f1 "$work/$name.1.runs" | median); w2=$(cut -d' ' -f1 "$work/$name.2.runs" | median)
    r1=$(cut -d' ' -f3 "$work/$name.1.runs" | median); r2=$(cut -d' ' -f3 "$work/$name.2.runs" | median)
    awk -v n="$name" -v w1="$w1" -v w2="$w2" -v r1="$r1" -v r2="$r2" -v s="$same" 'BEGIN {
        printf "%-9s wall -t1 %.1f s, -t2 %.1f s (t2/t1 %.2f, target <= 0.56); rss -t2/t1 %.2f (target <= 1.25); results %s\n",
               n, w1, w2, w2 / w1, r2 / r1, s }'
done

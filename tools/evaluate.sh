#!/bin/bash
# Evaluates a quilven binary on alignments evolved down a 12-species tree with planted helices:
# for every length, tree length and seed it writes the alignment and its truth (evolve_maf), runs
# quilven with the given options, scores the clusters (score_clusters.py) and prints one line a
# run, then the totals over the seeds.
#
# usage: evaluate.sh QUILVEN EVOLVE_MAF [--seeds "1 2 3"] [--tree-lengths "0.5 1.5 3.0"]
#            [--lengths "100000"] [--bedpe] [--score-column N --cut X [--lower-is-better]]
#            [--keep DIR] [-- QUILVEN_OPTIONS...]
#   --bedpe   run quilven with --bedpe FILE and score that file instead of the result table
#   --keep    leave the alignments, truths and results in DIR (else a temporary folder)
# The options -s, --basepairs, --stem and --cluster-min among QUILVEN_OPTIONS are handed to
# evolve_maf as well, so that "reachable" means reachable by that search.
set -u
if [ $# -lt 2 ]; then
    sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'
    exit 1
fi
quilven=$1
evolve=$2
shift 2
seeds="1 2 3"
treeLengths="0.5 1.5 3.0"
lengths="100000"
bedpe=0
keep=""
scoreArgs=()
while [ $# -gt 0 ]; do
    case $1 in
        --seeds) seeds=$2; shift 2 ;;
        --tree-lengths) treeLengths=$2; shift 2 ;;
        --lengths) lengths=$2; shift 2 ;;
        --bedpe) bedpe=1; shift ;;
        --score-column|--cut) scoreArgs+=("$1" "$2"); shift 2 ;;
        --lower-is-better) scoreArgs+=("$1"); shift ;;
        --keep) keep=$2; shift 2 ;;
        --) shift; break ;;
        *) echo "evaluate.sh: unknown option $1" >&2; exit 1 ;;
    esac
done
quilvenOptions=("$@")

# The search options that decide which helices are reachable.
reachArgs=()
for ((i = 0; i + 1 < ${#quilvenOptions[@]}; ++i)); do
    case ${quilvenOptions[i]} in
        -s) reachArgs+=(--reach-rows "${quilvenOptions[i + 1]}") ;;
        --basepairs) reachArgs+=(--reach-basepairs "${quilvenOptions[i + 1]}") ;;
        --stem) reachArgs+=(--reach-stem "${quilvenOptions[i + 1]}") ;;
        --cluster-min) reachArgs+=(--reach-cluster-min "${quilvenOptions[i + 1]}") ;;
    esac
done

scorer=$(cd "$(dirname "$0")" && pwd)/score_clusters.py
if [ -n "$keep" ]; then
    mkdir -p "$keep" && work=$keep
else
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi

results=$work/results.tsv
printf 'length\ttree_length\tseed\thelices\tfound\trecall\treachable\treachable_found' > "$results"
printf '\treachable_recall\tclusters\ttrue_clusters\tprecision\tfalse_per_mb\tseconds\n' >> "$results"
for length in $lengths; do
    for treeLength in $treeLengths; do
        for seed in $seeds; do
            name=$work/sim_${length}_${treeLength}_$seed
            "$evolve" -o "$name.maf" --seed "$seed" --length "$length" \
                --tree-length "$treeLength" "${reachArgs[@]}" > /dev/null || exit 1
            clusters=$name.bed
            extra=()
            if [ $bedpe = 1 ]; then
                clusters=$name.bedpe
                extra=(--bedpe "$clusters")
            fi
            start=$(date +%s.%N)
            "$quilven" "$name.maf" -o "$name.bed" -v 0 "${extra[@]}" "${quilvenOptions[@]}" \
                > "$name.log" 2>&1 || { echo "quilven failed, see $name.log" >&2; exit 1; }
            seconds=$(echo "$(date +%s.%N) - $start" | bc)
            score=$(python3 "$scorer" "$name.maf.truth.tsv" "$clusters" "${scoreArgs[@]}") || exit 1
            printf '%s\t%s\t%s\t%s\t%.1f\n' "$length" "$treeLength" "$seed" "$score" "$seconds" \
                >> "$results"
        done
    done
done

# One line a run, then the sums over the seeds of every length and tree length.
column -t "$results"
echo
awk -F'\t' 'NR > 1 {
        k = $1 "\t" $2
        if (!(k in n)) order[++keys] = k
        n[k]++; h[k] += $4; f[k] += $5; r[k] += $7; rf[k] += $8; c[k] += $10; t[k] += $11
        mb[k] += $1 / 1e6; s[k] += $14
    }
    function ratio(a, b) { return b ? sprintf("%.4f", a / b) : "NA" }
    END {
        print "length\ttree_length\truns\trecall\treachable_recall\tprecision\tfalse_per_mb\tseconds_per_run"
        for (i = 1; i <= keys; ++i) {
            k = order[i]
            printf "%s\t%d\t%d/%d=%s\t%d/%d=%s\t%d/%d=%s\t%.0f\t%.1f\n", k, n[k], f[k], h[k],
                ratio(f[k], h[k]), rf[k], r[k], ratio(rf[k], r[k]), t[k], c[k], ratio(t[k], c[k]),
                (c[k] - t[k]) / mb[k], s[k] / n[k]
        }
    }' "$results" | column -t

#!/usr/bin/env bash
# E-values are calibrated: bedpe_evalue_calibration.sh QUILVEN EVOLVE_MAF
#   On alignments evolved without helices every cluster is chance, so the number of clusters with
#   E-value at most x, averaged over seeds, must lie within a factor of 2 of x (x = 1 and 10).
set -euo pipefail
source "$(dirname "$0")/script_common.sh"

need_args 2 "QUILVEN EVOLVE_MAF" "$@"
quilven=$(realpath "$1")
evolve=$(realpath "$2")
enter_work calibration

seeds="1 2 3 4 5 6 7 8"
for seed in $seeds; do
    treeLength=$([ $((seed % 2)) = 0 ] && echo 3.0 || echo 1.5)
    "$evolve" -o null_$seed.maf --seed "$seed" --length 80000 --tree-length "$treeLength" \
        --helices-per-100kb 0 > /dev/null
    "$quilven" null_$seed.maf -o null_$seed.bed -v 0 --bedpe null_$seed.bedpe \
        --evalue-max 1e9 > null_$seed.log
done
# Field 16 is the E-value.
cat null_*.bedpe | awk -F'\t' -v runs="$(echo $seeds | wc -w)" '
    !/^#/ { clusters++; one += ($16 <= 1); ten += ($16 <= 10) }
    END {
        printf "runs %d, clusters %d, per run: E <= 1: %.2f, E <= 10: %.2f\n",
            runs, clusters, one / runs, ten / runs
        bad = 0
        if (one / runs < 0.5 || one / runs > 2) { print "FAIL: E <= 1 not within 0.5-2"; bad = 1 }
        if (ten / runs < 5 || ten / runs > 20) { print "FAIL: E <= 10 not within 5-20"; bad = 1 }
        exit bad
    }'

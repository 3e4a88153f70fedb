#!/usr/bin/env bash
# bedtools reads the BEDPE output: bedpe_bedtools.sh QUILVEN
#   pairtopair finds every cluster overlapping itself, pairtobed finds the clusters of a region,
#   sort keeps every line. Exits 77 (skipped) when bedtools is not installed.
set -euo pipefail
source "$(dirname "$0")/script_common.sh"

need_args 1 "QUILVEN" "$@"
if ! command -v bedtools > /dev/null; then
    echo "SKIPPED: bedtools is not installed"
    exit 77
fi
quilven=$(realpath "$1")
fixture=$(realpath "$(dirname "$0")/fixtures/planted_helices.maf")
enter_work bedtools
cp "$fixture" input.maf
"$quilven" input.maf -a hg18 -s 6 -o result.bed --bedpe clusters.bedpe --evalue-max 1000 > log.txt

clusters=$(grep -vc '^#' clusters.bedpe)
[ "$clusters" -eq 2 ] || fail "expected 2 clusters in the BEDPE file, found $clusters"

# Each cluster overlaps itself on both ends, and no other.
bedtools pairtopair -a clusters.bedpe -b clusters.bedpe -type both > self.txt
[ "$(wc -l < self.txt)" -eq 2 ] || fail "pairtopair: $(cat self.txt)"

# The first helix's 5' end, 110-113, holds one cluster; its name is chr1_111_144_4.
printf 'chr1\t111\t112\tinside\n' > region.bed
bedtools pairtobed -a clusters.bedpe -b region.bed -type either > hits.txt
[ "$(wc -l < hits.txt)" -eq 1 ] || fail "pairtobed found: $(cat hits.txt)"
grep -q 'chr1_111_144_4' hits.txt || fail "pairtobed found the wrong cluster: $(cat hits.txt)"

bedtools sort -i clusters.bedpe > sorted.txt
[ "$(grep -vc '^#' sorted.txt)" -eq 2 ] || fail "sort: $(cat sorted.txt)"

if [ $failed -ne 0 ]; then
    cat clusters.bedpe
    exit 1
fi

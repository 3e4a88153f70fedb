#!/bin/bash
# The scorer on a hand-made truth of three helices and four clusters, given as the default
# result table and as BEDPE with an E-value column: recall, reachable recall, precision and
# false clusters per Mb, all clusters and at a cut; then its errors.
# usage: run.sh PYTHON SCORE_CLUSTERS_PY
python=$1
scorer=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here"/truth.tsv "$here"/clusters.bed "$here"/clusters.bedpe "$work"/
cd "$work" || exit 1
{
    "$python" "$scorer" --header truth.tsv clusters.bed
    "$python" "$scorer" truth.tsv clusters.bedpe
    "$python" "$scorer" truth.tsv clusters.bedpe --score-column 11 --cut 1 --lower-is-better
    "$python" "$scorer" missing.tsv clusters.bed 2>&1 && echo "missing truth accepted"
    sed -i '3s/1020000/x/' clusters.bedpe
    "$python" "$scorer" truth.tsv clusters.bedpe 2>&1 && echo "broken line accepted"
} > actual.txt
diff "$here"/expected.txt actual.txt

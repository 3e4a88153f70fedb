#!/usr/bin/env bash
# The whole-genome workflow with the local profile: workflow_local.sh QUILVEN MAKE_SYNTHETIC_MAF
#
# (a) Three synthetic chromosomes in a folder (one gzipped), with every pair of chromosomes as
#     well: the merged BEDPE is the sorted lines of the six runs made by hand, and the summary
#     has one row per run.
# (b) One genome-wide gzip file holding the same three: the same merged BEDPE as (a)'s three
#     single-chromosome runs; and the folder with bedpe=false: the result tables merged instead.
# (c) A fourth chromosome whose run fails: the workflow fails naming it and writes no merge.
# Skipped (77) without snakemake.
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 QUILVEN MAKE_SYNTHETIC_MAF" >&2
    exit 2
fi
command -v snakemake > /dev/null || { echo "snakemake is not installed: skipped"; exit 77; }
quilven=$(realpath "$1")
synthetic=$(realpath "$2")
workflow=$(cd "$(dirname "$0")/../../workflow" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/quilven_workflow.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
source "$(dirname "$0")/workflow_common.sh"

make_chromosomes mafs "$synthetic"
# chromosome order and chromosome pairs as the workflow forms them: file names sorted
by_hand "$quilven" mafs/chr1.maf mafs/chr2.maf.gz mafs/chr3.maf > three.expected
by_hand_bedpe "$quilven" mafs/chr1.maf mafs/chr2.maf.gz mafs/chr3.maf mafs/chr1.maf:mafs/chr2.maf.gz \
    mafs/chr1.maf:mafs/chr3.maf mafs/chr2.maf.gz:mafs/chr3.maf | sort_bedpe > six.expected

run_workflow local folder mafs interchromosomal=true
same_clusters folder/clusters.bedpe.gz six.expected "folder, with pairs"
zcat folder/clusters.bedpe.gz | head -1 | grep -q '^#chrom1' || fail "the merged BEDPE has no header"
[ "$(cut -f1 folder/summary.tsv | tr '\n' ' ')" = "job chr1 chr2 chr3 chr1/chr2 chr1/chr3 chr2/chr3 " ] ||
    fail "summary rows: $(cut -f1 folder/summary.tsv | tr '\n' ' ')"
check_summary folder/summary.tsv three.expected

(cat mafs/chr1.maf; zcat mafs/chr2.maf.gz; cat mafs/chr3.maf) | gzip > genome.maf.gz
run_workflow local whole genome.maf.gz
by_hand_bedpe "$quilven" mafs/chr1.maf mafs/chr2.maf.gz mafs/chr3.maf | sort_bedpe > three.bedpe
same_clusters whole/clusters.bedpe.gz three.bedpe "genome-wide file"
[ "$(ls whole/split | tr '\n' ' ')" = "chr1.maf.gz chr2.maf.gz chr3.maf.gz " ] ||
    fail "split files: $(ls whole/split | tr '\n' ' ')"

run_workflow local tables mafs bedpe=false
sort_clusters three.expected > three.sorted
same_clusters tables/clusters.bed.gz three.sorted "result tables (bedpe=false)"
[ ! -e tables/clusters.bedpe.gz ] || fail "bedpe=false still merged BEDPE"

mkdir broken && cp mafs/* broken/
printf 'a score=0\ns hg38.chr4 5 3 + 100 ACG\ns panTro6.chr4 5 3 + 100 ACG\n' > broken/chr4.maf
if run_workflow local failing broken 2> failing.stderr; then
    fail "the workflow succeeded with a failing chromosome"
fi
grep -q '^quilven failed for chromosomes/chr4 (log failing/chromosomes/chr4/quilven.log): Error in alignment file broken/chr4.maf' failing.stderr ||
    fail "the failure does not name chr4 and its reason"
[ ! -e failing/clusters.bedpe.gz ] || fail "a merge was written without chr4"
[ -e failing/chromosomes/chr1/clusters.bedpe.gz ] || fail "the other chromosomes were not run"

finish

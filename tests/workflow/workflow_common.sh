# Helpers of the workflow tests, sourced from the work folder with $workflow set.
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

finish() {
    [ $failed -eq 0 ] && echo "all checks passed"
    exit $failed
}

# Three chromosomes of hg38, 2,500 columns each, by renaming the reference row of three seeds;
# chr2 is gzipped.
make_chromosomes() {
    local folder=$1 synthetic=$2 c
    mkdir -p "$folder"
    for c in 1 2 3; do
        "$synthetic" -o "$folder/chr$c.maf" --helix-out /dev/null --columns 2500 --helices 4 \
            --species 8 --seed "$c" > /dev/null
        sed -i "s/^s hg38\.chr1 /s hg38.chr$c /" "$folder/chr$c.maf"
    done
    gzip "$folder/chr2.maf"
}

OPTIONS="-s 3"

# The cluster lines of quilven's runs over each alignment, in the order run.
by_hand() {
    local quilven=$1 maf
    shift
    for maf in "$@"; do
        "$quilven" "$maf" -a hg38 $OPTIONS -o by_hand.bed > /dev/null
        grep -v '^#' by_hand.bed || true
    done
}

# The BEDPE lines of quilven's runs over each alignment (with -e for a pair "A:B").
by_hand_bedpe() {
    local quilven=$1 run
    shift
    for run in "$@"; do
        if [ "${run#*:}" != "$run" ]; then
            "$quilven" "${run%%:*}" -e "${run#*:}" -a hg38 $OPTIONS -o by_hand.bed \
                --bedpe by_hand.bedpe > /dev/null
        else
            "$quilven" "$run" -a hg38 $OPTIONS -o by_hand.bed --bedpe by_hand.bedpe > /dev/null
        fi
        grep -v '^#' by_hand.bedpe || true
    done
}

# BEDPE lines by their first region, then their second, then byte order (as the merge sorts).
sort_bedpe() {
    cat "$@" | LC_ALL=C sort -b -k1,1 -k2,2n -k3,3n -k4,4 -k5,5n -k6,6n
}

# Result-table lines by their first region, then their second, then byte order.
sort_clusters() {
    cat "$@" | LC_ALL=C sort -b -k1,1 -k2,2n -k3,3n -k5,5 -k6,6n -k7,7n
}

# run_workflow PROFILE OUTDIR MAFS [KEY=VALUE...]
run_workflow() {
    local profile=$1 outdir=$2 mafs=$3
    shift 3
    snakemake -s "$workflow/Snakefile" --profile "$workflow/profiles/$profile" --cores 2 \
        --config mafs="$mafs" outdir="$outdir" reference=hg38 "options=$OPTIONS" \
        quilven="$quilven" "$@" > "$outdir.log" 2>&1 || { cat "$outdir.log" >&2; return 1; }
}

# same_clusters MERGED.gz EXPECTED WHAT: the merged cluster lines are the expected ones.
same_clusters() {
    if ! diff <(zcat "$1" | grep -v '^#') "$2" > clusters.diff; then
        fail "$3: merged clusters differ from the runs by hand"
        head -20 clusters.diff
    fi
    [ -s "$2" ] || fail "$3: the runs by hand found no cluster to compare"
}

# check_summary SUMMARY EXPECTED_SINGLE: each chromosome's 2,500 columns, and its clusters
# (two table lines each) add up to the single-chromosome runs' lines.
check_summary() {
    local columns clusters
    columns=$(awk -F'\t' 'NR > 1 && $1 !~ /\// { print $2 }' "$1" | sort -u | tr '\n' ' ')
    [ "$columns" = "2500 " ] || fail "columns per chromosome in $1: $columns"
    clusters=$(awk -F'\t' 'NR > 1 && $1 !~ /\// { n += $3 + $4 + $5 + $6 + $7 } END { print 2 * n }' "$1")
    [ "$clusters" = "$(wc -l < "$2")" ] || fail "clusters in $1: $clusters table lines"
    awk -F'\t' 'NR > 1 && !($8 >= 0 && $9 > 0) { exit 1 }' "$1" ||
        fail "run time or peak memory missing in $1"
}

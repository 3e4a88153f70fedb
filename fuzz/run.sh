#!/usr/bin/env bash
# Runs the libFuzzer harnesses of a QUILVEN_FUZZ build.
#   fuzz/run.sh BUILD_DIR SECONDS [harness...]   replay fuzz/regressions/, then fuzz each harness
#                                                for SECONDS, seeded from the repository's fixtures
#   fuzz/run.sh BUILD_DIR replay [harness...]    only replay fuzz/regressions/
# Harnesses: maf bed annotation density (all when none is named). The corpus grows in
# BUILD_DIR/fuzz-corpus/<harness> from run to run; crash files land in BUILD_DIR/fuzz-crashes.
# Reproducers in fuzz/regressions/<harness>/open/ are crashes awaiting a fix elsewhere: replaying
# reports them but does not fail. Exit status 1 when a harness crashed or a regression came back.
set -uo pipefail

if [ $# -lt 2 ]; then
    sed -n '2,10p' "$0" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
seconds=$2
shift 2
harnesses=("$@")
[ ${#harnesses[@]} -gt 0 ] || harnesses=(maf bed annotation density)
root=$(cd "$(dirname "$0")/.." && pwd)
# Each refused input is normal; a run is stopped only by a sanitizer report, an uncaught
# exception, an exit, a hang or more than 2 GB for one input (the readers may refuse huge values).
options=(-max_len=4096 -rss_limit_mb=2048 -timeout=30 -print_final_stats=1)
failed=0

# Every file once (the fixtures are linked into many cases), named by its content.
add_seed() {
    local dir=$1 file=$2
    cp "$file" "$dir/$(sha1sum < "$file" | cut -c1-16)"
}

seed_files() {
    case $1 in
        maf)
            find -L "$root/tests" "$root/examples" -type f -name '*.maf'
            ;;
        bed)
            find -L "$root/tests" -type f -name '*.bed'
            ;;
        annotation)
            find -L "$root/tests" -type f \( -name '*.bed' -o -name '*anno*' \)
            ;;
        density)
            find -L "$root/tests" -type f -name '*densities*'
            ;;
    esac
}

# The seeds of a harness; the bundled example is cut into pieces of whole blocks that fit
# -max_len, and a FASTA seed is made of the rows of the first block of each small fixture.
make_seeds() {
    local harness=$1 dir=$2 file
    rm -rf "$dir"
    mkdir -p "$dir"
    while IFS= read -r file; do
        if [ "$harness" = maf ] && [ "$(stat -L -c %s "$file")" -gt 4000 ]; then
            awk -v out="$dir/piece" 'BEGIN { n = 0 }
                /^a/ { if (size > 3000) { n++; size = 0 } }
                n < 6 { print > (out n); size += length($0) + 1 }' "$file"
            continue
        fi
        add_seed "$dir" "$file"
        if [ "$harness" = maf ]; then
            awk '/^a/ { blocks++ } blocks == 1 && /^s / { print ">" $2; print $7 }' "$file" \
                > "$dir/fasta.tmp"
            [ -s "$dir/fasta.tmp" ] && add_seed "$dir" "$dir/fasta.tmp"
            rm -f "$dir/fasta.tmp"
        fi
    done < <(seed_files "$harness")
}

replay() {
    local harness=$1 binary=$2 file status
    for file in "$root/fuzz/regressions/$harness"/* "$root/fuzz/regressions/$harness"/open/*; do
        [ -f "$file" ] || continue
        "$binary" -rss_limit_mb=2048 -timeout=30 "$file" > "$build/fuzz-replay.log" 2>&1
        status=$?
        case "$file:$status" in
            */open/*:0) echo "  $harness: open reproducer no longer crashes: ${file#$root/}" ;;
            */open/*:*) echo "  $harness: still crashes (open, awaiting a fix): ${file#$root/}" ;;
            *:0) ;;
            *)
                echo "  $harness: REGRESSION, crashes again: ${file#$root/}"
                grep -m3 -E 'ERROR|SUMMARY|runtime error' "$build/fuzz-replay.log" | sed 's/^/    /'
                failed=1
                ;;
        esac
    done
}

# One harness for the given seconds, then its executions, coverage and crash state.
fuzz_harness() {
    local harness=$1 binary=$2 log="$build/fuzz-$1.log"
    local corpus="$build/fuzz-corpus/$harness" seeds="$build/fuzz-seeds/$harness"
    local crashes="$build/fuzz-crashes/$harness" dict=()
    mkdir -p "$corpus" "$crashes"
    make_seeds "$harness" "$seeds"
    [ -f "$root/fuzz/$harness.dict" ] && dict=(-dict="$root/fuzz/$harness.dict")
    "$binary" "${options[@]}" "${dict[@]}" -max_total_time="$seconds" \
        -artifact_prefix="$crashes/" "$corpus" "$seeds" > "$log" 2>&1
    local status=$?
    local execs speed cov ft
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    cov=$(grep -oE 'cov: [0-9]+' "$log" | tail -1 | cut -d' ' -f2)
    ft=$(grep -oE 'ft: [0-9]+' "$log" | tail -1 | cut -d' ' -f2)
    printf '%-11s executions %s (%s/s) cov %s ft %s corpus %s files: ' "$harness" \
        "${execs:-?}" "${speed:-?}" "${cov:-?}" "${ft:-?}" "$(ls "$corpus" | wc -l)"
    if [ $status -eq 0 ]; then
        echo "no crash"
    else
        echo "CRASH (status $status), see $log"
        grep -m3 -E 'ERROR|SUMMARY|runtime error|Test unit written' "$log" | sed 's/^/    /'
        failed=1
    fi
}

for harness in "${harnesses[@]}"; do
    binary="$build/${harness}_fuzzer"
    if [ ! -x "$binary" ]; then
        echo "no $binary: configure with -DQUILVEN_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++" >&2
        exit 2
    fi
    replay "$harness" "$binary"
    [ "$seconds" = replay ] || fuzz_harness "$harness" "$binary"
done
exit $failed

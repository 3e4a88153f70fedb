#!/usr/bin/env bash
# Whole-run properties of outputs that take more than one run to show:
# cli_repeatable_outputs.sh QUILVEN ALIGNMENT
#   shuffled runs repeat exactly: the same --seed gives the same listing and table, another seed
#   another table, and the seed a run drew itself (printed as "# Seed: N") repeats that run;
#   outputs named *.gz (-o, --dof) are gzip files of the bytes the plain names get.
set -euo pipefail
source "$(dirname "$0")/script_common.sh"

need_args 2 "QUILVEN ALIGNMENT" "$@"
quilven=$(realpath "$1")
alignment=$(realpath "$2")
enter_work repeat

# run NAME ARGS...: the listing (less its timing and memory lines) in NAME.out, the table in NAME.bed; the
# run writes result.bed in a folder of its own, so that its command lines differ in ARGS only.
run() {
    local name=$1
    shift
    mkdir "$name"
    (cd "$name" && "$quilven" "$alignment" -o result.bed -v 2 "$@") |
        grep -v -e 'Compute time' -e 'Peak memory' > "$name.out"
    mv "$name/result.bed" "$name.bed"
}

for mode in 1 3; do
    rm -rf first again other
    run first --shuffle $mode --seed 11
    run again --shuffle $mode --seed 11
    run other --shuffle $mode --seed 12
    grep -qx '# Seed: 11' first.out || fail "shuffle $mode: no '# Seed: 11' line"
    cmp -s first.out again.out || fail "shuffle $mode: seed 11 gave two listings"
    cmp -s first.bed again.bed || fail "shuffle $mode: seed 11 gave two tables"
    if cmp -s first.bed other.bed; then fail "shuffle $mode: seeds 11 and 12 gave one table"; fi
done

run drawn --shuffle 3
seed=$(sed -n 's/^# Seed: \([0-9][0-9]*\)$/\1/p' drawn.out)
[ -n "$seed" ] || fail "a run without --seed names no seed"
run repeated --shuffle 3 --seed "$seed"
sed -i "s/ --seed $seed / /" repeated.out repeated.bed
cmp -s drawn.bed repeated.bed || fail "the printed seed $seed does not repeat the run"

run plain
if grep -q '^# Seed' plain.out; then fail "a run without a shuffle names a seed"; fi

"$quilven" "$alignment" -o plain.bed --dof plain.dens > /dev/null
"$quilven" "$alignment" -o packed.bed.gz --dof packed.dens.gz > /dev/null
for kind in bed dens; do
    gzip -t "packed.$kind.gz" || fail "packed.$kind.gz is no valid gzip file"
    # The result file's second line echoes the command line, which names the files.
    gzip -dc "packed.$kind.gz" | sed 's/packed\.\([a-z]*\)\.gz/plain.\1/g' > unpacked.$kind
    cmp -s "plain.$kind" "unpacked.$kind" || fail "packed.$kind.gz does not unpack to plain.$kind"
done
[ "$(wc -l < plain.bed)" -gt 3 ] || fail "the example gave no clusters to compare"
ls ./*partial* > /dev/null 2>&1 && fail "a temporary file was left behind"

exit $failed

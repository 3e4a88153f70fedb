#!/usr/bin/env bash
# --interact with a name ending in .gz writes a gzip file of the bytes the plain name gets:
#   interact_gzip.sh QUILVEN
set -euo pipefail
source "$(dirname "$0")/script_common.sh"

need_args 1 "QUILVEN" "$@"
quilven=$(realpath "$1")
fixture=$(realpath "$(dirname "$0")/fixtures/planted_helices.maf")
enter_work interact_gzip
cp "$fixture" input.maf
for name in plain.interact packed.interact.gz; do
    "$quilven" input.maf -a hg18 -s 6 -o result.bed --evalue-max 1000 --interact "$name" \
        > log.txt || fail "the run writing $name failed: $(tail -1 log.txt)"
done
[ "$(wc -l < plain.interact)" -eq 2 ] || fail "expected 2 clusters in plain.interact"
gzip -t packed.interact.gz || fail "packed.interact.gz is no valid gzip file"
gzip -dc packed.interact.gz | cmp -s plain.interact - ||
    fail "packed.interact.gz does not unpack to plain.interact"
exit $failed

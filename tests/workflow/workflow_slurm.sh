#!/usr/bin/env bash
# The whole-genome workflow with the SLURM profile: workflow_slurm.sh QUILVEN MAKE_SYNTHETIC_MAF
#
# Starts a one-node SLURM on this machine (munged, slurmctld and slurmd on free ports, all state
# in a temporary folder, stopped at the end), runs the workflow on three synthetic chromosomes
# through sbatch and checks that the merged clusters equal the runs by hand and that each
# chromosome's job asked SLURM for the memory and time it declares from its input size.
# Skipped (77) without snakemake or SLURM (Debian slurm-wlm and munge), or when not root: slurmd
# runs jobs as their owner only as root.
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 QUILVEN MAKE_SYNTHETIC_MAF" >&2
    exit 2
fi
for program in snakemake sbatch slurmctld slurmd munged; do
    command -v "$program" > /dev/null || { echo "$program is not installed: skipped"; exit 77; }
done
[ "$(id -u)" -eq 0 ] || { echo "a SLURM node can only be started as root: skipped"; exit 77; }
quilven=$(realpath "$1")
synthetic=$(realpath "$2")
workflow=$(cd "$(dirname "$0")/../../workflow" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/quilven_slurm.XXXXXX")
daemons=()
stop() {
    local pid
    for pid in "${daemons[@]}"; do kill "$pid" 2> /dev/null || true; done
    # they are not this shell's children: wait until each is gone before removing its files
    for pid in "${daemons[@]}"; do
        for _ in $(seq 100); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
    done
    rm -rf "$work"
}
trap stop EXIT
cd "$work"
source "$(dirname "$0")/workflow_common.sh"

# the node as the machine has it, so that slurmd does not find it smaller and drain it
node=$(hostname -s)
memory=$(awk '/^MemTotal/ { m = int($2 / 1024) - 512; print (m < 4000 ? m : 4000) }' /proc/meminfo)
port=$((20000 + RANDOM % 20000))
mkdir -p slurm/state slurm/spool munge
head -c 1024 /dev/urandom > munge/key && chmod 400 munge/key
cat > slurm/slurm.conf <<CONF
ClusterName=quilventest
SlurmctldHost=$node
SlurmUser=root
SlurmctldPort=$port
SlurmdPort=$((port + 1))
AuthType=auth/munge
AuthInfo=socket=$work/munge/socket
StateSaveLocation=$work/slurm/state
SlurmdSpoolDir=$work/slurm/spool
SlurmctldPidFile=$work/slurm/slurmctld.pid
SlurmdPidFile=$work/slurm/slurmd.pid
SlurmctldLogFile=$work/slurm/slurmctld.log
SlurmdLogFile=$work/slurm/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core_Memory
ReturnToService=2
MpiDefault=none
NodeName=$node CPUs=$(nproc) RealMemory=$memory State=UNKNOWN
PartitionName=test Nodes=ALL Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$work/slurm/slurm.conf

# Each daemon forks into the background and writes its pid file; those pids are stopped.
start() {
    local pidfile=$1
    shift
    "$@" || { echo "FAIL: $1 did not start"; exit 1; }
    for _ in $(seq 50); do [ -s "$pidfile" ] && break; sleep 0.1; done
    daemons+=("$(cat "$pidfile")")
}
start munge/pid munged --force --key-file=munge/key --socket="$work/munge/socket" \
    --pid-file="$work/munge/pid" --log-file="$work/munge/log" --seed-file="$work/munge/seed"
start slurm/slurmctld.pid slurmctld -c
start slurm/slurmd.pid slurmd
for _ in $(seq 60); do
    sinfo -h -o %t 2> /dev/null | grep -qx idle && break
    sleep 0.5
done
if ! sinfo -h -o %t | grep -qx idle; then
    echo "FAIL: the SLURM node did not come up: $(sinfo -h -o %t 2>&1)"
    tail -5 slurm/slurmctld.log slurm/slurmd.log
    exit 1
fi

# sbatch through a wrapper that notes each submission
real_sbatch=$(command -v sbatch)
mkdir bin
printf '#!/bin/sh\necho "$*" >> %s/submissions\nexec %s "$@"\n' "$work" "$real_sbatch" > bin/sbatch
chmod +x bin/sbatch
export PATH="$work/bin:$PATH"

make_chromosomes mafs "$synthetic"
by_hand "$quilven" mafs/chr1.maf mafs/chr2.maf.gz mafs/chr3.maf | sort_clusters > three.expected
run_workflow slurm out mafs bedpe=false || fail "the workflow failed under SLURM"
same_clusters out/clusters.bed.gz three.expected "SLURM"
check_summary out/summary.tsv three.expected

# what each chromosome's job should have asked for: 1000 MB + 300 MB and 10 min + 3 min per MB
# of alignment, a gzip file counting ten times its size
for maf in mafs/chr1.maf mafs/chr2.maf.gz mafs/chr3.maf; do
    factor=1
    [ "${maf%.gz}" = "$maf" ] || factor=10
    size=$(stat -c %s "$maf")
    mem=$(awk -v s="$size" -v f="$factor" 'BEGIN { printf "%d", 1000 + 300 * s * f / 1e6 }')
    time=$(awk -v s="$size" -v f="$factor" 'BEGIN { printf "%d", 10 + 3 * s * f / 1e6 }')
    grep -q -- "--job-name=quilven-chromosome --cpus-per-task=1 --mem=$mem --time=$time " \
        submissions || fail "no submission of $maf with --mem=$mem --time=$time"
done
[ "$(grep -c -- '--job-name=quilven-' submissions)" = 4 ] ||
    fail "expected 4 submissions (3 chromosomes, the merge), got: $(cat submissions)"

finish

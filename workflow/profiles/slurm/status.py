#!/usr/bin/env python3
"""Tells snakemake how a SLURM job stands: status.py JOBID prints running, success or failed.

sacct knows finished jobs where accounting is on; otherwise scontrol knows a job until some
minutes after its end, and snakemake asks long before. A job that neither knows has been
forgotten by SLURM without its end being seen, so it counts as failed rather than being awaited
for ever.
"""
import subprocess
import sys

RUNNING = {"PENDING", "CONFIGURING", "RUNNING", "COMPLETING", "REQUEUED", "RESIZING",
           "SUSPENDED", "SIGNALING", "STAGE_OUT", "REQUEUE_HOLD", "REQUEUE_FED"}


def ask(command):
    try:
        return subprocess.run(command, capture_output=True, text=True, timeout=60).stdout
    except (OSError, subprocess.TimeoutExpired):
        return ""


def state(job):
    for line in ask(["sacct", "-j", job, "-X", "-n", "-P", "-o", "State"]).split("\n"):
        if line.strip():
            return line.split()[0]
    for word in ask(["scontrol", "show", "job", job]).split():
        if word.startswith("JobState="):
            return word.split("=", 1)[1]
    return "UNKNOWN"


def main():
    job = sys.argv[1].split(";")[0]  # sbatch --parsable may add ";CLUSTER"
    current = state(job)
    if current == "COMPLETED":
        print("success")
    elif current in RUNNING:
        print("running")
    else:
        print("failed")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Merges the clusters of the whole-genome workflow's jobs and writes a summary per job.

usage: merge.py --format table|bedpe --outdir OUTDIR --merged FILE.gz --summary FILE.tsv JOB...

Each JOB is a folder below OUTDIR (chromosomes/CHROM or pairs/CHROM1/CHROM2) holding what one
quilven run wrote: clusters.bed.gz (the result table), with --format bedpe clusters.bedpe.gz,
quilven.log (its standard output and error) and benchmark.tsv (its run time and peak memory).

The merged file holds the header lines that all inputs share (a line that differs between runs,
such as the echoed command line, is left out), then every cluster line of every job, sorted by
the first region, then the second, then the whole line in byte order, gzip-compressed. The sort
is the system's sort, which spills to disk, so a genome's clusters need not fit in memory. A job
whose file is missing or unreadable ends the merge with its name: no job is silently left out.
"""
import gzip
import os
import re
import subprocess
import sys

# Sort keys, blank-separated fields: chrom1 start1 end1, then chrom2 start2 end2.
SORT_KEYS = {
    "table": ["-k1,1", "-k2,2n", "-k3,3n", "-k5,5", "-k6,6n", "-k7,7n"],
    "bedpe": ["-k1,1", "-k2,2n", "-k3,3n", "-k4,4", "-k5,5n", "-k6,6n"],
}
MERGED_FILE = {"table": "clusters.bed.gz", "bedpe": "clusters.bedpe.gz"}
SITE_CLASSES = ["local", "medium", "far", "overlapping", "interchrom"]
COLUMNS_READ = re.compile(r"^# Successfully read .* and (\d+) columns")
PEAK_MEMORY = re.compile(r"^# Peak memory: (\d+) MB")


def fail(message):
    print(f"merge.py: {message}", file=sys.stderr)
    sys.exit(1)


def open_text(path, job):
    """Opens a job's file for reading, gzip recognised by its first bytes."""
    try:
        with open(path, "rb") as probe:
            compressed = probe.read(2) == b"\x1f\x8b"
        if compressed:
            return gzip.open(path, "rt", encoding="latin-1", newline="")
        return open(path, "rt", encoding="latin-1", newline="")
    except OSError as error:
        fail(f"job {job}: {path} cannot be read ({error.strerror}); the job failed or did not "
             f"run, see {os.path.dirname(path)}/quilven.log")


def read_lines(path, job):
    try:
        with open_text(path, job) as stream:
            yield from stream
    except (OSError, EOFError) as error:
        fail(f"job {job}: {path} cannot be read to its end ({error})")


def shared_header(paths):
    """The '#' lines at the top of the first file that every other file has as well."""
    headers = []
    for path, job in paths:
        lines = []
        for line in read_lines(path, job):
            if not line.startswith("#"):
                break
            lines.append(line)
        headers.append(lines)
    return [line for line in headers[0] if all(line in other for other in headers[1:])]


def write_sorted(paths, fmt, merged):
    """Writes the shared header and the sorted cluster lines to a file beside MERGED that takes
    its name only when complete, so a failed merge never leaves a cut file under it."""
    header = shared_header(paths) if paths else []
    partial = merged + ".partial"
    env = dict(os.environ, LC_ALL="C")
    command = ["sort", "-b", "-T", os.path.dirname(os.path.abspath(merged))] + SORT_KEYS[fmt]
    with gzip.open(partial, "wb", compresslevel=6) as out:
        out.write("".join(header).encode("latin-1"))
        sorter = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env)
        # sort answers only once its input has ended, so all input goes in before reading.
        for path, job in paths:
            for line in read_lines(path, job):
                if line.strip() and not line.startswith("#"):
                    sorter.stdin.write(line.encode("latin-1"))
        sorter.stdin.close()
        for chunk in iter(lambda: sorter.stdout.read(1 << 20), b""):
            out.write(chunk)
        if sorter.wait() != 0:
            fail(f"sorting the clusters into {merged} failed (sort status {sorter.returncode})")
    os.replace(partial, merged)


def columns_read(log, job):
    total = None
    for line in read_lines(log, job):
        found = COLUMNS_READ.match(line)
        if found:
            total = (total or 0) + int(found.group(1))
    return "NA" if total is None else str(total)


def site_counts(table, job):
    """Clusters per site class: each cluster has two lines, the one numbered 1 is counted."""
    counts = dict.fromkeys(SITE_CLASSES, 0)
    for line in read_lines(table, job):
        fields = line.split()
        if line.startswith("#") or len(fields) < 10 or fields[9] != "1":
            continue
        counts[fields[8]] = counts.get(fields[8], 0) + 1
    return [str(counts[c]) for c in SITE_CLASSES]


def peak_memory(log, job):
    """quilven's own peak memory in MB from its log, "NA" where it has none."""
    peak = "NA"
    for line in read_lines(log, job):
        found = PEAK_MEMORY.match(line)
        if found:
            peak = found.group(1)
    return peak


def run_time_and_memory(benchmark, log, job):
    """Seconds from the run's benchmark file and peak resident memory in MB. Snakemake samples
    the memory twice a second at first, so a run shorter than that has no sample: quilven's own
    figure from its log stands in then."""
    lines = list(read_lines(benchmark, job))
    if len(lines) < 2:
        fail(f"job {job}: {benchmark} holds no measurement")
    fields = dict(zip(lines[0].split("\t"), lines[1].split("\t")))
    peak = fields.get("max_rss", "NA").strip()
    try:
        sampled = float(peak) > 0
    except ValueError:
        sampled = False
    return [fields.get("s", "NA").strip(), peak if sampled else peak_memory(log, job)]


def write_summary(outdir, jobs, summary):
    partial = summary + ".partial"
    with open(partial, "w") as out:
        out.write("\t".join(["job", "columns"] + SITE_CLASSES + ["seconds", "peak_mb"]) + "\n")
        for job in jobs:
            folder = os.path.join(outdir, job)
            name = job.split("/", 1)[1]  # the chromosome, or the pair as CHROM1/CHROM2
            row = [name, columns_read(os.path.join(folder, "quilven.log"), job)]
            row += site_counts(os.path.join(folder, "clusters.bed.gz"), job)
            row += run_time_and_memory(os.path.join(folder, "benchmark.tsv"),
                                       os.path.join(folder, "quilven.log"), job)
            out.write("\t".join(row) + "\n")
    os.replace(partial, summary)


def parse(argv):
    options = {"--format": None, "--outdir": None, "--merged": None, "--summary": None}
    jobs, i = [], 1
    while i < len(argv):
        if argv[i] in options and i + 1 < len(argv):
            options[argv[i]] = argv[i + 1]
            i += 2
        else:
            jobs.append(argv[i])
            i += 1
    if None in options.values() or options["--format"] not in SORT_KEYS or not jobs:
        fail("usage: merge.py --format table|bedpe --outdir OUTDIR --merged FILE.gz "
             "--summary FILE.tsv JOB...")
    return options, jobs


def main(argv):
    options, jobs = parse(argv)
    fmt, outdir = options["--format"], options["--outdir"]
    inputs = [(os.path.join(outdir, job, MERGED_FILE[fmt]), job) for job in jobs]
    for path, job in inputs:
        if not os.path.isfile(path):
            fail(f"job {job}: no {path}; the job failed or did not run, "
                 f"see {os.path.join(outdir, job, 'quilven.log')}")
    write_summary(outdir, jobs, options["--summary"])
    write_sorted(inputs, fmt, options["--merged"])


if __name__ == "__main__":
    main(sys.argv)

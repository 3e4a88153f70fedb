#!/usr/bin/env python3
"""Scores quilven's clusters against the truth table of evolve_maf.

A helix is found when one cluster's two regions overlap its two arms (either way round, same
chromosome). Recall is over all helices and over the reachable ones; precision is the share of
clusters that overlap some helix so; false clusters per Mb count the others per reference Mb.

Clusters come from the default result file (whitespace-separated, two lines per cluster, line A
has 1 in field 10; only line A is read) or from a BEDPE file (tab-separated, first line starting
with "#chrom1"). Both use 0-based starts and exclusive ends.

With --score-column N (1-based field of the cluster lines) and --cut X, only clusters whose
score is at least X (or at most X with --lower-is-better, as for an E-value) are scored.
"""
import argparse
import sys


def fail(message):
    sys.stderr.write("score_clusters: " + message + "\n")
    sys.exit(1)


def read_truth(path):
    """Returns (reference length, helices as dicts)."""
    length, helices = None, []
    try:
        lines = open(path).read().splitlines()
    except OSError as e:
        fail("cannot read truth %s: %s" % (path, e.strerror))
    for number, line in enumerate(lines, 1):
        if line.startswith("# length "):
            length = int(line.split()[2])
        if line.startswith("#") or not line.strip():
            continue
        f = line.split("\t")
        if len(f) < 9:
            fail("%s line %d: expected at least 9 tab-separated fields" % (path, number))
        helices.append({"chrom": f[3], "left": (int(f[4]), int(f[5])),
                        "right": (int(f[6]), int(f[7])), "reachable": f[8] == "1"})
    if length is None:
        fail("%s: no '# length N' line" % path)
    return length, helices


def read_clusters(path, score_column):
    """Returns clusters as (chrom1, start1, end1, chrom2, start2, end2, score or None)."""
    try:
        lines = open(path).read().splitlines()
    except OSError as e:
        fail("cannot read clusters %s: %s" % (path, e.strerror))
    bedpe = bool(lines) and lines[0].startswith("#chrom1")
    clusters = []
    for number, line in enumerate(lines, 1):
        if line.startswith("#") or not line.strip():
            continue
        f = line.split("\t") if bedpe else line.split()
        try:
            if bedpe:
                c = (f[0], int(f[1]), int(f[2]), f[3], int(f[4]), int(f[5]))
            else:
                if f[9] != "1":
                    continue  # line B repeats line A the other way round
                c = (f[0], int(f[1]), int(f[2]), f[4], int(f[5]), int(f[6]))
            score = float(f[score_column - 1]) if score_column else None
        except (IndexError, ValueError):
            fail("%s line %d: not a cluster line" % (path, number))
        clusters.append(c + (score,))
    return clusters


def overlaps(chrom, start, end, arm_chrom, arm):
    return chrom == arm_chrom and start < arm[1] and arm[0] < end


def matches(cluster, helix):
    c1, s1, e1, c2, s2, e2 = cluster[:6]
    h, l, r = helix["chrom"], helix["left"], helix["right"]
    return ((overlaps(c1, s1, e1, h, l) and overlaps(c2, s2, e2, h, r)) or
            (overlaps(c1, s1, e1, h, r) and overlaps(c2, s2, e2, h, l)))


BIN = 4096


def arm_index(helices):
    """Helices by the bins their arms touch, so that a cluster meets only its neighbours."""
    index = {}
    for i, h in enumerate(helices):
        for arm in (h["left"], h["right"]):
            for b in range(arm[0] // BIN, (arm[1] - 1) // BIN + 1):
                index.setdefault((h["chrom"], b), set()).add(i)
    return index


def score(helices, clusters, length):
    found = [False] * len(helices)
    true_clusters = 0
    index = arm_index(helices)
    for cluster in clusters:
        near = set()
        for b in range(cluster[1] // BIN, (cluster[2] - 1) // BIN + 1):
            near |= index.get((cluster[0], b), set())
        hit = False
        for i in near:
            if matches(cluster, helices[i]):
                found[i] = hit = True
        true_clusters += hit
    reachable = [i for i, h in enumerate(helices) if h["reachable"]]
    return {
        "helices": len(helices), "found": sum(found),
        "reachable": len(reachable), "reachable_found": sum(found[i] for i in reachable),
        "clusters": len(clusters), "true_clusters": true_clusters,
        "false_per_mb": (len(clusters) - true_clusters) / (length / 1e6),
    }


def ratio(a, b):
    return "%.4f" % (a / b) if b else "NA"


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("truth")
    p.add_argument("clusters")
    p.add_argument("--score-column", type=int, default=0)
    p.add_argument("--cut", type=float)
    p.add_argument("--lower-is-better", action="store_true")
    p.add_argument("--header", action="store_true", help="print the column names first")
    a = p.parse_args()
    if a.cut is not None and a.score_column < 1:
        fail("--cut needs --score-column N (1-based)")
    length, helices = read_truth(a.truth)
    clusters = read_clusters(a.clusters, a.score_column)
    if a.cut is not None:
        keep = (lambda s: s <= a.cut) if a.lower_is_better else (lambda s: s >= a.cut)
        clusters = [c for c in clusters if keep(c[6])]
    r = score(helices, clusters, length)
    if a.header:
        print("helices\tfound\trecall\treachable\treachable_found\treachable_recall"
              "\tclusters\ttrue_clusters\tprecision\tfalse_per_mb")
    print("%d\t%d\t%s\t%d\t%d\t%s\t%d\t%d\t%s\t%.1f" % (
        r["helices"], r["found"], ratio(r["found"], r["helices"]), r["reachable"],
        r["reachable_found"], ratio(r["reachable_found"], r["reachable"]), r["clusters"],
        r["true_clusters"], ratio(r["true_clusters"], r["clusters"]), r["false_per_mb"]))


if __name__ == "__main__":
    main()

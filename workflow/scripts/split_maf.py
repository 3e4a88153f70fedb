#!/usr/bin/env python3
"""Splits a genome-wide MAF alignment into one gzip-compressed file per reference chromosome.

usage: split_maf.py INPUT.maf[.gz] OUTDIR [--reference ASSEMBLY]

quilven reads one reference chromosome per run, so a genome-wide file is cut into
OUTDIR/CHROM.maf.gz, one per chromosome of the reference rows, each block going to the file of
its reference row's chromosome. The header lines before the first block are copied into every
file. Without --reference (or with "_"), the reference is the assembly of the first row of the
first block, as quilven chooses it. The input is read as a stream (gzip recognised by its first
bytes, not its name) and only one block is held at a time, so a file of any size splits in little
memory. A block without a row of the reference is left out and counted on standard error.
"""
import gzip
import os
import sys

GZIP_MAGIC = b"\x1f\x8b"
# A genome of many scaffolds would need a file handle each; past this many, the least recently
# written file is closed and reopened for appending, which gzip allows (a further member).
MAX_OPEN = 64


def fail(message):
    print(message, file=sys.stderr)
    sys.exit(1)


def open_input(path):
    try:
        with open(path, "rb") as probe:
            compressed = probe.read(2) == GZIP_MAGIC
        if compressed:
            return gzip.open(path, "rt", encoding="latin-1", newline="")
        return open(path, "rt", encoding="latin-1", newline="")
    except OSError as error:
        fail(f"{path}: cannot be read ({error.strerror})")


class Outputs:
    """The per-chromosome files, opened on first use with the header written first."""

    def __init__(self, folder, header):
        self.folder = folder
        self.header = header
        self.open_files = {}  # chromosome -> file, in order of last use
        self.seen = set()

    def write(self, chrom, lines):
        handle = self.open_files.pop(chrom, None)
        if handle is None:
            handle = self._open(chrom)
        self.open_files[chrom] = handle
        handle.writelines(lines)

    def _open(self, chrom):
        if len(self.open_files) >= MAX_OPEN:
            oldest = next(iter(self.open_files))
            self.open_files.pop(oldest).close()
        path = os.path.join(self.folder, chrom + ".maf.gz")
        # A first open truncates, so that a rerun never appends to an earlier run's file.
        mode = "at" if chrom in self.seen else "wt"
        try:
            handle = gzip.open(path, mode, compresslevel=6, encoding="latin-1", newline="")
        except OSError as error:
            fail(f"{path}: cannot be written ({error.strerror})")
        if chrom not in self.seen:
            handle.writelines(self.header)
            self.seen.add(chrom)
        return handle

    def close(self):
        for handle in self.open_files.values():
            handle.close()
        self.open_files.clear()


def reference_chrom(block, reference, path):
    """The chromosome of the block's reference row: the name's second part, split at '.'."""
    for number, line in block:
        if not line.startswith("s"):
            continue
        words = line.split()
        if len(words) < 7:
            fail(f"{path}, line {number}: a sequence line needs seven fields: {line.rstrip()}")
        parts = words[1].split(".")
        if parts[0] != reference:
            continue
        if len(parts) < 2 or not parts[1]:
            fail(f"{path}, line {number}: the reference row names no chromosome "
                 f"(expected ASSEMBLY.CHROMOSOME): {words[1]}")
        chrom = parts[1]
        if chrom.startswith(".") or "/" in chrom:
            fail(f"{path}, line {number}: chromosome name {chrom} cannot be a file name")
        return chrom
    return None


def first_assembly(block):
    for _, line in block:
        if line.startswith("s"):
            words = line.split()
            if len(words) > 1:
                return words[1].split(".")[0]
    return None


def blocks(stream):
    """Yields (header lines, block) pairs: the header is complete when the first block comes.
    A block is a list of (line number, line) from its 'a' line to the blank line after it."""
    header, block, started = [], [], False
    for number, line in enumerate(stream, 1):
        if line.startswith("a") and (line[1:2].isspace() or line[1:2] == ""):
            if block:
                yield header, block
            block, started = [(number, line)], True
        elif not started:
            header.append(line)
        elif block and line.strip():
            block.append((number, line))
        elif block:
            yield header, block
            block = []
        # lines between blocks (comments) belong to no chromosome and are dropped
    if block:
        yield header, block


def split(path, folder, reference):
    os.makedirs(folder, exist_ok=True)
    outputs, skipped, count = None, 0, 0
    with open_input(path) as stream:
        try:
            for header, block in blocks(stream):
                if outputs is None:
                    outputs = Outputs(folder, header)
                if not reference:
                    reference = first_assembly(block)
                chrom = reference_chrom(block, reference, path)
                if chrom is None:
                    skipped += 1
                    continue
                outputs.write(chrom, [line for _, line in block] + ["\n"])
                count += 1
        except (OSError, EOFError) as error:
            fail(f"{path}: cannot be read to its end ({error})")
    if outputs is None or count == 0:
        fail(f"{path}: holds no alignment block of reference {reference or '(first row)'}")
    outputs.close()
    if skipped:
        print(f"{path}: {skipped} blocks without a row of {reference} left out", file=sys.stderr)
    print(f"{path}: {count} blocks split into {len(outputs.seen)} chromosomes of {reference}")


def main(argv):
    args = list(argv[1:])
    reference = ""
    if "--reference" in args:
        i = args.index("--reference")
        if i + 1 >= len(args):
            fail("split_maf.py: --reference needs an assembly name")
        reference = args[i + 1]
        del args[i:i + 2]
    if len(args) != 2:
        fail("usage: split_maf.py INPUT.maf[.gz] OUTDIR [--reference ASSEMBLY]")
    split(args[0], args[1], "" if reference == "_" else reference)


if __name__ == "__main__":
    main(sys.argv)

"""The splitter of genome-wide alignments, workflow/scripts/split_maf.py, run as a program."""
import gzip
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "workflow", "scripts", "split_maf.py")
HEADER = "##maf version=1\n# three chromosomes, chr2 in two parts\n\n"


def block(chrom, start, other="panTro6.chr9"):
    return (f"a score=1.0\ns hg38.{chrom} {start} 4 + 1000 ACGT\n"
            f"s {other} 7 4 - 500 ACGA\n\n")


# Blocks of chr2 come before and after the others: each file keeps the input's order.
GENOME = HEADER + block("chr2", 10) + block("chr1", 0) + "# a comment between blocks\n" + \
    block("chr3", 5) + block("chr2", 40)


def run(*args, cwd=None):
    return subprocess.run([sys.executable, SCRIPT, *args], capture_output=True, text=True,
                          cwd=cwd)


class SplitMaf(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.path = self.dir.name

    def tearDown(self):
        self.dir.cleanup()

    def write(self, name, text, compress=False):
        path = os.path.join(self.path, name)
        with (gzip.open(path, "wt") if compress else open(path, "w")) as out:
            out.write(text)
        return path

    def split(self, text, *options, compress=False):
        out = os.path.join(self.path, "split")
        result = run(self.write("genome.maf", text, compress), out, *options)
        files = {}
        if os.path.isdir(out):
            for name in sorted(os.listdir(out)):
                with gzip.open(os.path.join(out, name), "rt") as lines:
                    files[name] = lines.read()
        return result, files

    def test_each_chromosome_gets_its_blocks_in_order_after_the_header(self):
        expected = {
            "chr1.maf.gz": HEADER + block("chr1", 0),
            "chr2.maf.gz": HEADER + block("chr2", 10) + block("chr2", 40),
            "chr3.maf.gz": HEADER + block("chr3", 5),
        }
        for compress in (False, True):  # gzip is recognised by content: the name says .maf
            for options in ((), ("--reference", "hg38"), ("--reference", "_")):
                result, files = self.split(GENOME, *options, compress=compress)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(files, expected, f"gzip {compress}, options {options}")

    def test_reference_decides_the_chromosome(self):
        # panTro6 as reference: every block goes to its chr9, whatever hg38's chromosome
        result, files = self.split(GENOME, "--reference", "panTro6")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(list(files), ["chr9.maf.gz"])
        self.assertEqual(files["chr9.maf.gz"].count("a score"), 4)

    def test_block_without_reference_is_left_out_and_counted(self):
        text = HEADER + block("chr1", 0) + block("chr5", 0).replace("hg38", "mm10")
        result, files = self.split(text, "--reference", "hg38")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(files, {"chr1.maf.gz": HEADER + block("chr1", 0)})
        self.assertIn("1 blocks without a row of hg38 left out", result.stderr)

    def test_more_chromosomes_than_open_files(self):
        # past the open-file limit files are closed and appended to as further gzip members
        chroms = [f"chr{i}" for i in range(70)]
        text = HEADER + "".join(block(c, 0) + block(c, 100) for c in chroms + chroms[:1])
        result, files = self.split(text)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(len(files), 70)
        self.assertEqual(files["chr0.maf.gz"],
                         HEADER + (block("chr0", 0) + block("chr0", 100)) * 2)
        self.assertEqual(files["chr69.maf.gz"], HEADER + block("chr69", 0) + block("chr69", 100))

    def test_a_second_run_replaces_the_first_runs_files(self):
        self.split(GENOME)
        result, files = self.split(GENOME)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(files["chr2.maf.gz"], HEADER + block("chr2", 10) + block("chr2", 40))

    def test_refusals_name_the_file_and_reason(self):
        cases = [
            ("no blocks", HEADER, "holds no alignment block of reference hg38"),
            ("short s line", HEADER + "a score=1\ns hg38.chr1 0 4 +\n", "genome.maf, line 5: a sequence line needs seven fields"),
            ("no chromosome", HEADER + "a score=1\ns hg38 0 4 + 9 ACGT\n", "the reference row names no chromosome"),
            ("path in name", HEADER + "a score=1\ns hg38./x 0 4 + 9 ACGT\n", "cannot be a file name"),
        ]
        for what, text, reason in cases:
            result, _ = self.split(text, "--reference", "hg38")
            self.assertEqual(result.returncode, 1, what)
            self.assertIn("genome.maf", result.stderr, what)
            self.assertIn(reason, result.stderr, what)

    def test_a_cut_gzip_file_is_refused(self):
        path = self.write("genome.maf", GENOME * 50, compress=True)
        with open(path, "rb") as whole:
            data = whole.read()
        with open(path, "wb") as cut:
            cut.write(data[: len(data) // 2])
        result = run(path, os.path.join(self.path, "split"))
        self.assertEqual(result.returncode, 1)
        self.assertIn("cannot be read to its end", result.stderr)

    def test_a_missing_input_is_refused(self):
        result = run(os.path.join(self.path, "absent.maf"), os.path.join(self.path, "split"))
        self.assertEqual(result.returncode, 1)
        self.assertIn("absent.maf: cannot be read", result.stderr)


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""The line table generator against malformed tables: each is turned down with exit status 2 and a
message naming the file and the line."""
import contextlib
import importlib.util
import io
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

GENERATOR = None
HEADER = ("run_order\tgroup\tcode\tlabel\tcall\tresults\tseparator\tsets\tstandard\texpected\tclause"
          "\tstrict_standard\tstrict_expected\tstrict_clause")
GOOD = [
    "1-2\tclassification\t0x00-0x01\ti={code:%2x}\tf(0x{code:%02x})\tisdigit:value\tspace\t\tunspecified"
    "\tisdigit=0\tC17\tlocale\tisdigit=any\tC17 strict",
    "3\tparse\t\tatoi=\ti = atoi(\"1\"); printf(\"atoi=%d\\n\", i)\ti:dec\tnone\t\tfixed\tatoi=1\tC17\t\t\t",
    "4\tscans\t\t%d\ti = 0; n = sscanf(s, \"%d\", &i)\tn:count i:dec\tspace\ti=0\tundefined\t\tC17\t\t\t",
]


def with_field(row, column, value):
    fields = GOOD[row].split("\t")
    fields[HEADER.split("\t").index(column)] = value
    return GOOD[:row] + ["\t".join(fields)] + GOOD[row + 1:]


# (what, the rows, the message's words, the line of the file they name: the header is line 2)
CASES = [
    ("a row short of a field", GOOD[:1] + [GOOD[1].rsplit("\t", 1)[0]] + GOOD[2:], "13 fields, not 14", 4),
    ("an unknown standard", with_field(1, "standard", "sometimes"), "unknown standard 'sometimes'", 4),
    ("a fixed line with no expectation", with_field(1, "expected", ""), "fixed needs an expectation", 4),
    ("an undefined line with an expectation", with_field(2, "expected", "x"), "undefined takes no expectation", 5),
    ("a verdict without its clause", with_field(2, "clause", ""), "needs a clause", 5),
    ("a strict text without its standard", with_field(1, "strict_clause", "C17"), "without strict_standard", 4),
    ("a run order out of sequence", with_field(1, "run_order", "4"), "out of sequence (expected 3 next)", 4),
    ("a range of runs and codes of different lengths", with_field(0, "code", "0x00-0x02"),
     "cover different counts", 3),
    ("a range of runs with no code", with_field(0, "code", ""), "a range but the row has no code range", 3),
    ("a code that is no number", with_field(0, "code", "0xzz-0x01"), "code '0xzz-0x01' is neither", 3),
    ("a placeholder on a row without code", with_field(1, "label", "atoi{code:%d}="), "has no code", 4),
    ("a placeholder with a conversion that is no integer's", with_field(0, "label", "i={code:%s}"),
     "{code:%FORMAT}", 3),
    ("an unknown separator", with_field(1, "separator", "tab"), "unknown separator 'tab'", 4),
    ("colons after a label that does not end in ':'", with_field(1, "separator", "colons"),
     "separator colons", 4),
    ("i set by the call but not in sets", with_field(2, "sets", ""), "the call sets i (i = 0;)", 5),
    ("sets that the call does not do", with_field(1, "sets", "i=7"), "does not start with i = 7;", 4),
    ("i in a base the line cannot show", with_field(1, "results", "i:oct"), "dec or hex", 4),
    ("a label shared with another separator", GOOD + [
        "5\tparse\t\tatoi=\tprintf(\"atoi= %d\\n\", 2)\tvalue:dec\tspace\t\tfixed\tatoi= 2\tC17\t\t\t"],
     "label 'atoi=' of run order 5 has another group or separator than at run order 3", 6),
]


def run_as_program(arguments):
    """The generator as the build runs it: its own Python process."""
    return subprocess.run([sys.executable, GENERATOR] + arguments, capture_output=True, text=True)


def run_in_this_process(arguments):
    """The generator's main() here, with its exit status and what it wrote: the same code as the program
    runs, without a Python start-up for each of the many tables below."""
    spec = importlib.util.spec_from_file_location("gen_line_table", GENERATOR)
    generator = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(generator)
    out, err = io.StringIO(), io.StringIO()
    saved_argv = sys.argv
    sys.argv = [GENERATOR] + arguments
    try:
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
            try:
                status = generator.main()
            except SystemExit as exit:
                status = exit.code
    finally:
        sys.argv = saved_argv
    return subprocess.CompletedProcess(arguments, status, out.getvalue(), err.getvalue())


def generate(rows, header=HEADER, run=run_in_this_process):
    with tempfile.TemporaryDirectory() as folder:
        table = Path(folder) / "bad.tsv"
        table.write_text("# a test table\n" + header + "\n" + "\n".join(rows) + "\n", encoding="utf-8")
        result = run([str(table), "--json", str(Path(folder) / "out.json"), "--cpp", str(Path(folder) / "out.cpp")])
        return result, str(table), (Path(folder) / "out.cpp").exists()


class MalformedTables(unittest.TestCase):
    def test_the_good_table_is_generated(self):
        run, _, written = generate(GOOD, run=run_as_program)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertTrue(written)

    def test_each_fault_names_file_and_line(self):
        for what, rows, words, line in CASES:
            with self.subTest(what):
                run, table, written = generate(rows)
                self.assertEqual(run.returncode, 2, run.stderr)
                self.assertIn(f"{table}:{line}: ", run.stderr)
                self.assertIn(words, run.stderr)
                self.assertFalse(written, "no data from a malformed table")

    def test_a_header_with_other_columns(self):
        run, table, _ = generate(GOOD, HEADER.replace("sets\t", ""))
        self.assertEqual(run.returncode, 2)
        self.assertIn(f"{table}:2: the header is not the columns", run.stderr)

    def test_a_missing_table(self):
        run = run_as_program(["/nonexistent/lines.tsv"])
        self.assertEqual(run.returncode, 2)
        self.assertIn("/nonexistent/lines.tsv", run.stderr)


if __name__ == "__main__":
    GENERATOR = sys.argv.pop(1)
    unittest.main()

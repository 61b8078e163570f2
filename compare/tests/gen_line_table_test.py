#!/usr/bin/env python3
"""The line table generator against malformed tables: each is turned down with exit status 2 and a
message naming the file and the line."""
import contextlib
import importlib.util
import io
import json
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
    ("a brace in an expectation that opens no placeholder", with_field(1, "expected", "atoi={j}"),
     "a brace that opens none of {i}, {i:x}, {VALUE:x}", 4),
    ("a value placeholder in another base", with_field(1, "expected", "atoi={-1945:d}"),
     "a brace that opens none of", 4),
    ("a value placeholder no 16-bit int holds", with_field(1, "expected", "atoi={-40000:x}"),
     "{-40000:x} is no int of 16 bits (-32768 to 32767)", 4),
    ("a bad placeholder in the strict reading", with_field(0, "strict_expected", "isdigit={i:o}"),
     "strict_standard '", 3),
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


# The extended probe's table: a header that gives the version, a fact, patterns with conditions, the new classes.
EXTENDED_GOOD = [
    "1\theader\t\tlibc-probe-extended 3\tlibc-probe-extended\t\tnone\t\tfixed\tlibc-probe-extended 3\tthe header"
    "\t\t\t",
    "2\tfacts\t\tfact sizeof(long)\tsizeof(long)\tvalue:int\tarrow\t\timplementation-defined\t\tC17 5.2.4.2\t\t\t",
    "3\tstrtol\t\tstrtol(\"1\", &end, 10)\tstrtol(\"1\", &end, 10)\terrno:errno ret:int end:offset\tarrow\t\tfixed"
    "\t[sizeof(long)=8] errno=0 ret=1 end=+1 || errno={0|EINVAL(22)} ret={{1}} end=+1\tC17 7.22.1.4\t\t\t",
    "4\tcounts and sizes\t\tprintf:\tprintf(\"printf: %d\\n\", 1)\ttext:text\tspace\t\trecommended\t1\tC17\t\t\t",
    "5\tprintf floating\t\tf(2.5)\tf(2.5)\tout:text\tarrow\t\tannex-f\tout=[2]\tF.5\tundefined\t\tstrict",
    "6\tend\t\tend\tend\t\tnone\t\tfixed\tend\tthe last line\t\t\t",
]


def extended_with(row, column, value):
    fields = EXTENDED_GOOD[row].split("\t")
    fields[HEADER.split("\t").index(column)] = value
    return EXTENDED_GOOD[:row] + ["\t".join(fields)] + EXTENDED_GOOD[row + 1:]


# (what, the rows, the message's words, the line of the file they name)
EXTENDED_CASES = [
    ("a condition on a fact no row gives", extended_with(2, "expected", "[sizeof(int)=4] ret=1"),
     "condition on 'sizeof(int)', which no fact row gives", 5),
    ("a lone closing brace", extended_with(2, "expected", "ret=1}"), "a lone '}'", 5),
    ("an opening brace without its closing one", extended_with(2, "expected", "ret={1|2"), "without its '}'", 5),
    ("a placeholder of the first table", extended_with(2, "expected", "ret={i}"), "'{i}' is neither {*} nor {a|b}",
     5),
    ("an empty alternative", extended_with(2, "expected", "ret=1 ||  || ret=2"), "empty alternative", 5),
    ("a condition without a value", extended_with(2, "expected", "[sizeof(long)] ret=1"), "is not NAME=VALUE", 5),
    ("conditions run into the text", extended_with(2, "expected", "[sizeof(long)=8]ret=1"), "end with '] '", 5),
    ("a strict pattern that does not parse", extended_with(4, "strict_standard", "fixed")[:4] + [
        EXTENDED_GOOD[4].replace("undefined\t\tstrict", "fixed\tout=}\tstrict")] + EXTENDED_GOOD[5:],
     "strict_expected 'out=}'", 7),
    ("recommended practice without what it recommends", extended_with(3, "expected", ""),
     "recommended needs an expectation", 6),
    ("annex-f without its expectation", extended_with(4, "expected", ""), "annex-f needs an expectation", 7),
    ("a first row that is no header", extended_with(0, "expected", "libc-probe-extended"),
     "the first row is the header", 3),
]


def generate(rows, header=HEADER, probe="first", run=run_in_this_process):
    with tempfile.TemporaryDirectory() as folder:
        table = Path(folder) / "bad.tsv"
        table.write_text("# a test table\n" + header + "\n" + "\n".join(rows) + "\n", encoding="utf-8")
        result = run([str(table), "--json", str(Path(folder) / "out.json"), "--cpp", str(Path(folder) / "out.cpp"),
                      "--probe", probe])
        written = (Path(folder) / "out.cpp").exists()
        generate.json = (Path(folder) / "out.json").read_text(encoding="utf-8") if written else None
        generate.cpp = (Path(folder) / "out.cpp").read_text(encoding="utf-8") if written else None
        return result, str(table), written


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

    def test_the_extended_table_gives_its_version_groups_and_patterns(self):
        run, _, written = generate(EXTENDED_GOOD, probe="extended")
        self.assertEqual(run.returncode, 0, run.stderr)
        document = json.loads(generate.json)
        self.assertEqual((document["probe"], document["version"]), ("libc-probe-extended", 3))
        self.assertEqual([r["separator"] for r in document["rows"]], ["none", "arrow", "arrow", "space", "arrow",
                                                                       "none"])
        self.assertEqual(document["rows"][4]["strict"]["standard"], "undefined")
        self.assertIn("Probe::Extended, 3, kText", generate.cpp)
        self.assertIn('group_named("strtol", Probe::Extended)', generate.cpp)
        self.assertIn("Standard::AnnexF", generate.cpp)

    def test_a_header_row_may_give_its_version_alone(self):
        rows = extended_with(0, "label", "libc-probe-extended")
        rows = ["\t".join(f if k != 9 else "3" for k, f in enumerate(rows[0].split("\t")))] + rows[1:]
        run, _, _ = generate(rows, probe="extended")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(json.loads(generate.json)["version"], 3)

    def test_each_fault_of_an_extended_table_names_file_and_line(self):
        for what, rows, words, line in EXTENDED_CASES:
            with self.subTest(what):
                run, table, written = generate(rows, probe="extended")
                self.assertEqual(run.returncode, 2, run.stderr)
                self.assertIn(f"{table}:{line}: ", run.stderr)
                self.assertIn(words, run.stderr)
                self.assertFalse(written, "no data from a malformed table")

    def test_the_extended_classes_are_refused_in_the_first_table(self):
        for standard in ("recommended", "annex-f", "implementation-defined"):
            with self.subTest(standard):
                run, table, _ = generate(with_field(1, "standard", standard))
                self.assertEqual(run.returncode, 2, run.stderr)
                self.assertIn(f"{table}:4: standard {standard} is a class of the extended probe's table only",
                              run.stderr)

    def test_patterns_as_libc_compare_reads_them(self):
        """The cases libc-compare's parser is tested on too (tables/patterns.tsv)."""
        sys.path.insert(0, str(Path(GENERATOR).parent))
        import gen_line_table
        facts = {"a", "b", "k", "sizeof(long)", "CHAR_BIT"}
        cases = [line.split("\t", 1) for line in (Path(__file__).parent / "tables" / "patterns.tsv")
                 .read_text(encoding="utf-8").split("\n") if line and not line.startswith("#")]
        self.assertGreaterEqual(len(cases), 20)
        for kind, pattern in cases:
            with self.subTest(pattern):
                try:
                    gen_line_table.check_pattern(pattern, facts, "expected")
                    accepted = True
                except gen_line_table.TableError:
                    accepted = False
                self.assertEqual(accepted, kind == "valid")

    def test_patterns_are_written_parsed_as_libc_compare_parses_them(self):
        """The parts the program reads instead of parsing a pattern: put back together they are the pattern
        again, and a brace written twice is a literal piece of its own, as compare/src/expected_pattern.cpp
        parses it (test_extended.cpp holds the generated table's parts to that parser's)."""
        sys.path.insert(0, str(Path(GENERATOR).parent))
        import gen_line_table
        self.assertEqual(gen_line_table.pattern_parts("s={{x}} || [a=1,b=2] {*}{|-}0"), [
            ("s={{x}}", [], [("Literal", "s="), ("Literal", "{"), ("Literal", "x"), ("Literal", "}")]),
            ("{*}{|-}0", [("a", "1"), ("b", "2")], [("Any", ""), ("Choice", "|-"), ("Literal", "0")])])
        written = {"Literal": lambda t: t.replace("{", "{{").replace("}", "}}"), "Any": lambda t: "{*}",
                   "Choice": lambda t: "{" + t + "}"}
        cases = [line.split("\t", 1) for line in (Path(__file__).parent / "tables" / "patterns.tsv")
                 .read_text(encoding="utf-8").split("\n") if line and not line.startswith("#")]
        valid = [pattern for kind, pattern in cases if kind == "valid"]
        self.assertGreaterEqual(len(valid), 10)
        for pattern in valid:
            with self.subTest(pattern):
                alternatives = []
                for text, conditions, pieces in gen_line_table.pattern_parts(pattern):
                    self.assertTrue(all(piece != ("Literal", "") for piece in pieces))
                    self.assertEqual("".join(written[kind](t) for kind, t in pieces), text)
                    head = "[" + ",".join(f"{n}={v}" for n, v in conditions) + "] " if conditions else ""
                    alternatives.append(head + text)
                self.assertEqual(" || ".join(alternatives), pattern)

    def test_coverage_names_the_library_routines_each_group_calls(self):
        """A call's routines: identifiers followed by '(' outside string literals, the probe's routines
        only, strcpy never, printf only where it writes nothing else's result; groups in run order."""
        sys.path.insert(0, str(Path(GENERATOR).parent))
        import gen_line_table
        names = [
            ('i = atoi("1"); printf("atoi=%d\\n", i)', ["atoi", "printf"]),
            ('printf("%s(", "isdigit(")', ["printf"]),                # calls inside literals are text
            ('printf("\\"isdigit(\\"", 1)', ["printf"]),             # an escaped quote keeps the literal open
            ('f(0xab(1)) + g (1) + h(2)', ["f", "h"]),                # a digit's word and a space before '('
            ('sscanf("1", "%d", &n); sscanf("2", "%d", &n)', ["sscanf"]),
            ('printf("unclosed(', ["printf"]),
        ]
        for call, expected in names:
            with self.subTest(call):
                self.assertEqual(gen_line_table.called_names(call), expected)
        rows = [{"group": group, "call": call} for group, call in [
            ("parse", 'strcpy(s, "1"); i = atoi(s); printf("%d", i)'),
            ("parse", 'printf("%d", helper(2))'),
            ("scans", 'n = sscanf(s, "%d", &i); printf("%d", n)'),
            ("parse", 'isdigit(1)')]]
        self.assertEqual(gen_line_table.coverage(rows, {"strcpy", "atoi", "printf", "sscanf"}),
                         [("parse", 2, ["atoi", "printf"]), ("scans", 1, ["sscanf"]), ("parse", 1, [])])

    def test_a_missing_table(self):
        run = run_as_program(["/nonexistent/lines.tsv"])
        self.assertEqual(run.returncode, 2)
        self.assertIn("/nonexistent/lines.tsv", run.stderr)


if __name__ == "__main__":
    GENERATOR = sys.argv.pop(1)
    unittest.main()

#!/usr/bin/python3
"""Reads libc-compare's JUnit XML with junitparser, as a CI system would, and holds it to the JSON output.

Usage: junit_consumer_test.py LIBC-COMPARE SAMPLES-DIR (the transcripts in compare/samples/libraries)."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

from junitparser import Failure, JUnitXml, Skipped

COMPARE = sys.argv[1] if len(sys.argv) > 1 else ""
SAMPLES = sys.argv[2] if len(sys.argv) > 2 else ""


def run(*args, expect=None):
    done = subprocess.run([COMPARE, *args], capture_output=True)
    if expect is not None and done.returncode != expect:
        raise AssertionError(f"{args}: exit {done.returncode}, not {expect}: {done.stderr.decode(errors='replace')}")
    return done


def fixture(name):
    return os.path.join(SAMPLES, name + ".txt")


def results(case):
    result = case.result
    return list(result) if isinstance(result, (list, tuple)) else ([result] if result else [])


class JunitReport(unittest.TestCase):
    def test_one_suite_per_library_one_case_per_fixed_row_and_failures_as_in_the_json(self):
        inputs = sorted(os.path.join(SAMPLES, f) for f in os.listdir(SAMPLES) if f.endswith(".txt"))
        xml = JUnitXml.fromstring(run("--format", "junit", *inputs, expect=1).stdout)
        doc = json.loads(run("--format", "json", *inputs).stdout)
        fixed = [row for row in doc["rows"] if row["standard"] == "fixed"]
        self.assertGreater(len(fixed), 50)
        suites = list(xml)
        self.assertEqual([s.name for s in suites], doc["libraries"])
        for k, suite in enumerate(suites):
            cases = list(suite)
            # Undefined, unspecified and locale rows are no test cases.
            self.assertEqual([c.name for c in cases], [f"{row['run_order']} {row['label']}" for row in fixed])
            self.assertEqual([c.classname for c in cases], [f"libc-probe.{row['group']}" for row in fixed])
            failed = [(case, row) for case, row in zip(cases, fixed) if any(isinstance(r, Failure) for r in results(case))]
            self.assertEqual(len(failed), doc["summary"][suite.name]["violations"], suite.name)
            self.assertEqual(suite.failures, len(failed))
            self.assertEqual(suite.tests, len(fixed))
            for case, row in failed:
                self.assertEqual(row["judgements"][k], "violates")
                failure = results(case)[0]
                self.assertEqual(failure.type, "violation")
                written = row["values"][k]
                self.assertIn(f"wrote [{written}]", failure.message)
                self.assertIn(f"call:     {row['call']}\n", failure.text)
                self.assertIn(f"written:  [{written}]\n", failure.text)
                self.assertIn(f"clause:   {row['clause']}", failure.text)
        by_name = {s.name: s for s in suites}
        self.assertEqual(by_name["dietlibc-x86_64"].failures, 5)
        self.assertEqual(by_name["glibc-x86_64"].failures, 0)

    def test_text_xml_cannot_carry_arrives_escaped(self):
        with open(fixture("glibc-x86_64"), "rb") as f:
            text = f.read()
        hostile = b"atoi=\x01<&>\"']]>\xff\xef\xbf\xbf\xc2\x85"
        self.assertIn(b"\natoi=0\n", text)
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "hostile.txt")
            with open(path, "wb") as f:
                f.write(text.replace(b"\natoi=0\n", b"\n" + hostile + b"\n"))
            out = run("--format", "junit", "--fail-on=violations", "a<&\"'>b=" + path, expect=1).stdout
        suite = list(JUnitXml.fromstring(out))[0]
        self.assertEqual(suite.name, "a<&\"'>b")
        (failure,) = [r for case in suite for r in results(case) if isinstance(r, Failure)]
        self.assertIn("written:  [atoi=\\x01<&>\"']]>\\xff\\u{FFFF}\\u0085]\n", failure.text)

    def test_known_violations_are_skipped_and_missing_rows_say_where_the_transcript_ends(self):
        with open(fixture("dietlibc-x86_64"), "rb") as f:
            lines = f.read().split(b"\n")
        with tempfile.TemporaryDirectory() as tmp:
            baseline = os.path.join(tmp, "baseline.json")
            run("--write-baseline", baseline, fixture("dietlibc-x86_64"), expect=0)
            # One new violation (atoi, row 257) and the transcript cut after row 340.
            lines[256] = b"atoi=7"
            cut = os.path.join(tmp, "cut.txt")
            with open(cut, "wb") as f:
                f.write(b"\n".join(lines[:340]) + b"\n")
            out = run("--format", "junit", "--baseline", baseline, "--fail-on=violations",
                      "dietlibc-x86_64=" + cut, expect=1).stdout
        suite = list(JUnitXml.fromstring(out))[0]
        outcome = {case.name: results(case) for case in suite}
        self.assertIsInstance(outcome["257 atoi="][0], Failure)
        self.assertIsInstance(outcome["326 #x    =:"][0], Skipped)
        self.assertTrue(outcome["326 #x    =:"][0].message.startswith("known violation (in baseline "))
        self.assertEqual(outcome["341 %3x"][0].message, "missing (the transcript ends at row 340)")
        self.assertEqual(outcome["328 x=%d"], [])
        self.assertEqual(suite.failures, 1)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])

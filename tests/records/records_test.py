#!/usr/bin/env python3
"""The record schemas: valid JSON Schemas, in step with the code's failure steps, strict on broken records,
and matched by what the remote kind writes (through a stand-in ssh that runs the remote side here).

Usage: records_test.py HOST-BUILD [unittest arguments]"""

import copy
import importlib.machinery
import json
import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import record_schemas  # noqa: E402
from record_schemas import FACTS, MANIFEST, RECORD, SOURCE, problems, read_checked  # noqa: E402

sys.path.insert(0, str(SOURCE / "scripts"))
from matrixlib import builds, results  # noqa: E402
from matrixlib.failure_steps import FAILURE_STEPS  # noqa: E402

HOST_BUILD = Path(sys.argv.pop(1)).resolve() if __name__ == "__main__" else None
FIXTURES = HERE / "fixtures"

# ssh to this machine without a server: its options and the host are dropped and the remote command
# runs here, so the matrix's remote kind writes its records as for a real host.
LOCAL_SSH = """#!/bin/sh
while [ "$#" -gt 0 ]; do
    case $1 in
        --) shift; break ;;
        -o|-O|-F|-p|-S) shift 2 ;;
        -*) shift ;;
        *) break ;;
    esac
done
shift
exec /bin/sh -c "$*"
"""


def fixture(name):
    return json.loads((FIXTURES / name).read_text())


def changed(value, path, new=None, drop=False):
    """A copy of <value> with the member at <path> (keys and indexes) set to <new>, or dropped."""
    value = copy.deepcopy(value)
    *parents, last = path
    at = value
    for key in parents:
        at = at[key]
    if drop:
        del at[last]
    else:
        at[last] = new
    return value


def failed_record(ok):
    """A failed record as the matrix writes one, from an ok record's common fields."""
    return {"schema_version": 1, "library": ok["library"], "status": "failed",
            "failure": {"step": "run", "problem": "killed by signal SIGSEGV", "command": ["probe"],
                        "output": "i=0", "output_truncated": False},
            "run": {k: v for k, v in ok["run"].items() if k != "probe_sha256"}}


OK = fixture("glibc-x86_64.json")
FAILED = failed_record(OK)
MANIFEST_OK = fixture("matrix.json")
FACTS_OK = fixture("libc-probe-facts.json")

# (what is wrong, the broken value, its schema): each must be refused.
BROKEN = [
    ("a record without its transcript", changed(OK, ["transcript"], drop=True), RECORD),
    ("a status no writer uses", changed(OK, ["status"], "fine"), RECORD),
    ("a field the matrix never writes", changed(OK, ["colour"], "blue"), RECORD),
    ("a field in a nested object the matrix never writes", changed(OK, ["target", "endian"], "little"), RECORD),
    ("a transcript digest that is no SHA-256", changed(OK, ["transcript", "sha256"], "abc"), RECORD),
    ("schema version 2", changed(OK, ["schema_version"], 2), RECORD),
    ("a library name that is a path", changed(OK, ["library"], "../x"), RECORD),
    ("a local record with a remote one's null", changed(OK, ["linkage"], None), RECORD),
    ("a local record without the C compiler", changed(OK, ["compiler", "c"], drop=True), RECORD),
    ("an ok record with a failure", changed(OK, ["failure"], FAILED["failure"]), RECORD),
    ("an ok record without the probe's digest", changed(OK, ["run", "probe_sha256"], drop=True), RECORD),
    ("a routine without its member", changed(OK, ["routines", "atoi", "member"], drop=True), RECORD),
    ("a failure at a step the code has not", changed(FAILED, ["failure", "step"], "linking"), RECORD),
    ("a failed record with an ok record's field", changed(FAILED, ["version"], "2.36"), RECORD),
    ("a failed record without its failure", changed(FAILED, ["failure"], drop=True), RECORD),
    ("a failure's output longer than it keeps", changed(FAILED, ["failure", "output"], "x" * 8001), RECORD),
    ("a failed record naming more of a remote host than the host",
     changed(FAILED, ["remote"], {"host": "h", "uname": "Linux"}), RECORD),
    ("a manifest interrupted by a signal that does not stop a run", changed(MANIFEST_OK, ["interrupted"], "SIGKILL"),
     MANIFEST),
    ("a manifest's write error without its problem", changed(MANIFEST_OK, ["write_error"], {"file": "x.json"}),
     MANIFEST),
    ("a manifest's ok library without its transcript",
     changed(MANIFEST_OK, ["libraries", "glibc-x86_64", "transcript"], drop=True), MANIFEST),
    ("a manifest's failed library at a step the code has not",
     changed(MANIFEST_OK, ["libraries", "glibc-x86_64"],
             {"status": "failed", "record": "glibc-x86_64.json", "failed_step": "linking", "problem": "p"}), MANIFEST),
    ("a manifest's unrefreshed library with neither earlier results nor a reason",
     changed(MANIFEST_OK, ["libraries", "glibc-x86_64"], {"status": "not refreshed"}), MANIFEST),
    ("a manifest without its timings", changed(MANIFEST_OK, ["timings"], drop=True), MANIFEST),
    ("facts of another layout", changed(FACTS_OK, ["facts_version"], 3), FACTS),
    ("facts without the linker map", changed(FACTS_OK, ["link_map"], drop=True), FACTS),
    ("facts whose compiler size is text", changed(FACTS_OK, ["compilers", "c", "size"], "12"), FACTS),
    ("facts with a linkage no toolchain file states", changed(FACTS_OK, ["linkage"], "mixed"), FACTS),
]


class Schemas(unittest.TestCase):
    def test_each_schema_is_a_valid_draft_2020_12_schema(self):
        for path, schema in record_schemas.SCHEMAS.items():
            with self.subTest(schema=path.name):
                self.assertEqual(schema["$schema"], "https://json-schema.org/draft/2020-12/schema")
                record_schemas.jsonschema.Draft202012Validator.check_schema(schema)

    def test_the_failure_steps_are_the_code_s(self):
        schema = record_schemas.SCHEMAS[RECORD]
        self.assertEqual(tuple(schema["properties"]["failure"]["properties"]["step"]["enum"]), FAILURE_STEPS,
                         "record.schema.json's failure steps differ from scripts/matrixlib/failure_steps.py's")


    def test_the_schemas_hold_the_writers_constants(self):
        matrix = importlib.machinery.SourceFileLoader("matrix", str(SOURCE / "scripts" / "matrix")).load_module()
        record, manifest, facts = (record_schemas.SCHEMAS[path] for path in (RECORD, MANIFEST, FACTS))
        for what, in_schema, in_code in [
            ("schema_version", record["properties"]["schema_version"]["const"], results.SCHEMA_VERSION),
            ("manifest_version", manifest["properties"]["manifest_version"]["const"], results.MANIFEST_VERSION),
            ("facts_version", facts["properties"]["facts_version"]["const"], builds.FACTS_VERSION),
            ("a failure's output", record["properties"]["failure"]["properties"]["output"]["maxLength"],
             results.FAILURE_OUTPUT_CHARS),
            ("the signals that stop a run", manifest["properties"]["interrupted"]["enum"],
             [s.name for s in matrix.STOP_SIGNALS] + [None]),
            ("a library's name", record["properties"]["library"]["pattern"], f"^{results.LIBRARY_NAME.pattern}$"),
        ]:
            with self.subTest(what):
                self.assertEqual(in_schema, in_code)


class Fixtures(unittest.TestCase):
    def test_records_as_the_matrix_wrote_them_match(self):
        for path in sorted(FIXTURES.glob("*.json")):
            with self.subTest(fixture=path.name):
                read_checked(path)
        self.assertEqual(problems(FAILED, RECORD), [])

    def test_broken_records_are_refused(self):
        for what, value, schema in BROKEN:
            with self.subTest(what):
                self.assertNotEqual(problems(value, schema), [], f"{what} passes {schema.name}")

    def test_a_broken_file_is_named_with_what_is_wrong(self):
        with tempfile.TemporaryDirectory() as scratch:
            path = Path(scratch, "glibc-x86_64.json")
            path.write_text(json.dumps(changed(OK, ["exit_status"], "0")))
            with self.assertRaisesRegex(AssertionError, r"glibc-x86_64\.json does not match "
                                        r"scripts/matrixlib/record\.schema\.json:\n  at /exit_status: '0' is not"):
                read_checked(path)


class ReadmeTable(unittest.TestCase):
    """scripts/schema-table --check, which the test records.readme_table_up_to_date runs on the README."""

    def check(self, readme_text):
        with tempfile.TemporaryDirectory() as scratch:
            readme = Path(scratch, "README.md")
            readme.write_text(readme_text)
            return subprocess.run([sys.executable, SOURCE / "scripts" / "schema-table", "--check", "--readme", readme],
                                  capture_output=True, text=True, timeout=60)

    def test_a_table_out_of_date_fails_naming_the_command_that_writes_it(self):
        readme = (SOURCE / "README.md").read_text()
        self.assertEqual(self.check(readme).returncode, 0)
        for what, stale in [("a row changed", readme.replace("| `exit_status` | the probe's exit status |",
                                                             "| `exit_status` | the probe's status |")),
                            ("a row lost", readme.replace("| `prefix` |", "| `gone` |"))]:
            with self.subTest(what):
                self.assertNotEqual(stale, readme)
                checked = self.check(stale)
                self.assertEqual(checked.returncode, 1, checked.stderr)
                self.assertIn("is out of date with scripts/matrixlib/record.schema.json; run scripts/schema-table",
                              checked.stderr)

    def test_a_readme_without_the_markers_is_trouble(self):
        checked = self.check("# no table here\n")
        self.assertEqual(checked.returncode, 2)
        self.assertIn("has no lines", checked.stderr)


class RemoteKind(unittest.TestCase):
    """scripts/matrix --remote writes records of its own (most facts null, `remote` added); a run over
    the stand-in ssh makes both forms."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory(prefix="records-remote-")
        folder = Path(cls.scratch.name)
        ssh = folder / "local-ssh"
        ssh.write_text(LOCAL_SSH)
        ssh.chmod(0o755)
        names = subprocess.run([sys.executable, SOURCE / "scripts" / "matrix", "--list-libraries"],
                               capture_output=True, text=True, check=True).stdout.split()
        cls.out = folder / "out"
        # Every registered library left out: only the remote ones run. The broken compiler fails the
        # second host's build (the remote side inherits this environment).
        common = [sys.executable, SOURCE / "scripts" / "matrix", "--build-root", folder / "root", "--host-build",
                  HOST_BUILD, "--out", cls.out, "--skip", ",".join(names)]
        environment = dict(os.environ, LIBC_PROBE_SSH=str(ssh), HOME=str(folder))
        cls.runs = [subprocess.run(common + ["--remote", "here=localhost"], env=environment, capture_output=True,
                                   text=True, timeout=600),
                    subprocess.run(common + ["--remote", "broken=localhost"], env=dict(environment, CXX="/bin/false"),
                                   capture_output=True, text=True, timeout=600)]

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def test_an_ok_and_a_failed_remote_record_match(self):
        self.assertEqual(self.runs[0].returncode, 0, self.runs[0].stderr)
        self.assertEqual(self.runs[1].returncode, 1, self.runs[1].stderr)
        ok = read_checked(self.out / "here.json")
        self.assertEqual((ok["status"], ok["remote"]["host"]), ("ok", "localhost"))
        failed = read_checked(self.out / "broken.json")
        self.assertEqual((failed["status"], failed["failure"]["step"], failed["remote"]),
                         ("failed", "remote", {"host": "localhost"}))
        manifest = read_checked(self.out / "matrix.json")
        self.assertEqual(manifest["libraries"]["broken"]["failed_step"], "remote")


if __name__ == "__main__":
    unittest.main()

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
from matrixlib import builds, extended, results  # noqa: E402
from matrixlib.failure_steps import EXTENDED_FAILURE_STEPS, FAILURE_STEPS  # noqa: E402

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


def extended_failed(ok, step):
    """An ok record whose extended probe failed at <step>, as extended.failed writes its block."""
    return changed(ok, ["extended"], {"status": "failed", "failure": {
        "step": step, "problem": "exit status 2", "command": ["cmake", "--build", "glibc-x86_64"],
        "output": "broken on purpose", "output_truncated": False}})


def loaded(path, name):
    """A script without the .py ending, loaded as a module."""
    return importlib.machinery.SourceFileLoader(name, str(path)).load_module()


OK = fixture("glibc-x86_64.json")
FAILED = failed_record(OK)
# klibc's extended probe finds routines and headers missing; dietlibc's crashes on some calls.
ABSENT = fixture("klibc-x86_64.json")
CRASHED = fixture("dietlibc-x86_64.json")
REMOTE_OK = fixture("remote-localhost.json")
MANIFEST_OK = fixture("matrix.json")
FACTS_OK = fixture("libc-probe-facts.json")
NOT_REFRESHED = {"status": "not refreshed", "record": "glibc-x86_64.json", "earlier_status": "ok",
                 "earlier_date": OK["run"]["date"], "transcript": "glibc-x86_64.txt",
                 "extended_transcript": "glibc-x86_64.extended.txt"}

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
    ("facts of the layout before the extended probe", changed(FACTS_OK, ["facts_version"], 2), FACTS),
    ("facts without the linker map", changed(FACTS_OK, ["link_map"], drop=True), FACTS),
    ("facts whose compiler size is text", changed(FACTS_OK, ["compilers", "c", "size"], "12"), FACTS),
    ("facts with a linkage no toolchain file states", changed(FACTS_OK, ["linkage"], "mixed"), FACTS),
    # The extended probe's fields.
    ("an ok record without its extended block", changed(OK, ["extended"], drop=True), RECORD),
    ("a local record without where its routines came from", changed(OK, ["routine_sources"], drop=True), RECORD),
    ("routine sources naming a path", changed(OK, ["routine_sources"], {"/lib/libc.so.6": ["atoi"]}), RECORD),
    ("a routine source that supplied nothing", changed(OK, ["routine_sources", "libc.so.6"], []), RECORD),
    ("a first probe's routine marked absent", changed(OK, ["routines", "atoi", "absent"], True), RECORD),
    ("an unstable line counted from 0", changed(OK, ["unstable"], [{"line": 0, "runs": ["a", "b"]}]), RECORD),
    ("an unstable line with one run", changed(OK, ["unstable"], [{"line": 3, "runs": ["a"]}]), RECORD),
    ("an unstable line of the extended probe without its runs",
     changed(OK, ["extended", "unstable"], [{"line": 3}]), RECORD),
    ("a routine bound by a link option that is no --defsym",
     changed(OK, ["routines", "atoi", "bound_by_link_option"], "-Wl,atoi"), RECORD),
    ("an extended status no writer uses", changed(OK, ["extended", "status"], "skipped"), RECORD),
    ("an extended block with a field the matrix never writes", changed(OK, ["extended", "colour"], "blue"), RECORD),
    ("an extended block without its runs", changed(OK, ["extended", "runs"], drop=True), RECORD),
    ("an extended block with no run", changed(OK, ["extended", "runs"], []), RECORD),
    ("an extended transcript named as the first probe's",
     changed(OK, ["extended", "transcript", "file"], "glibc-x86_64.txt"), RECORD),
    ("an extended probe without its digest", changed(OK, ["extended", "probe", "sha256"], drop=True), RECORD),
    ("a run without how it ended", changed(CRASHED, ["extended", "runs", 0, "ended"], drop=True), RECORD),
    ("a run ended in words cmake/run-extended never writes",
     changed(CRASHED, ["extended", "runs", 0, "ended"], "crashed"), RECORD),
    ("a run starting before the first call", changed(CRASHED, ["extended", "runs", 0, "first_call"], 0), RECORD),
    ("a run's trailing output longer than it keeps",
     changed(CRASHED, ["extended", "runs", 0, "trailing_output"], "x" * 2001), RECORD),
    ("a crashed call without how", changed(CRASHED, ["extended", "crashed", 0, "how"], drop=True), RECORD),
    ("an absent routine counted with no line", changed(ABSENT, ["extended", "absent_lines", "strtod"], 0), RECORD),
    ("an extended routine marked absent with false",
     changed(ABSENT, ["extended", "routines", "strtod", "absent"], False), RECORD),
    ("an extended routine with a field it never holds",
     changed(ABSENT, ["extended", "routines", "strtod", "colour"], "blue"), RECORD),
    ("an extended routine without its member",
     changed(ABSENT, ["extended", "routines", "strtod", "member"], drop=True), RECORD),
    ("an extended failure at a step of the first probe's alone", extended_failed(OK, "build"), RECORD),
    ("a failed extended block with an ok one's field",
     changed(extended_failed(OK, "run-extended"), ["extended", "runs"], OK["extended"]["runs"]), RECORD),
    ("an absent extended probe without why", changed(OK, ["extended"], {"status": "absent"}), RECORD),
    ("a failed record with an extended block", changed(FAILED, ["extended"], OK["extended"]), RECORD),
    ("a remote record whose extended probe ran", changed(REMOTE_OK, ["extended"], OK["extended"]), RECORD),
    ("a remote record with routine sources", changed(REMOTE_OK, ["routine_sources"], {}), RECORD),
    ("a manifest's ok library without its extended status",
     changed(MANIFEST_OK, ["libraries", "glibc-x86_64", "extended_status"], drop=True), MANIFEST),
    ("a manifest's ok library whose extended probe ran but names no transcript",
     changed(MANIFEST_OK, ["libraries", "glibc-x86_64", "extended_transcript"], None), MANIFEST),
    ("a manifest's ok library whose extended probe failed naming a transcript",
     changed(MANIFEST_OK, ["libraries", "glibc-x86_64", "extended_status"], "failed"), MANIFEST),
    ("a manifest's unrefreshed library without its extended transcript",
     changed(MANIFEST_OK, ["libraries", "glibc-x86_64"], changed(NOT_REFRESHED, ["extended_transcript"], drop=True)),
     MANIFEST),
    ("a manifest's unrefreshed library with an extended transcript but no intact first one",
     changed(MANIFEST_OK, ["libraries", "glibc-x86_64"], changed(NOT_REFRESHED, ["transcript"], None)), MANIFEST),
    ("a manifest without the extended comparison", changed(MANIFEST_OK, ["compared_extended"], drop=True), MANIFEST),
    ("a manifest whose extended groups lack their line ends",
     changed(MANIFEST_OK, ["identical_extended_transcripts", 0, "line_ends_differ"], drop=True), MANIFEST),
    ("a manifest naming a written file outside the folder",
     changed(MANIFEST_OK, ["written"], MANIFEST_OK["written"] + ["../victim.extended.txt"]), MANIFEST),
    ("a manifest naming a removed file of no library's",
     changed(MANIFEST_OK, ["removed"], ["notes.md"]), MANIFEST),
    ("facts without the extended probe", changed(FACTS_OK, ["extended"], drop=True), FACTS),
    ("facts without the extended probe's map", changed(FACTS_OK, ["extended", "link_map"], drop=True), FACTS),
    ("facts whose extended routine bears no name", changed(FACTS_OK, ["extended", "routines", "strtod"], []), FACTS),
    ("facts without the stated options", changed(FACTS_OK, ["options"], drop=True), FACTS),
    # The lines that differed between two runs.
    ("a local record without its unstable lines", changed(OK, ["unstable"], drop=True), RECORD),
    ("an unstable line numbered from 0", changed(OK, ["unstable"], [{"line": 0, "runs": ["a", "b"]}]), RECORD),
    ("an unstable line with one run's text", changed(OK, ["unstable"], [{"line": 3, "runs": ["a"]}]), RECORD),
    ("an unstable line with a run that is no text", changed(OK, ["unstable"], [{"line": 3, "runs": ["a", None]}]),
     RECORD),
    ("an extended block without its unstable lines", changed(OK, ["extended", "unstable"], drop=True), RECORD),
    ("stated unstable lines without their reason",
     changed(OK, ["unstable_stated"], {"labels": ["#3d  =:"]}), RECORD),
    ("a remote record with unstable lines", changed(REMOTE_OK, ["unstable"], []), RECORD),
    ("facts whose PE import lacks its entry", changed(FACTS_OK, ["pe_imports", "atoi"], {"dll": "msvcrt.dll"}),
     FACTS),
]


class Schemas(unittest.TestCase):
    def test_each_schema_is_a_valid_draft_2020_12_schema(self):
        for path, schema in record_schemas.SCHEMAS.items():
            with self.subTest(schema=path.name):
                self.assertEqual(schema["$schema"], "https://json-schema.org/draft/2020-12/schema")
                record_schemas.jsonschema.Draft202012Validator.check_schema(schema)

    def test_the_failure_steps_are_the_code_s(self):
        schema = record_schemas.SCHEMAS[RECORD]
        for what, in_schema, in_code in [
            ("a library's", schema["properties"]["failure"]["properties"]["step"]["enum"], FAILURE_STEPS),
            ("the extended probe's", schema["$defs"]["extended_failed"]["properties"]["failure"]["properties"]["step"]
             ["enum"], EXTENDED_FAILURE_STEPS),
        ]:
            with self.subTest(what):
                self.assertEqual(tuple(in_schema), in_code, f"record.schema.json's failure steps ({what}) differ "
                                 "from scripts/matrixlib/failure_steps.py's")

    def test_the_schemas_hold_the_writers_constants(self):
        matrix = loaded(SOURCE / "scripts" / "matrix", "matrix")
        run_extended = loaded(SOURCE / "cmake" / "run-extended", "run_extended")
        record, manifest, facts = (record_schemas.SCHEMAS[path] for path in (RECORD, MANIFEST, FACTS))
        run = record["$defs"]["extended_ok"]["properties"]["runs"]["items"]["properties"]
        for what, in_schema, in_code in [
            ("schema_version", record["properties"]["schema_version"]["const"], results.SCHEMA_VERSION),
            ("manifest_version", manifest["properties"]["manifest_version"]["const"], results.MANIFEST_VERSION),
            ("facts_version", facts["properties"]["facts_version"]["const"], builds.FACTS_VERSION),
            ("a failure's output", record["properties"]["failure"]["properties"]["output"]["maxLength"],
             results.FAILURE_OUTPUT_CHARS),
            ("the signals that stop a run", manifest["properties"]["interrupted"]["enum"],
             [s.name for s in matrix.STOP_SIGNALS] + [None]),
            ("a library's name", record["properties"]["library"]["pattern"], f"^{results.LIBRARY_NAME.pattern}$"),
            ("a run's trailing output", run["trailing_output"]["maxLength"], run_extended.TRAILING_OUTPUT_CHARS),
        ]:
            with self.subTest(what):
                self.assertEqual(in_schema, in_code)

    def test_a_run_s_ending_is_as_run_extended_words_it(self):
        run_extended = loaded(SOURCE / "cmake" / "run-extended", "run_extended")
        ended = record_schemas.SCHEMAS[RECORD]["$defs"]["extended_ok"]["properties"]["runs"]["items"]["properties"][
            "ended"]
        for returncode, hung in [(0, False), (1, False), (-11, False), (-99, False), (-9, True)]:
            with self.subTest(returncode=returncode, hung=hung):
                run = {"first_call": 1, "ended": run_extended.describe_ending(returncode, hung, 0.5), "hung": hung,
                       "exit_status": returncode}
                self.assertEqual(problems(changed(CRASHED, ["extended", "runs"], [run]), RECORD), [], ended)


class Fixtures(unittest.TestCase):
    def test_records_as_the_matrix_wrote_them_match(self):
        for path in sorted(FIXTURES.glob("*.json")):
            with self.subTest(fixture=path.name):
                read_checked(path)
        self.assertEqual(problems(FAILED, RECORD), [])

    def test_an_extended_probe_may_fail_at_each_of_its_steps(self):
        for step in EXTENDED_FAILURE_STEPS:
            with self.subTest(step):
                self.assertEqual(problems(extended_failed(OK, step), RECORD), [])
                entry = changed(MANIFEST_OK["libraries"]["glibc-x86_64"], ["extended_status"], "failed")
                entry = changed(entry, ["extended_transcript"], None)
                self.assertEqual(problems(changed(MANIFEST_OK, ["libraries", "glibc-x86_64"], entry), MANIFEST), [])

    def test_the_fixtures_hold_the_extended_probe_s_cases(self):
        """The cases the strict parts of the schema are about are in the fixtures, not only assumed."""
        self.assertTrue(ABSENT["extended"]["absent"] and ABSENT["extended"]["absent_lines"])
        self.assertTrue(any(o.get("absent") for o in ABSENT["extended"]["routines"].values()))
        self.assertTrue(CRASHED["extended"]["crashed"] and len(CRASHED["extended"]["runs"]) > 1)
        self.assertEqual(REMOTE_OK["extended"]["status"], "absent")
        self.assertIn(extended.transcript_name("glibc-x86_64"), MANIFEST_OK["written"])
        self.assertEqual(problems(changed(MANIFEST_OK, ["libraries", "glibc-x86_64"], NOT_REFRESHED), MANIFEST), [])

    def test_unstable_lines_as_a_run_finds_them_match(self):
        # dietlibc on an unsigned-char machine: a stated line whose text ran into the next one.
        found = [{"line": 61, "runs": ["#3d  =:123\\x00\\x00\\xa8", "#3d  =:123\\x00\\x10"]},
                 {"line": 347, "runs": ["end", ""]}]
        stated = {"labels": ["#3d  =:", "#10d =:"], "because": "dietlibc's printf of %#3d writes memory"}
        value = changed(changed(OK, ["unstable"], found), ["unstable_stated"], stated)
        self.assertEqual(problems(changed(value, ["extended", "unstable"], found), RECORD), [])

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
        # matrix.json's table, made from its own schema.
        stale = readme.replace("| `reference` | the library the others are set against", "| `reference` | the library")
        self.assertNotEqual(stale, readme)
        checked = self.check(stale)
        self.assertEqual(checked.returncode, 1, checked.stderr)
        self.assertIn("the table of matrix.json's fields", checked.stderr)
        self.assertIn("is out of date with scripts/matrixlib/matrix.schema.json; run scripts/schema-table", checked.stderr)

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

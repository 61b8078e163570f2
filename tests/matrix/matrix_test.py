#!/usr/bin/env python3
"""Runs scripts/matrix end to end: with a toolchain hidden from PATH, and with bad arguments."""

import json
import os
import re
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

MATRIX = Path(sys.argv.pop(1)).resolve() if len(sys.argv) > 1 else None

# What is hidden, and the libraries that must then be skipped for want of it.
HIDDEN_CASES = [
    (["qemu-system-arm"], {"picolibc-arm"}, "qemu-system-arm"),
    (["diet"], {"dietlibc-x86_64"}, "dietlibc-dev"),
    (["arm-none-eabi-gcc", "arm-none-eabi-g++"], {"newlib-arm", "picolibc-arm"}, "gcc-arm-none-eabi"),
]

BAD_ARGUMENTS = [
    (["--bogus"], "unrecognized arguments"),
    (["--out"], "expected one argument"),
    (["stray-word"], "unrecognized arguments"),
    (["--out", "{file}"], "exists and is not a folder"),
    (["--build-root", "{file}"], "exists and is not a folder"),
]


def masked_path(farm, hidden):
    """A PATH of one folder holding a link to every program on the real PATH but the hidden ones."""
    for folder in os.environ["PATH"].split(os.pathsep):
        if not os.path.isdir(folder):
            continue
        for entry in os.listdir(folder):
            target = os.path.join(folder, entry)
            link = os.path.join(farm, entry)
            if entry in hidden or os.path.lexists(link) or not os.access(target, os.X_OK):
                continue
            os.symlink(os.path.realpath(target), link)
    return farm


def run_matrix(out, path=None, *arguments):
    environment = dict(os.environ, PATH=path) if path else None
    return subprocess.run([sys.executable, MATRIX, "--out", out, *arguments], env=environment,
                          capture_output=True, text=True, timeout=900)


def outcome(run):
    """The libraries the run names as having run, and the skip line of each skipped one."""
    ran = set(re.findall(r"^matrix: (\S+): ran,", run.stdout, re.M))
    skipped = dict(re.findall(r"^matrix: skipped (\S+?): (.*)$", run.stdout, re.M))
    return ran, skipped


class HiddenToolchain(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory(prefix="matrix-test-")
        run = run_matrix(os.path.join(cls.scratch.name, "baseline"))
        if run.returncode != 0:
            raise AssertionError(f"the unmasked matrix failed:\n{run.stdout}\n{run.stderr}")
        cls.baseline_ran, cls.baseline_skipped = outcome(run)

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def test_hidden_toolchain_is_skipped_with_its_package(self):
        for index, (hidden, libraries, package) in enumerate(HIDDEN_CASES):
            with self.subTest(hidden=hidden):
                case = os.path.join(self.scratch.name, f"case{index}")
                farm = os.path.join(case, "bin")
                os.makedirs(farm)
                out = os.path.join(case, "out")
                run = run_matrix(out, masked_path(farm, set(hidden)))
                self.assertEqual(run.returncode, 0, f"{run.stdout}\n{run.stderr}")
                ran, skipped = outcome(run)
                self.assertEqual(set(skipped), set(self.baseline_skipped) | libraries, run.stdout)
                self.assertEqual(ran, self.baseline_ran - libraries, run.stdout)
                for library in libraries:
                    line = skipped[library]
                    self.assertIn("not found; install the Debian package", line)
                    self.assertIn(package, line)
                    # One line per skipped library.
                    self.assertEqual(run.stdout.count(f"matrix: skipped {library}:"), 1)
                    self.assertFalse(os.path.exists(os.path.join(out, f"{library}.txt")))
                for library in ran:
                    record = json.loads(Path(out, f"{library}.json").read_text())
                    self.assertEqual(record["exit_status"], 0)
                    transcript = Path(out, f"{library}.txt").read_bytes()
                    self.assertEqual(record["transcript"]["lines"], transcript.count(b"\n"))
                    self.assertGreater(len(transcript), 0)


class BadArguments(unittest.TestCase):
    def test_refused_with_status_2_and_a_message(self):
        with tempfile.TemporaryDirectory(prefix="matrix-test-") as scratch:
            a_file = os.path.join(scratch, "a-file")
            Path(a_file).write_text("not a folder\n")
            for arguments, message in BAD_ARGUMENTS:
                arguments = [a.format(file=a_file) for a in arguments]
                with self.subTest(arguments=arguments):
                    run = subprocess.run([sys.executable, MATRIX, *arguments],
                                         capture_output=True, text=True, timeout=60)
                    self.assertEqual(run.returncode, 2, run.stderr)
                    self.assertIn(message, run.stderr)
                    self.assertIn("usage: matrix", run.stderr)
                    self.assertNotIn("Traceback", run.stderr)
                    self.assertEqual(run.stdout, "")


if __name__ == "__main__":
    if MATRIX is None:
        sys.exit("usage: matrix_test.py PATH-TO-scripts/matrix")
    unittest.main()

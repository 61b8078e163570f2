#!/usr/bin/env python3
"""The matrix's toolchain check over several toolchain files in one cmake process (cmake/detect-toolchain.cmake):
where a root lies (cmake/release-root/enter --root-of NAME) is asked once per name and process, and each
file gets its own name's answer. Runs a copy of cmake/ whose enter is a stand-in that logs its calls.

Usage: detect_test.py [unittest arguments]"""

import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

CMAKE_DIR = Path(__file__).resolve().parent.parent.parent / "cmake"
# Names each root under a folder that does not exist, so a release's root is never complete.
FAKE_ENTER = """#!/bin/sh
echo "$PPID $*" >>"$(dirname "$0")/calls"
case "$1" in
    --root-of) echo "/nonexistent-root/$2" ;;
    --is-complete) exit 1 ;;
    *) exit 2 ;;
esac
"""


class RootsAskedOnce(unittest.TestCase):
    def setUp(self):
        self.folder = Path(tempfile.mkdtemp(prefix="detect-test-"))
        self.addCleanup(shutil.rmtree, self.folder)
        self.cmake = self.folder / "cmake"
        shutil.copytree(CMAKE_DIR, self.cmake, symlinks=True)
        enter = self.cmake / "release-root" / "enter"
        enter.unlink()
        enter.write_text(FAKE_ENTER)
        enter.chmod(0o755)

    def check(self, *names):
        out = self.folder / "out"
        toolchains = ";".join(str(self.cmake / f"toolchain-{name}.cmake") for name in names)
        run = subprocess.Popen(["cmake", f"-DLIBC_PROBE_TOOLCHAINS={toolchains}", f"-DLIBC_PROBE_DETECT_DIR={out}",
                                "-P", self.cmake / "detect-toolchain.cmake"], stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True)
        run.output = run.communicate()[0]
        # The calls of the check's own process (a missing piece's message lists the packages in another).
        calls = [line.split(" ", 1)[1] for line in (self.cmake / "release-root" / "calls").read_text().splitlines()
                 if line.split(" ", 1)[0] == str(run.pid)]
        return run, out, calls

    def test_each_name_is_asked_once_and_answers_for_itself(self):
        # Two files that need the foreign packages' cache (every one does), then one that needs the sid
        # root, which is not complete here: that check ends the process, naming sid's root.
        run, out, calls = self.check("glibc-x86_64", "glibc-i386", "glibc-sid")
        self.assertNotEqual(run.returncode, 0, run.output)
        self.assertTrue((out / "glibc-x86_64" / "found.json").is_file(), run.output)
        self.assertTrue((out / "glibc-i386" / "found.json").is_file(), run.output)
        missing = (out / "glibc-sid" / "missing").read_text()
        self.assertIn("a complete sid root at /nonexistent-root/sid not found", missing)
        self.assertEqual(sorted(calls), ["--is-complete sid", "--root-of foreign", "--root-of sid"])


if __name__ == "__main__":
    unittest.main()

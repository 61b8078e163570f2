#!/usr/bin/env python3
"""The toolchain checks' answers the matrix keeps (scripts/matrixlib/toolchain_checks.py): a kept answer
stands, with no cmake process, while nothing the check looked at changed, and the check runs again once
any of it did (the toolchain files, a program on PATH, the compiler's file even with its size and time
kept, a file's presence, a release root made again, the environment). Runs the matrix's check on a copy
of cmake/ with a throwaway toolchain file, a stand-in enter and stand-in programs.

Usage: toolchain_checks_test.py [unittest arguments]"""

import os
import shutil
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent.parent / "scripts"))
from matrixlib.builds import detect_all  # noqa: E402
from matrixlib.toolchain_checks import ToolchainChecks  # noqa: E402

CMAKE_DIR = Path(__file__).resolve().parent.parent.parent / "cmake"
# Every root and the foreign packages' cache under the test's folder; a root is complete with its mark.
ENTER = """#!/bin/sh
case "$1" in
    --root-of) echo "{roots}/$2" ;;
    --is-complete) [ -x "{roots}/$2/usr/bin/env" ] && [ -f "{roots}/$2/.libc-probe-complete" ] ;;
    *) exit 2 ;;
esac
"""
# A library in a release root whose compiler is a program on PATH and whose C library is the first of
# two places that exists.
TOOLCHAIN = """include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)
libc_probe_release_root(fakerel)
libc_probe_require_program(_cc fakecc fake-gcc)
libc_probe_require_file(_libc fake-libc "${LIBC_PROBE_FOREIGN_CACHE}/first/libc.a" "${LIBC_PROBE_FOREIGN_CACHE}/libc.a")
set(CMAKE_C_COMPILER "${_cc}")
set(CMAKE_CXX_COMPILER "${_cc}")
"""
# cmake by its own name first on PATH, counting its runs.
CMAKE = """#!/bin/sh
echo run >>"{log}"
exec {cmake} "$@"
"""


def executable(path, text):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text)
    path.chmod(0o755)


class KeptAnswers(unittest.TestCase):
    def setUp(self):
        self.folder = Path(tempfile.mkdtemp(prefix="toolchain-checks-test-"))
        self.addCleanup(shutil.rmtree, self.folder)
        self.source = self.folder / "source"
        shutil.copytree(CMAKE_DIR, self.source / "cmake", symlinks=True)
        enter = self.source / "cmake" / "release-root" / "enter"
        enter.unlink()
        self.roots = self.folder / "roots"
        executable(enter, ENTER.format(roots=self.roots))
        (self.source / "cmake" / "toolchain-fake.cmake").write_text(TOOLCHAIN)
        self.root = self.roots / "fakerel"
        executable(self.root / "usr" / "bin" / "env", "#!/bin/sh\n")
        (self.root / ".libc-probe-complete").touch()
        (self.roots / "foreign").mkdir()
        (self.roots / "foreign" / "libc.a").touch()
        self.bin, self.early_bin = self.folder / "bin", self.folder / "early-bin"
        for program in ("debootstrap", "unshare", "chroot", "fakecc"):
            executable(self.bin / program, "#!/bin/sh\n")
        self.cmake_runs = self.folder / "cmake-runs"
        executable(self.bin / "cmake", CMAKE.format(log=self.cmake_runs, cmake=shutil.which("cmake")))
        path = os.environ["PATH"]
        self.addCleanup(os.environ.__setitem__, "PATH", path)
        os.environ["PATH"] = f"{self.early_bin}:{self.bin}:{path}"
        self.build_root = self.folder / "build"
        self.build_root.mkdir()

    def check(self):
        """detect_all for the throwaway library, as a run does with its kept answers, then saved: (its
        result, whether cmake ran)."""
        before = self.cmake_runs.read_text() if self.cmake_runs.exists() else ""
        scratch = Path(tempfile.mkdtemp(dir=self.folder))
        kept = ToolchainChecks(self.build_root, self.source)
        result = detect_all(self.source, ["fake"], scratch, kept)["fake"]
        kept.save()
        after = self.cmake_runs.read_text() if self.cmake_runs.exists() else ""
        return result, after != before

    def test_a_kept_answer_stands_until_what_the_check_read_changes(self):
        def replace_compiler():
            # Other bytes of the same size, with the old modification time.
            compiler = self.bin / "fakecc"
            stat = compiler.stat()
            compiler.unlink()
            executable(compiler, "#!/bin/bash\n")
            os.utime(compiler, ns=(stat.st_atime_ns, stat.st_mtime_ns))

        def edit_toolchain_common():
            with open(self.source / "cmake" / "toolchain-common.cmake", "a") as file:
                file.write("# another line\n")

        def make_root_again():
            mark = self.root / ".libc-probe-complete"
            mark.unlink()
            mark.touch()

        def set_environment():
            self.addCleanup(os.environ.pop, "LIBC_PROBE_TEST_SETTING", None)
            os.environ["LIBC_PROBE_TEST_SETTING"] = "1"

        found = str((self.bin / "fakecc").resolve())
        early = str((self.early_bin / "fakecc").resolve())
        # Each change, and the compiler the check finds after it.
        changes = [
            ("the toolchain file", lambda: (self.source / "cmake" / "toolchain-fake.cmake").write_text(
                TOOLCHAIN + "# changed\n"), found),
            ("a file the toolchain file includes", edit_toolchain_common, found),
            ("the compiler's file, its size and time kept", replace_compiler, found),
            ("an earlier candidate file appears", lambda: (
                (self.roots / "foreign" / "first").mkdir(), (self.roots / "foreign" / "first" / "libc.a").touch()),
             found),
            ("the release root made again", make_root_again, found),
            ("the environment", set_environment, found),
            ("another compiler earlier on PATH", lambda: executable(self.early_bin / "fakecc", "#!/bin/sh\n"), early),
        ]
        first, ran = self.check()
        self.assertTrue(ran)
        self.assertEqual(first, (None, {"c": found, "cxx": found}))
        for what, change, compiler in changes:
            with self.subTest(change=what):
                result, ran = self.check()
                self.assertFalse(ran, "nothing changed, yet the check ran")
                self.assertEqual(result, (None, {"c": found, "cxx": found}))
                change()
                result, ran = self.check()
                self.assertTrue(ran, f"{what} changed, yet the kept answer stood")
                self.assertEqual(result, (None, {"c": compiler, "cxx": compiler}))
        self.assertFalse(self.check()[1], "nothing changed, yet the check ran")

    def test_answers_checked_together_find_each_its_own_program(self):
        # A run looks each program name up on PATH once for every kept answer: two libraries whose
        # checks found different programs keep their answers side by side, and a program gone is
        # seen by the one that found it.
        (self.source / "cmake" / "toolchain-other.cmake").write_text(TOOLCHAIN.replace("fakecc", "othercc"))
        executable(self.bin / "othercc", "#!/bin/sh\n")
        names = ["fake", "other"]

        def check_both():
            before = self.cmake_runs.read_text() if self.cmake_runs.exists() else ""
            kept = ToolchainChecks(self.build_root, self.source)
            results = detect_all(self.source, names, Path(tempfile.mkdtemp(dir=self.folder)), kept)
            kept.save()
            return results, (self.cmake_runs.read_text() if self.cmake_runs.exists() else "") != before

        compilers = {name: str((self.bin / program).resolve()) for name, program in (("fake", "fakecc"),
                                                                                    ("other", "othercc"))}
        self.assertTrue(check_both()[1])
        results, ran = check_both()
        self.assertFalse(ran, "nothing changed, yet a check ran")
        for name in names:
            self.assertEqual(results[name], (None, {"c": compilers[name], "cxx": compilers[name]}))
        (self.bin / "othercc").unlink()
        results, ran = check_both()
        self.assertTrue(ran)
        self.assertEqual(results["fake"], (None, {"c": compilers["fake"], "cxx": compilers["fake"]}))
        self.assertIsNotNone(results["other"][0], "its program is gone, yet the library was found present")

    def test_a_piece_gone_is_missing_at_once(self):
        for piece in (self.roots / "foreign" / "libc.a", self.bin / "fakecc", self.root / ".libc-probe-complete"):
            with self.subTest(piece=piece.name):
                self.assertEqual(self.check()[0][0], None)
                self.assertFalse(self.check()[1])
                piece.rename(self.folder / "aside")
                result, ran = self.check()
                self.assertTrue(ran)
                self.assertIsNotNone(result[0], "a piece is gone, yet the library was found present")
                (self.folder / "aside").rename(piece)


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""The compilers' --version answers the matrix keeps (scripts/matrixlib/compiler_versions.py): asked
again whenever the compiler's file, or a release root's program behind its wrapper, changed, even
with its size and modification time kept; a script asked every run.

Usage: compiler_versions_test.py [unittest arguments]"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent.parent / "scripts"))
from matrixlib.compiler_versions import CompilerVersions  # noqa: E402

# A compiler driver's stand-in: an ELF program that counts its runs beside itself and says its version.
FAKE_COMPILER = r"""
#include <stdio.h>
#include <string.h>
int main(int argc, char **argv)
{
    char runs[4096];
    snprintf(runs, sizeof runs, "%s.runs", argv[0]);
    FILE *file = fopen(runs, "a");
    if (file) {
        fputs("run\n", file);
        fclose(file);
    }
    if (argc == 2 && strcmp(argv[1], "--version") == 0)
        puts("fakecc " VERSION "\nmore lines");
    return 0;
}
"""
# cmake/release-root/enter's stand-in: names the root, or runs the root's program of its own name.
ENTER = """#!/bin/sh
root={root}
if [ "$1" = --root-of ]; then echo "$root"; exit 0; fi
tool=$(basename "$0")
exec "$root/usr/bin/$(readlink "$root/usr/bin/$tool" | xargs basename)" "$@"
"""
SCRIPT = '#!/bin/sh\necho "$0" >>"$0.runs"\necho "script 1"\n'


class VersionsKept(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.built = Path(tempfile.mkdtemp(prefix="compiler-versions-built-"))
        source = cls.built / "fake.c"
        source.write_text(FAKE_COMPILER)
        for version in ("1", "2"):
            subprocess.run(["gcc", "-O1", f'-DVERSION="{version}"', "-o", cls.built / f"fakecc-{version}", source],
                           check=True)
        # A stand-in that differs from another in its answer alone, so that only the file's identity tells.
        assert (cls.built / "fakecc-1").stat().st_size == (cls.built / "fakecc-2").stat().st_size

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.built)

    def setUp(self):
        self.folder = Path(tempfile.mkdtemp(prefix="compiler-versions-"))
        self.root_build = self.folder / "build"
        self.root_build.mkdir()

    def tearDown(self):
        shutil.rmtree(self.folder)

    def install(self, version, path):
        """The stand-in of <version> at <path>, replacing what is there with its modification time kept."""
        kept = path.stat().st_mtime_ns if path.exists() else None
        temporary = path.with_name(path.name + ".new")
        shutil.copyfile(self.built / f"fakecc-{version}", temporary)
        temporary.chmod(0o755)
        os.replace(temporary, path)
        if kept is not None:
            os.utime(path, ns=(kept, kept))

    def runs(self, path):
        try:
            return len(Path(str(path) + ".runs").read_text().splitlines())
        except FileNotFoundError:
            return 0

    def asked(self, path):
        """A run's answer for <path> (a new CompilerVersions, as each matrix run makes), then kept."""
        versions = CompilerVersions(self.root_build)
        steps = []
        line = versions.first_line(str(path), "c", steps)
        self.assertEqual(versions.first_line(str(path), "c", steps), line, "asked twice in one run")
        versions.save()
        self.assertLessEqual(len(steps), 1)
        return line

    def release_root(self):
        """A checkout's cmake/release-root with a wrapper 'cc' for the release 'rel', and its root, whose
        /usr/bin/cc is an absolute link to cc-1 (as Debian's alternatives are)."""
        wrappers = self.folder / "checkout" / "cmake" / "release-root"
        (wrappers / "rel").mkdir(parents=True)
        (wrappers / "enter").write_text(ENTER.format(root=self.folder / "checkout" / "root"))
        (wrappers / "enter").chmod(0o755)
        (wrappers / "rel" / "cc").symlink_to("../enter")
        bin_folder = self.folder / "checkout" / "root" / "usr" / "bin"
        bin_folder.mkdir(parents=True)
        self.install("1", bin_folder / "cc-1")
        (bin_folder / "cc").symlink_to("/usr/bin/cc-1")
        (self.folder / "checkout" / "root" / ".libc-probe-complete").write_text("")
        return wrappers / "rel" / "cc", bin_folder

    def test_an_elf_compiler_is_asked_again_exactly_when_its_file_changed(self):
        compiler = self.folder / "cc"
        self.install("1", compiler)
        self.assertEqual(self.asked(compiler), "fakecc 1")
        self.assertEqual(self.asked(compiler), "fakecc 1")
        self.assertEqual(self.runs(compiler), 1, "an unchanged ELF compiler is asked once")
        # Same size, same modification time: only the identity of the file tells.
        self.install("2", compiler)
        self.assertEqual(self.asked(compiler), "fakecc 2")
        os.utime(compiler)
        self.asked(compiler)
        self.assertEqual(self.runs(compiler), 3, "a touched compiler is asked again")
        # Another path to the same file names it otherwise.
        link = self.folder / "cc-link"
        link.symlink_to(compiler)
        self.asked(link)
        self.assertEqual(self.runs(link), 1)

    def test_a_script_is_asked_every_run(self):
        compiler = self.folder / "cc-script"
        compiler.write_text(SCRIPT)
        compiler.chmod(0o755)
        for _ in range(3):
            self.assertEqual(self.asked(compiler), "script 1")
        self.assertEqual(self.runs(compiler), 3)

    def test_a_release_root_s_wrapper_is_asked_again_when_the_root_s_program_changed(self):
        wrapper, bin_folder = self.release_root()
        self.assertEqual(self.asked(wrapper), "fakecc 1")
        self.asked(wrapper)
        self.assertEqual(self.runs(bin_folder / "cc-1"), 1, "an unchanged root's compiler is asked once")
        cases = [
            ("the root's program replaced, size and time kept", lambda: self.install("2", bin_folder / "cc-1"),
             "fakecc 2"),
            ("the root's link retargeted", lambda: (self.install("1", bin_folder / "cc-2"),
                                                    (bin_folder / "cc").unlink(),
                                                    (bin_folder / "cc").symlink_to("/usr/bin/cc-2")), "fakecc 1"),
            ("the root made again",
             lambda: os.replace(self.write_mark(), bin_folder.parent.parent / ".libc-probe-complete"), "fakecc 1"),
        ]
        for what, change, answer in cases:
            with self.subTest(what):
                before = self.runs(bin_folder / "cc-1") + self.runs(bin_folder / "cc-2")
                change()
                self.assertEqual(self.asked(wrapper), answer)
                self.assertEqual(self.runs(bin_folder / "cc-1") + self.runs(bin_folder / "cc-2"), before + 1)

    def write_mark(self):
        mark = self.folder / "new-mark"
        mark.write_text("")
        return mark

    def test_configure_s_answer_is_kept_for_the_file_it_recorded_only(self):
        compiler = self.folder / "cc"
        self.install("1", compiler)
        stat = compiler.stat()
        recorded = {"path": str(compiler), "size": stat.st_size, "mtime": int(stat.st_mtime),
                    "version_line": "fakecc 1"}
        cases = [("as recorded", recorded, 0),
                 ("another size", recorded | {"size": stat.st_size + 1}, 1),
                 ("another time", recorded | {"mtime": int(stat.st_mtime) - 5}, 1)]
        for what, compilers, asked in cases:
            with self.subTest(what):
                (self.root_build / "libc-probe-compiler-versions.json").unlink(missing_ok=True)
                before = self.runs(compiler)
                versions = CompilerVersions(self.root_build)
                versions.configured({"c": compilers})
                versions.save()
                self.assertEqual(self.asked(compiler), "fakecc 1")
                self.assertEqual(self.runs(compiler) - before, asked)

    def emulator_asked(self, command):
        """A run's answer for an emulator's version <command>, asked twice, then kept."""
        versions = CompilerVersions(self.root_build)
        line = versions.emulator_line(command, 10)
        self.assertEqual(versions.emulator_line(command, 10), line, "asked twice in one run")
        versions.save()
        return line

    def test_an_emulator_is_asked_again_exactly_when_its_file_changed(self):
        emulator = self.folder / "qemu-fake"
        self.install("1", emulator)
        self.assertEqual(self.emulator_asked([str(emulator), "--version"]), "fakecc 1")
        self.assertEqual(self.emulator_asked([str(emulator), "--version"]), "fakecc 1")
        self.assertEqual(self.runs(emulator), 1, "an unchanged ELF emulator is asked once")
        self.install("2", emulator)
        self.assertEqual(self.emulator_asked([str(emulator), "--version"]), "fakecc 2")
        self.assertEqual(self.runs(emulator), 2)
        # Another command of the same program (as dpkg-query -W simavr is) says what other files say:
        # asked every run.
        for _ in range(2):
            self.assertEqual(self.emulator_asked([str(emulator), "-W", "x"]), "")
        self.assertEqual(self.runs(emulator), 4)
        # A compiler's answer and an emulator's of the same file, both used in a run, are both kept.
        for _ in range(2):
            versions = CompilerVersions(self.root_build)
            self.assertEqual(versions.first_line(str(emulator), "c", []), "fakecc 2")
            self.assertEqual(versions.emulator_line([str(emulator), "--version"], 10), "fakecc 2")
            versions.save()
        # Only the compiler's question is new.
        self.assertEqual(self.runs(emulator), 5)
        # A script is asked every run, and a failing command is not kept.
        script = self.folder / "run-emulator"
        script.write_text(SCRIPT)
        script.chmod(0o755)
        broken = self.folder / "broken"
        broken.write_text("#!/bin/sh\nexit 3\n")
        broken.chmod(0o755)
        for _ in range(2):
            self.assertEqual(self.emulator_asked([str(script)]), "script 1")
            self.assertIsNone(self.emulator_asked([str(broken), "--version"]))
        self.assertEqual(self.runs(script), 2)

    def test_a_broken_compiler_fails_and_an_unreadable_cache_is_asked_afresh(self):
        compiler = self.folder / "cc"
        self.install("1", compiler)
        self.asked(compiler)
        (self.root_build / "libc-probe-compiler-versions.json").write_text("{not json")
        self.assertEqual(self.asked(compiler), "fakecc 1")
        self.assertEqual(self.runs(compiler), 2)
        broken = self.folder / "broken"
        broken.write_text("#!/bin/sh\nexit 3\n")
        broken.chmod(0o755)
        with self.assertRaisesRegex(Exception, "no longer runs"):
            CompilerVersions(self.root_build).first_line(str(broken), "c", [])


if __name__ == "__main__":
    unittest.main()

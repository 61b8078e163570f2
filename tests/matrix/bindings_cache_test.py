#!/usr/bin/env python3
"""The loader's bindings kept beside a probe (scripts/matrixlib/bindings_cache.py): asked of the loader
again whenever the program, the loader's files (a release root's, as the root sees them) or the command
changed, and only then.

Usage: bindings_cache_test.py [unittest arguments]"""

import os
import sys
import tempfile
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent.parent / "scripts"))
from matrixlib import describe  # noqa: E402

# A program that stands for a probe run with LD_DEBUG=bindings: it counts its runs and says, as glibc's
# loader does, that it bound printf to the object named in its folder's "bound-to" file.
PROGRAM = """#!/bin/sh
echo run >>"$(dirname "$0")/runs"
echo "     1:	binding file $0 [0] to $(cat "$(dirname "$0")/bound-to") [0]: normal symbol \\`printf' [GLIBC_2.2.5]" >&2
"""
# A qemu user emulator that runs the program on this machine (its -L folder left unused).
QEMU = """#!/bin/sh
shift 2
exec "$@"
"""


class BindingsKept(unittest.TestCase):
    def setUp(self):
        self.folder = Path(tempfile.mkdtemp(prefix="bindings-cache-"))
        self.program = self.folder / "libc-probe"
        self.program.write_text(PROGRAM)
        self.program.chmod(0o755)
        # The loader's files: under the qemu -L folder for the emulated case, at their own paths natively.
        self.prefix = self.folder / "sysroot"
        (self.prefix / "lib").mkdir(parents=True)
        self.native_loader = self.folder / "ld-linux-test.so.2"
        self.native_libc = self.folder / "libc.so.6"
        for path in (self.native_loader, self.native_libc, self.prefix / "lib/ld-linux-test.so.1",
                     self.prefix / "lib/libc.so.6"):
            path.write_text("a loader's file\n")
        self.qemu = self.folder / "qemu-test-static"
        self.qemu.write_text(QEMU)
        self.qemu.chmod(0o755)
        self.wrapper = self.folder / "run-program"
        self.wrapper.write_text('#!/bin/sh\nexec "$@"\n')
        self.wrapper.chmod(0o755)

    def tearDown(self):
        for path in sorted(self.folder.rglob("*"), reverse=True):
            path.rmdir() if path.is_dir() else path.unlink()
        self.folder.rmdir()

    def runs(self):
        try:
            return len((self.folder / "runs").read_text().splitlines())
        except FileNotFoundError:
            return 0

    def bindings(self, how):
        """The bindings asked as the matrix asks them, for a native run, under qemu -L, or under a
        runner that enters a root of its own."""
        if how == "native":
            (self.folder / "bound-to").write_text(str(self.native_libc))
            return describe.runtime_bindings(self.program, str(self.native_loader), 60)
        (self.folder / "bound-to").write_text("/lib/libc.so.6")
        if how == "qemu":
            return describe.runtime_bindings(self.program, "/lib/ld-linux-test.so.1", 60,
                                             [self.qemu, "-L", self.prefix], ["100000000"])
        return describe.runtime_bindings(self.program, "/lib/ld-linux-test.so.1", 60, [self.wrapper])

    def touch(self, path):
        """Changes a file as an upgrade would: other bytes, a later modification time."""
        path.write_text(path.read_text() + "# changed\n")
        later = time.time() + 5
        os.utime(path, (later, later))

    def test_asked_again_exactly_when_something_it_depends_on_changed(self):
        # (emulator, what changes between the second and the third call, whether the third asks again)
        cases = [
            ("native", None, False),
            ("native", lambda: self.touch(self.program), True),
            ("native", lambda: self.touch(self.native_loader), True),
            ("native", lambda: self.touch(self.native_libc), True),
            ("qemu", None, False),
            ("qemu", lambda: self.touch(self.prefix / "lib/ld-linux-test.so.1"), True),
            ("qemu", lambda: self.touch(self.prefix / "lib/libc.so.6"), True),
            ("qemu", lambda: os.environ.__setitem__("LD_LIBRARY_PATH", str(self.folder / "no-such-folder")), True),
        ]
        for how, change, again in cases:
            with self.subTest(how=how, change=change is not None):
                os.environ.pop("LD_LIBRARY_PATH", None)
                for kept in self.folder.glob("libc-probe*.json"):
                    kept.unlink()
                (self.folder / "runs").unlink(missing_ok=True)
                first = self.bindings(how)
                self.assertEqual(set(first), {"printf"})
                self.assertEqual(self.bindings(how), first)
                self.assertEqual(self.runs(), 1, "the second call ran the program although nothing changed")
                if change:
                    change()
                self.assertEqual(self.bindings(how), first)
                self.assertEqual(self.runs(), 2 if again else 1)
        os.environ.pop("LD_LIBRARY_PATH", None)

    def test_a_runner_with_a_root_of_its_own_is_always_asked(self):
        # What such a runner's loader binds lies in its root, out of this side's sight (a runner that is
        # no release root's: its root is not known here).
        for _ in range(3):
            self.assertEqual(set(self.bindings("root")), {"printf"})
        self.assertEqual(self.runs(), 3)

    def release_root(self):
        """A checkout's cmake/release-root with run-program for the release 'rel' (a link to a stand-in
        enter that runs the program here), and its root: /lib a link to usr/lib, the loader at
        /lib64/ld-linux-test.so.1 an absolute link into /lib, as a merged-/usr Debian root has them."""
        wrappers = self.folder / "checkout" / "cmake" / "release-root"
        root = self.folder / "root"
        (wrappers / "rel").mkdir(parents=True)
        (wrappers / "enter").write_text(f'#!/bin/sh\n[ "$1" = --root-of ] && {{ echo "{root}"; exit 0; }}\nexec "$@"\n')
        (wrappers / "enter").chmod(0o755)
        (wrappers / "rel" / "run-program").symlink_to("../enter")
        (root / "usr" / "lib").mkdir(parents=True)
        (root / "lib64").mkdir()
        (root / "etc").mkdir()
        (root / "lib").symlink_to("usr/lib")
        for name in ("ld-linux-test.so.1", "libc.so.6"):
            (root / "usr" / "lib" / name).write_text("a loader's file\n")
        (root / "lib64" / "ld-linux-test.so.1").symlink_to("/lib/ld-linux-test.so.1")
        (root / "etc" / "ld.so.cache").write_text("the root's loader cache\n")
        (root / ".libc-probe-complete").write_text("")
        return wrappers / "rel" / "run-program", root

    def test_a_release_root_s_runner_is_asked_again_exactly_when_the_root_s_files_changed(self):
        runner, root = self.release_root()

        def remade():
            # A root made again is renamed into place whole: every file is another one, the mark too.
            mark = root / ".libc-probe-complete"
            mark.unlink()
            mark.write_text("")
        # (what changes between the second and the third call, whether the third asks again)
        cases = [
            (None, False),
            (lambda: self.touch(root / "usr" / "lib" / "ld-linux-test.so.1"), True),
            (lambda: self.touch(root / "usr" / "lib" / "libc.so.6"), True),
            (lambda: self.touch(root / "etc" / "ld.so.cache"), True),
            (remade, True),
            (lambda: self.touch(runner.parent.parent / "enter"), True),
        ]
        for change, again in cases:
            with self.subTest(change=change is not None and cases.index((change, again))):
                for kept in self.folder.glob("libc-probe*.json"):
                    kept.unlink()
                (self.folder / "runs").unlink(missing_ok=True)
                (self.folder / "bound-to").write_text("/lib/libc.so.6")

                def asked():
                    return describe.runtime_bindings(self.program, "/lib64/ld-linux-test.so.1", 60, [runner])
                first = asked()
                self.assertEqual(set(first), {"printf"})
                self.assertEqual(asked(), first)
                self.assertEqual(self.runs(), 1, "the second call ran the program although nothing changed")
                if change:
                    change()
                self.assertEqual(asked(), first)
                self.assertEqual(self.runs(), 2 if again else 1)

    def test_a_damaged_file_is_asked_afresh(self):
        self.bindings("native")
        for damage in ("", "{", '{"key": 1}', '{"key": "x", "bindings": []}', "[]"):
            with self.subTest(damage=damage):
                Path(str(self.program) + ".bindings.json").write_text(damage)
                before = self.runs()
                self.assertEqual(set(self.bindings("native")), {"printf"})
                self.assertEqual(self.runs(), before + 1)


if __name__ == "__main__":
    unittest.main()

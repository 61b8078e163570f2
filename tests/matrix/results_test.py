#!/usr/bin/env python3
"""How the matrix writes a result file (scripts/matrixlib/results.py): a file that already holds the bytes
is left as it is, anything else (other bytes, a link, a FIFO, a folder's absence) is written whole.

Usage: results_test.py [unittest arguments]"""

import os
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent.parent / "scripts"))
from matrixlib.results import WriteError, write_atomically  # noqa: E402


class WriteAtomically(unittest.TestCase):
    def setUp(self):
        self.folder = Path(tempfile.mkdtemp(prefix="results-test-"))
        self.addCleanup(lambda: __import__("shutil").rmtree(self.folder))
        self.path = self.folder / "glibc-x86_64.txt"

    def test_a_file_holding_the_bytes_is_left_and_any_other_is_replaced(self):
        data = b"isdigit('0') = 1\n"
        other = self.folder / "elsewhere.txt"
        cases = [  # (what is there first, written, kept as it was)
            ("the same bytes", lambda: self.path.write_bytes(data), True),
            ("one byte changed", lambda: self.path.write_bytes(data[:-2] + b"2\n"), False),
            ("the bytes and one more", lambda: self.path.write_bytes(data + b"x"), False),
            ("a prefix of the bytes", lambda: self.path.write_bytes(data[:-1]), False),
            ("a link to the same bytes", lambda: (other.write_bytes(data), self.path.symlink_to(other)), False),
            ("a FIFO", lambda: os.mkfifo(self.path), False),
            ("nothing", lambda: None, False),
        ]
        for what, make, kept in cases:
            with self.subTest(there=what):
                for path in (self.path, other):
                    path.unlink(missing_ok=True)
                make()
                before = os.lstat(self.path) if self.path.exists() or self.path.is_symlink() else None
                write_atomically(self.path, data)
                after = os.lstat(self.path)
                self.assertEqual(self.path.read_bytes(), data)
                self.assertFalse(self.path.is_symlink())
                if kept:
                    self.assertEqual((after.st_ino, after.st_mtime_ns), (before.st_ino, before.st_mtime_ns))
                elif before is not None:
                    self.assertNotEqual(after.st_ino, before.st_ino)
                self.assertEqual(sorted(p.name for p in self.folder.iterdir()),
                                 sorted({self.path.name} | ({other.name} if other.exists() else set())))
                if other.exists():
                    self.assertEqual(other.read_bytes(), data)

    def test_a_folder_in_the_way_is_a_write_error(self):
        self.path.mkdir()
        with self.assertRaises(WriteError):
            write_atomically(self.path, b"x\n")


if __name__ == "__main__":
    unittest.main()

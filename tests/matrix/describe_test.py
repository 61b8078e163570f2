#!/usr/bin/env python3
"""The record's target names every architecture the registry builds for: an object from each compiler the
toolchain files name (a GNU triplet's gcc, avr-gcc), read as the matrix reads a probe's header."""

import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SOURCE_TREE = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(SOURCE_TREE / "scripts"))
from matrixlib.describe import elf_target  # noqa: E402

TRIPLET = re.compile(r"\b[a-z0-9_]+-(?:linux-gnu[a-z0-9]*|none-eabi|unknown-elf)\b")


def compilers():
    """The C compilers the toolchain files name, as commands."""
    names = set()
    for path in (SOURCE_TREE / "cmake").glob("*.cmake"):
        text = path.read_text()
        names.update(f"{triplet}-gcc" for triplet in TRIPLET.findall(text))
        if "avr-gcc" in text:
            names.add("avr-gcc")
    return sorted(names)


class ElfMachines(unittest.TestCase):
    def test_each_registered_target_s_machine_has_its_name(self):
        checked = []
        with tempfile.TemporaryDirectory(prefix="describe-test-") as scratch:
            source = Path(scratch, "empty.c")
            source.write_text("int x;\n")
            for compiler in compilers():
                if not shutil.which(compiler):
                    continue  # a compiler this machine lacks: its library is not built here either
                with self.subTest(compiler=compiler):
                    obj = Path(scratch, f"{compiler}.o")
                    subprocess.run([compiler, "-c", source, "-o", obj], check=True, capture_output=True, timeout=60)
                    target = elf_target(obj)
                    self.assertEqual(target["format"], "ELF")
                    self.assertNotRegex(target["architecture"], r"^ELF machine", target)
                    checked.append(compiler)
        self.assertIn("alpha-linux-gnu-gcc", checked, "the compilers found")


if __name__ == "__main__":
    unittest.main()

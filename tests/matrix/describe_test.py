#!/usr/bin/env python3
"""Readers of scripts/matrixlib/describe.py on real objects and small fixtures: the record's target names every
architecture the registry builds for (an object from each compiler the toolchain files name, a GNU triplet's
gcc and avr-gcc, read as the matrix reads a probe's header), a linker map's cross-reference table, and the
versions of the packages of other architectures that scripts/unpack-foreign-packages unpacks."""

import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SOURCE_TREE = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(SOURCE_TREE / "scripts"))
from matrixlib.describe import cross_references, elf_target, foreign_package_versions  # noqa: E402
from matrixlib import sizes  # noqa: E402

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


# GNU ld's table: a name shorter than 49 columns is padded to column 50, where its file starts; a longer
# one, such as a demangled C++ name with blanks and parentheses, is followed by one blank.
CROSS_REFERENCES = """\
Cross Reference Table

Symbol                                            File
errno                                             /fixture/lib/libc.a(errno.o)
                                                  /fixture/lib/libc.a(vfprintf.o)
operator new(unsigned long)                       /fixture/lib/libstdc++.a(new_op.o)
                                                  probe.dir/main.o
format::write_digits(format::buffer&, unsigned long) const /fixture/lib/libc.a(core.o)
                                                  /fixture/lib/libc.a(vfprintf.o)
std::basic_string<char, std::char_traits<char> >::~basic_string() /fixture/lib/libstdc++.a(string.o)
undefined_weak
printf                                            /fixture/lib/libc.a(printf.o)
                                                  probe.dir/main.o
"""


class CrossReferences(unittest.TestCase):
    def test_names_with_blanks_and_parentheses_stay_whole(self):
        with tempfile.TemporaryDirectory(prefix="describe-test-") as scratch:
            path = Path(scratch, "probe.map")
            path.write_text(CROSS_REFERENCES)
            table = cross_references(path)
        self.assertEqual(table, {
            "errno": ["/fixture/lib/libc.a(errno.o)", "/fixture/lib/libc.a(vfprintf.o)"],
            "operator new(unsigned long)": ["/fixture/lib/libstdc++.a(new_op.o)", "probe.dir/main.o"],
            "format::write_digits(format::buffer&, unsigned long) const":
                ["/fixture/lib/libc.a(core.o)", "/fixture/lib/libc.a(vfprintf.o)"],
            "std::basic_string<char, std::char_traits<char> >::~basic_string()": ["/fixture/lib/libstdc++.a(string.o)"],
            "undefined_weak": [],
            "printf": ["/fixture/lib/libc.a(printf.o)", "probe.dir/main.o"],
        })
        # The size reader takes each symbol's definer from the same lines.
        edges = sizes.references("\n" + CROSS_REFERENCES)
        self.assertEqual(edges.get("probe.dir/main.o"),
                         {sizes.normal_file("/fixture/lib/libstdc++.a(new_op.o)"),
                          sizes.normal_file("/fixture/lib/libc.a(printf.o)")})


class ForeignPackages(unittest.TestCase):
    def test_each_unpacked_package_by_architecture_with_the_version_its_folder_records(self):
        with tempfile.TemporaryDirectory(prefix="describe-test-") as scratch:
            arm64, armhf = Path(scratch, "arm64"), Path(scratch, "armhf")
            arm64.mkdir()
            # As scripts/unpack-foreign-packages writes it: "package version" lines, no final line end.
            Path(arm64, ".libc-probe-packages").write_text("musl-dev 1.2.3-1\nlinux-libc-dev 6.1.195-1")
            foreign = [{"architecture": "arm64", "package": "musl-dev", "root": str(arm64)},
                       {"architecture": "arm64", "package": "linux-libc-dev", "root": str(arm64)},
                       {"architecture": "arm64", "package": "dietlibc-dev", "root": str(arm64)},
                       {"architecture": "armhf", "package": "musl-dev", "root": str(armhf)}]
            self.assertEqual(foreign_package_versions(foreign),
                             {"musl-dev:arm64": "1.2.3-1", "linux-libc-dev:arm64": "6.1.195-1",
                              "dietlibc-dev:arm64": None, "musl-dev:armhf": None})
        self.assertEqual(foreign_package_versions([]), {})


if __name__ == "__main__":
    unittest.main()

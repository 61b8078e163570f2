#!/usr/bin/env python3
"""restated_facts.py: the tree restates nothing the registry owns, and a planted restatement is named by file and line.

Usage: restated_facts_test.py SOURCE-DIR ROUTINE... [-- unittest arguments]"""

import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "support"))
from source_tree import plant  # noqa: E402

SOURCE = Path(sys.argv[1]).resolve()
ROUTINES = sys.argv[2:sys.argv.index("--")] if "--" in sys.argv else sys.argv[2:]
del sys.argv[1:(sys.argv.index("--") + 1) if "--" in sys.argv else len(sys.argv)]
CHECK = Path(__file__).with_name("restated_facts.py")


def check(tree):
    return subprocess.run([sys.executable, str(CHECK), str(tree)] + ROUTINES, capture_output=True, text=True,
                          timeout=300)


class RestatedFactsTest(unittest.TestCase):
    def test_the_tree_restates_no_library_package_or_routine_list(self):
        found = check(SOURCE)
        self.assertEqual(found.returncode, 0, "restated by hand (read the registry instead):\n" + found.stdout +
                         found.stderr)

    def test_each_planted_restatement_is_named_by_its_file_and_line(self):
        with tempfile.TemporaryDirectory() as scratch:
            tree = Path(scratch)
            shutil.copytree(SOURCE / "cmake", tree / "cmake")
            planted = {
                # where, what: a library name, a package, a routine list over lines; then what is allowed.
                "scripts/planted": "#!/bin/sh\nreference=glibc-x86_64\n",
                "scripts/packages": "apt-get install \\\n    musl-dev wine64\n",
                "compare/src/calls.cpp": "// routines\nconst char* r[] = {\"atoi\",\n    \"printf\", \"sscanf\"};\n",
                "compare/src/fine.cpp": "// make with gcc; isdigit(c) and printf(\"i=%d\", i); glibc-x86_64x\n",
                "tests/fixtures/run.txt": "glibc-x86_64 atoi printf sscanf\n",
                "tests/check.py": "REFERENCE = 'glibc-x86_64'\n",
            }
            plant(tree, planted)
            found = check(tree)
        self.assertEqual(found.returncode, 1, found.stdout + found.stderr)
        lines = found.stdout.splitlines()
        for expected in ("scripts/planted:2: names the library glibc-x86_64",
                         "scripts/packages:2: names the Debian package musl-dev",
                         "scripts/packages:2: names the Debian package wine64",
                         "compare/src/calls.cpp:2: lists the probed routines"):
            self.assertTrue(any(line.startswith(expected) for line in lines), f"{expected!r} not in:\n{found.stdout}")
        self.assertFalse([line for line in lines if line.startswith(("compare/src/fine.cpp", "tests/", "cmake/"))
                          and ":0: " not in line], found.stdout)
        # An allowance whose file no longer says what it allows is reported, so the table cannot go stale.
        self.assertIn("README.md:0: is allowed to list the probed routines", found.stdout)


if __name__ == "__main__":
    unittest.main()

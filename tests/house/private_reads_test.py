#!/usr/bin/env python3
"""private_reads.py: nothing outside the tests reads their files or CMake's and Ninja's own, and a planted read is named.

Usage: private_reads_test.py SOURCE-DIR [unittest arguments]"""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "support"))
from source_tree import plant  # noqa: E402

SOURCE = Path(sys.argv[1]).resolve()
del sys.argv[1]
CHECK = Path(__file__).with_name("private_reads.py")


def check(tree):
    return subprocess.run([sys.executable, str(CHECK), str(tree)], capture_output=True, text=True, timeout=120)


class PrivateReadsTest(unittest.TestCase):
    def test_nothing_outside_the_tests_reads_their_files_or_the_build_tools_own(self):
        found = check(SOURCE)
        self.assertEqual(found.returncode, 0, "reads another's private files:\n" + found.stdout + found.stderr)

    def test_each_planted_read_is_named_by_its_file_and_line(self):
        planted = {
            # Reads: a pathlib join into a test folder, a test helper put on the import path, a shell
            # script sourcing a test's file, a C++ include of a test header, CMake's and Ninja's own files.
            "scripts/bench-x": '#!/usr/bin/env python3\nFIXTURES = SOURCE / "compare" / "tests" / "fixtures"\n',
            "scripts/bench-y": '#!/usr/bin/env python3\nimport sys\nsys.path.insert(0, "tests/remote")\n',
            "scripts/run-z": '#!/bin/sh\n. "$here/../tests/helper.sh"\n',
            "compare/src/x.cpp": '#include "../tests/test_support.h"\n',
            "cmake/x.cmake": 'file(STRINGS "${CMAKE_BINARY_DIR}/CMakeCache.txt" cache)\n',
            "scripts/steps": "#!/bin/sh\ncat build/.ninja_log\n",
            # Not reads: comments and prose naming the tests, a JSON key, the tests' own reads.
            "scripts/fine": '#!/bin/sh\n# the tests in tests/remote start one too\ncount=$(x | jq \'.["tests"]\')\n',
            "compare/src/fine.cpp": "// tests/fixtures/glibc.txt is its input; configure's checks under CMakeFiles\n",
            "docs.md": "`compare/tests/fixtures/` and `CMakeCache.txt`\n",
            "tests/thing/check.py": 'CACHE = BUILD / "CMakeCache.txt"\nOTHER = SOURCE / "tests" / "records"\n',
            "compare/fuzz/CMakeLists.txt": 'add_test(NAME f COMMAND f "${CMAKE_CURRENT_SOURCE_DIR}/../tests/fixtures")\n',
        }
        with tempfile.TemporaryDirectory() as scratch:
            tree = Path(scratch)
            plant(tree, planted)
            found = check(tree)
        self.assertEqual(found.returncode, 1, found.stdout + found.stderr)
        named = {line.split(": ", 1)[0] for line in found.stdout.splitlines()}
        self.assertEqual(named, {"scripts/bench-x:2", "scripts/bench-y:3", "scripts/run-z:2", "compare/src/x.cpp:1",
                                 "cmake/x.cmake:1", "scripts/steps:2"}, found.stdout)

    def test_an_allowance_that_allows_nothing_any_more_is_named(self):
        with tempfile.TemporaryDirectory() as scratch:
            tree = Path(scratch)
            (tree / "compare" / "fuzz").mkdir(parents=True)
            (tree / "compare" / "fuzz" / "CMakeLists.txt").write_text('add_test(NAME f COMMAND f "${SEEDS}")\n')
            subprocess.run(["git", "init", "-q", str(tree)], check=True)
            found = check(tree)
        self.assertEqual(found.returncode, 1, found.stdout + found.stderr)
        self.assertIn("compare/fuzz/CMakeLists.txt:0: is allowed to read tests files", found.stdout)


if __name__ == "__main__":
    unittest.main()

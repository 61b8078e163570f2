#!/usr/bin/env python3
"""Finds code outside the tests that reads the tests' files, or a build tree's files that are CMake's or Ninja's own.

Usage: private_reads.py SOURCE-DIR

Prints each offending place as PATH:LINE: WHAT (line 0 for an allowance below that matches nothing any more)
and exits 1 when there is one, 0 when there is none, 2 when SOURCE-DIR is no git checkout. What the tests
and the benchmarks both read lives outside the tests (compare/samples, scripts/testbed); what a build is,
the matrix reads from the facts file configure writes, and a build's steps from Ninja's own commands."""

import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "support"))
from source_tree import tracked_files  # noqa: E402

# A path into a tests folder, as code writes one: a pathlib join ("tests" / ..., ... / "tests"), a folder
# after a variable or a parent in CMake and shell ($VAR/tests/, ${VAR}/../tests/), or one string literal.
TESTS_PATH = re.compile(r"""/\s*["']tests["']|["']tests["']\s*/|(?:\$\{?\w+\}?|\.\.)(?:/\.\.)*/tests/"""
                        r"""|["'][\w./-]*\btests/[\w./-]*["']""")
# Files of a build tree that CMake and Ninja keep for themselves.
BUILD_TOOLS_OWN = re.compile(r"CMakeFiles|CMakeCache\.txt|\.ninja_log|\.ninja_deps")

# Readings that are not another's private files: (path, what) -> why. An entry that no longer matches
# anything is itself reported, so the table cannot outlive what it allows.
ALLOWED = {
    ("compare/fuzz/CMakeLists.txt", "tests"): "the bounded fuzz run is a test; the tests' inputs seed it",
}



def is_test(path):
    parts = path.split("/")
    return parts[0] == "tests" or "tests" in parts[:-1] or "fixtures" in parts[:-1]


def is_prose(path):
    return path.endswith(".md")


C_FAMILY = (".c", ".cpp", ".h", ".inc")


def is_comment(path, line):
    """A line that is a comment alone: `//`, or `#` outside C and C++ (where it starts a directive)."""
    start = line.lstrip()
    return start.startswith("//") or (start.startswith("#") and not path.endswith(C_FAMILY))


def find_private_reads(source):
    """The offending places, each (path, line, what), in file and line order."""
    found, used = [], set()
    for path in tracked_files(source, "private_reads.py"):
        if is_test(path) or is_prose(path):
            continue
        try:
            text = (source / path).read_text(encoding="utf-8")
        except (UnicodeDecodeError, OSError):
            continue
        for number, line in enumerate(text.splitlines(), 1):
            if is_comment(path, line):
                continue
            for what, pattern, why in (("tests", TESTS_PATH, "reads the tests' files; give what both need a "
                                        "place outside the tests"),
                                       ("build tools", BUILD_TOOLS_OWN, "reads a build tree's files that are "
                                        "CMake's or Ninja's own; read the build's facts file or ninja -t")):
                if not pattern.search(line):
                    continue
                if (path, what) in ALLOWED:
                    used.add((path, what))
                    continue
                found.append((path, number, why))
    for key, why in sorted(ALLOWED.items()):
        if key not in used:
            found.append((key[0], 0, f"is allowed to read {key[1]} files ({why}) but no longer does: drop the entry"))
    return sorted(found)


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    found = find_private_reads(Path(sys.argv[1]).resolve())
    for path, number, what in found:
        print(f"{path}:{number}: {what}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())

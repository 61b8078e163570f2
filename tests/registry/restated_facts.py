#!/usr/bin/env python3
"""Finds files that restate what the registry owns: a library's name, a Debian package, a list of the probed routines.

Usage: restated_facts.py SOURCE-DIR ROUTINE...

Prints each offending place as PATH:LINE: WHAT (line 0 for an allowance below that matches nothing any more)
and exits 1 when there is one, 0 when there is none, 2 when the registry cannot be listed. The libraries and packages come from `cmake -P cmake/list-libraries.cmake`, the
routines (both probes') from the command line, which tests/registry/CMakeLists.txt fills from
cmake/probed-routines.cmake and the extended probe's own list."""

import json
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "support"))
from source_tree import tracked_files  # noqa: E402

# Debian packages that are also the names of programs and words the code uses for what they are (the
# compiler it runs, `make`, the C library's family name), not as a registry fact: a grep for them finds
# the program, so they are left out of the search.
PROGRAM_NAMES = {
    "make": "a word and the build program",
    "gcc": "the compiler the host build and the source builds run",
    "g++": "the compiler the host build runs",
    "clang": "the compiler of the clang presets and of the fuzz target",
    "coreutils": "the host's own tools (timeout, stdbuf)",
    "util-linux": "the host's own tools (setpriv, script, flock)",
    "debootstrap": "the program make-release-roots runs",
    "musl": "the library family's name in prose (glibc or musl under --prefix)",
}

# Mentions outside the owners that are not restatements: (path, name) -> why. An entry that no longer
# matches anything is itself reported, so the table cannot outlive what it allows.
ALLOWED = {
    ("cmake/avr-uart-stdio.cpp", "avr-libc"):
        "start-up code for that library alone, whose comments name the library it works around",
    ("probes/extended/CMakeLists.txt", "avr-libc"):
        "a comment giving an example of a routine declared but not defined",
    ("scripts/bench-compare", "glibc-x86_64"): "names the sample transcripts it times, by their file names",
    ("scripts/bench-compare", "musl-x86_64"): "names the sample transcripts it times, by their file names",
    ("scripts/bench-compare-builds", "glibc-x86_64"): "times the same sample pair as bench-compare first",
    ("scripts/bench-compare-builds", "musl-x86_64"): "times the same sample pair as bench-compare first",
    ("scripts/make-source-builds", "uclibc-source"):
        "its recipe for that source package (where the tarball lies, how it is configured)",
    ("scripts/make-source-builds", "newlib-source"):
        "its recipe for that source package (where the tarball lies, how it is configured)",
}

# Lists of probed routines outside their owners that are not restatements: path -> why.
ALLOWED_ROUTINE_LISTS = {
    "README.md": "documents what each probe calls",
    "compare/src/judgement.h": "the classification line's fields in the order the probe prints them, held to the "
                               "table's result fields by LineTable.PredicatesAreTheClassificationRowsResultFields",
    "compare/src/reproducer.cpp": "the header that declares each routine, for a reproducer's #include lines",
    "tests/extended_call_check.cpp": "checks each family of calls by the shape of its arguments",
    "tests/matrix/matrix_test.py": "the routines klibc lacks, an expected finding",
    "compare/tests/test_cli_findings.cpp": "the routines of an expected output",
    "compare/tests/test_records.cpp": "the routines of records written as test input",
    "compare/tests/gen_line_table_test.py": "the routines a generator test's own calls name, its input",
    "compare/src/table_data.h": "the line tables' group names, three of which are routines' names",
}



def registry(source):
    cmake = shutil.which("cmake")
    with tempfile.TemporaryDirectory() as scratch:
        out = Path(scratch) / "libraries.json"
        listed = subprocess.run([cmake, f"-DOUT={out}", "-P", str(source / "cmake" / "list-libraries.cmake")],
                                capture_output=True, text=True)
        if listed.returncode != 0:
            print(f"restated_facts.py: cmake -P cmake/list-libraries.cmake failed:\n{listed.stderr}", file=sys.stderr)
            sys.exit(2)
        return json.loads(out.read_text())["libraries"]


def registry_words(libraries):
    """Every library's name and every Debian package any library names, with what it is."""
    words = {}
    for library in libraries:
        words[library["name"]] = "library"
        packages = list(library["debian_packages"]) + [p["package"] for p in library["foreign_packages"]]
        if library["release_root"]:
            packages += library["release_root"]["packages"]
        for package in packages:
            words.setdefault(package, "Debian package")
    for name in PROGRAM_NAMES:
        if words.get(name) == "Debian package":
            del words[name]
    return words


def toolchain_files(source):
    """The toolchain files and the helpers they include from cmake/, followed to the end."""
    include = re.compile(r"include\(\$\{CMAKE_CURRENT_LIST_DIR\}/([\w.-]+\.cmake)\)")
    found = set()
    todo = [p.name for p in (source / "cmake").glob("toolchain-*.cmake")]
    while todo:
        name = todo.pop()
        if name in found or not (source / "cmake" / name).is_file():
            continue
        found.add(name)
        todo += include.findall((source / "cmake" / name).read_text())
    return {"cmake/" + name for name in found}


def is_test_or_fixture(path):
    parts = path.split("/")
    return parts[0] == "tests" or "tests" in parts[:-1] or "fixtures" in parts[:-1]


def is_line_table(path):
    return re.fullmatch(r"compare/data/[\w-]*lines\.tsv", path) is not None


def word_pattern(words):
    # Longest first, so glibc-x86_64 is not taken for a shorter name; a name counts only as a whole word
    # (dietlibc-x86_64 inside dietlibc-x86_64.txt counts, libc6-dev inside libc6-dev-i386 does not).
    alternatives = "|".join(re.escape(w) for w in sorted(words, key=len, reverse=True))
    return re.compile(r"(?<![\w.+-])(" + alternatives + r")(?![\w+-])")


def routine_list_pattern(routines):
    """Three or more routine names with nothing but separators between them: a list of the routines."""
    name = r"[\"'`]?(?:" + "|".join(re.escape(r) for r in sorted(routines, key=len, reverse=True)) + r")[\"'`]?"
    separator = r"(?:[\s,|]+|\s*(?:,\s*)?\b(?:and|or)\b\s*)"
    return re.compile(r"(?<![\w=(])" + name + r"(?:" + separator + name + r"){2,}(?![\w(=])")


def read_text(source, path):
    try:
        return (source / path).read_text(encoding="utf-8")
    except (UnicodeDecodeError, OSError):
        return None


def find_restated(source, routines):
    """The offending places, each (path, line, what), in file and line order."""
    words = registry_words(registry(source))
    owners = toolchain_files(source)
    names = word_pattern(words)
    routine_lists = routine_list_pattern(routines)
    found, used = [], set()
    for path in tracked_files(source, "restated_facts.py"):
        text = read_text(source, path)
        if text is None:
            continue
        library_owner = (path in owners or path == "cmake/presets/libraries.json" or path == "cmake/klibc-prelude.h"
                         or path == "README.md" or is_test_or_fixture(path) or is_line_table(path))
        if not library_owner:
            for number, line in enumerate(text.splitlines(), 1):
                for match in names.finditer(line):
                    word = match.group(1)
                    if (path, word) in ALLOWED:
                        used.add((path, word))
                        continue
                    found.append((path, number, f"names the {words[word]} {word}, which the registry owns"))
        routine_owner = (path in owners or path.startswith("probes/") or is_line_table(path)
                         or re.fullmatch(r"tests/(extended_)?stand_ins[\w.-]*", path) is not None
                         or "fixtures" in path.split("/")[:-1]
                         or path.startswith("tests/registry/restated_facts"))  # this check and its planted cases
        if not routine_owner:
            for match in routine_lists.finditer(text):
                if path in ALLOWED_ROUTINE_LISTS:
                    used.add((path, None))
                    continue
                number = text.count("\n", 0, match.start()) + 1
                listed = " ".join(match.group(0).split())
                found.append((path, number, f"lists the probed routines ({listed}), which "
                                            "cmake/probed-routines.cmake and the probes own"))
    for key, why in sorted(ALLOWED.items()):
        if key not in used:
            found.append((key[0], 0, f"is allowed to name {key[1]} ({why}) but no longer does: drop the entry"))
    for path, why in sorted(ALLOWED_ROUTINE_LISTS.items()):
        if (path, None) not in used:
            found.append((path, 0, f"is allowed to list the probed routines ({why}) but no longer does: drop the entry"))
    return sorted(found)


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    source = Path(sys.argv[1]).resolve()
    found = find_restated(source, sys.argv[2:])
    for path, number, what in found:
        print(f"{path}:{number}: {what}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())

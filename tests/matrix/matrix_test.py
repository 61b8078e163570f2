#!/usr/bin/env python3
"""Runs scripts/matrix end to end: every library once, then with toolchains hidden, broken or swapped, and bad arguments.

Usage: matrix_test.py MATRIX [--build-root DIR] [--host-build DIR] [unittest arguments]
The build root is the tests' own (kept, so a second run is warm); the host build provides libc-compare."""

import argparse
import fcntl
import hashlib
import json
import os
import queue
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "records"))
import record_schemas  # noqa: E402

# Every wait in these tests ends; a matrix run over warm builds takes seconds, a cold one a minute or two.
RUN_TIMEOUT = 900

# What is hidden, and the libraries that must then be skipped for want of it.
HIDDEN_CASES = [
    (["qemu-system-arm"], {"picolibc-arm", "picolibc-trixie", "picolibc-sid", "newlib-m3", "newlib-nano-m3"},
     "qemu-system-arm"),
    (["diet"], {"dietlibc-x86_64"}, "dietlibc-dev"),
    (["arm-none-eabi-gcc", "arm-none-eabi-g++"],
     {"newlib-arm", "picolibc-arm", "newlib-nano-arm", "newlib-m3", "newlib-nano-m3", "newlib-nano-float-arm"},
     "gcc-arm-none-eabi"),
    (["x86_64-w64-mingw32-gcc"], {"mingw-x86_64", "msvcrt-x86_64", "ucrt-x86_64"}, "gcc-mingw-w64-x86-64"),
    (["qemu-s390x-static"], {"glibc-s390x", "musl-s390x", "dietlibc-s390x", "klibc-s390x"}, "qemu-user-static"),
    (["node"], {"wasi-wasm32", "wasi-longdouble-wasm32"}, "nodejs"),
    (["avr-gcc"], {"avr-atmega1284p", "avr-printf-flt"}, "gcc-avr"),
]

BAD_ARGUMENTS = [
    (["--bogus"], "unrecognized arguments"),
    (["--out"], "expected one argument"),
    (["stray-word"], "unrecognized arguments"),
    (["--out", "{file}"], "exists and is not a folder"),
    (["--build-root", "{file}"], "exists and is not a folder"),
    (["--only", "no-such-library"], "no library named 'no-such-library'"),
    (["--skip", ","], "names no library"),
    (["--timeout", "0"], "--timeout must be more than 0"),
    (["--prefix", "mine"], "--prefix mine: expected NAME=DIR"),
    (["--prefix", "=/usr"], "expected NAME=DIR"),
    (["--prefix", "../up=/usr"], "NAME must be letters, digits"),
    # A name is matched whole: a final newline is no letter either.
    (["--prefix", "nl\n=/usr"], "NAME must be letters, digits"),
    (["--remote", "nl\n=host"], "NAME must be letters, digits"),
    (["--prefix", "glibc-x86_64=/usr"], "the name 'glibc-x86_64' is taken"),
    # Its transcript would be glibc-x86_64's extended one.
    (["--prefix", "glibc-x86_64.extended=/usr"], "a name ending in '.extended'"),
    (["--remote", "glibc-x86_64.extended=host"], "a name ending in '.extended'"),
    (["--prefix", "mine=/usr", "--prefix", "mine=/usr"], "the name 'mine' is taken"),
    (["--prefix", "mine={file}"], "is not a folder"),
    (["--prefix", "mine=/", "--build-root", "/tmp"], "the folder and the build tree /tmp/mine overlap"),
]

# Debian's musl files, laid out as musl's own `make install` lays them out under a prefix.
MUSL_HEADERS = Path("/usr/include/x86_64-linux-musl")
MUSL_LIBRARIES = Path("/usr/lib/x86_64-linux-musl")
# The link to a --prefix library's folder in its build tree, which the compiler flags name.
PREFIX_LINK = "libc-probe-prefix"

# Folders the matrix cannot write: trouble the user can fix, so a message and exit status 2.
UNWRITABLE = [
    (["--out", "/proc/nope"], "--out /proc/nope: cannot write there"),
    (["--out", "/sys/kernel"], "--out /sys/kernel: cannot write there"),
    (["--out", "{file}/below"], "cannot write there"),
    (["--build-root", "/proc/nope"], "--build-root /proc/nope: cannot write there"),
]

# A printf that crashes the probe part-way, linked in by a gcc wrapper with ld's --wrap.
CRASHING_PRINTF = r"""
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
int __wrap_printf(const char *format, ...)
{
    static int lines;
    if (++lines > 100) {
        fflush(stdout);
        raise(SIGSEGV);
    }
    va_list arguments;
    va_start(arguments, format);
    int written = vprintf(format, arguments);
    va_end(arguments);
    return written;
}
"""

# A printf and an snprintf whose output differs from run to run at one call (the clock's nanoseconds go
# into it), and a printf that crashes the probe when a file says that it ran before (its second run).
VARYING_CALLS = r"""
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>
static long nanoseconds(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_nsec;
}
int __wrap_printf(const char *format, ...)
{
    static int calls;
    const char *ran_before = getenv("LIBC_PROBE_TEST_RAN_BEFORE");
    if (++calls == 50) {
        if (ran_before && access(ran_before, F_OK) == 0) {
            fflush(stdout);
            raise(SIGSEGV);
        }
        if (ran_before) {
            FILE *mark = fopen(ran_before, "w");
            if (mark)
                fclose(mark);
        } else {
            fprintf(stdout, "%ld ", nanoseconds());
        }
    }
    va_list arguments;
    va_start(arguments, format);
    int written = vprintf(format, arguments);
    va_end(arguments);
    return written;
}
int __wrap_snprintf(char *buffer, size_t size, const char *format, ...)
{
    static int calls;
    va_list arguments;
    va_start(arguments, format);
    int written = vsnprintf(buffer, size, format, arguments);
    va_end(arguments);
    if (++calls == 5 && size > 10 && written > 0) {
        long digits = nanoseconds();
        for (int at = 8; at >= 0; --at, digits /= 10)
            buffer[at] = (char)('0' + digits % 10);
        buffer[9] = '\0';
    }
    return written;
}
"""


# A GNU ld map with a cross-reference table, cut to what the sizes are read from: a discarded section, a
# section the linker made itself (under the first file), a long section name on a line of its own, a fill,
# read-only and writable and debugging output sections, the compiler's runtime, and a reference cycle.
LD_MAP = """\
Archive member included to satisfy reference by file (symbol)

/fixture/lib/libc.a(printf.o)
                              probe.dir/main.o (printf)

Discarded input sections

 .text          0x0000000000000000     0x4000 /fixture/lib/libc.a(printf.o)

Memory Configuration

Linker script and memory map

LOAD /fixture/lib/crt1.o
.interp         0x0000000000000318       0x1c
 *(.interp)
 .interp        0x0000000000000318       0x1c /fixture/lib/crt1.o
.text           0x0000000000001000      0x400
 .text          0x0000000000001000       0x10 /fixture/lib/crt1.o
                0x0000000000001000                _start
 .text          0x0000000000001010      0x100 probe.dir/main.o
 .text          0x0000000000001110       0x20 /fixture/lib/libc.a(printf.o)
                0x0000000000001110                printf
 .text.vfprintf
                0x0000000000001130      0x200 /fixture/lib/../lib/libc.a(vfprintf.o)
 *fill*         0x0000000000001330       0x10 
 .text          0x0000000000001340        0x8 /fixture/lib/libc.a(errno.o)
 .text          0x0000000000001348       0x40 /fixture/lib/libc.a(unused.o)
 .text          0x0000000000001388       0x30 /fixture/gcc/libgcc.a(_udivdi3.o)
 .text          0x00000000000013b8      0x100 /fixture/lib/libc.a(core.o)
.rodata         0x0000000000002000       0x50
 .rodata        0x0000000000002000       0x50 /fixture/lib/libc.a(vfprintf.o)
.data           0x0000000000003000        0x4
 .data          0x0000000000003000        0x4 /fixture/lib/libc.a(errno.o)
.debug_info     0x0000000000000000      0x999
 .debug_info    0x0000000000000000      0x999 /fixture/lib/libc.a(vfprintf.o)

Cross Reference Table

Symbol                                            File
__udivdi3                                         /fixture/gcc/libgcc.a(_udivdi3.o)
                                                  /fixture/lib/libc.a(vfprintf.o)
errno                                             /fixture/lib/libc.a(errno.o)
                                                  /fixture/lib/libc.a(vfprintf.o)
format::write_digits(format::buffer&, unsigned long) const /fixture/lib/libc.a(core.o)
                                                  /fixture/lib/libc.a(vfprintf.o)
helper                                            /fixture/lib/libc.a(vfprintf.o)
                                                  /fixture/lib/libc.a(errno.o)
printf                                            /fixture/lib/libc.a(printf.o)
                                                  probe.dir/main.o
unused                                            /fixture/lib/libc.a(unused.o)
                                                  /fixture/lib/crt1.o
vfprintf                                          /fixture/lib/libc.a(vfprintf.o)
                                                  /fixture/lib/libc.a(printf.o)
"""
LD_SECTIONS = {".interp": ("text", 0x1c), ".text": ("text", 0x3b8), ".rodata": ("text", 0x50),
               ".data": ("data", 4)}
# printf.o, vfprintf.o (.text.vfprintf and .rodata), errno.o and core.o (by a demangled name with
# blanks); not libgcc's, not unused.o.
LD_PRINTF_COST = 0x20 + 0x200 + 0x50 + 0x8 + 0x100
LD_LIBRARY_TEXT = 0x10 + LD_PRINTF_COST + 0x40
# wasm-ld's map: no cross-reference table.
WASM_MAP = """\
    Addr      Off     Size Out     In      Symbol
       -       93       b3 IMPORT
       -      1d2      100 CODE
       -      1d3       1c         /fixture/lib/crt1-command.o:(_start)
       -      1d3       1c                 _start
       -      1ef       4d         probe.dir/main.o:(main)
       -      23c       30         /fixture/lib/libc.a(printf.o):(printf)
       -      26c       10         /fixture/rt/builtins.a(multi3.o):(__multi3)
       -      27c       20 DATA
     400      27d       18 .rodata
     400      27d       18         /fixture/lib/libc.a(printf.o):(.rodata.digits)
"""
FIXTURE_ORIGINS = {
    "printf": {"symbol": "printf", "defined_in": "/fixture/lib/libc.a", "member": "printf.o"},
    "puts": {"symbol": "puts", "defined_in": "/fixture/lib/libc.so.6", "member": None, "import": "puts@V1"},
    "strtod": {"symbol": None, "defined_in": None, "member": None, "absent": True},
}

def options():
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("matrix")
    parser.add_argument("--build-root")
    parser.add_argument("--host-build")
    known, rest = parser.parse_known_args()
    sys.argv[1:] = rest
    return known


ARGS = options() if __name__ == "__main__" else None
REAL_GCC = os.path.realpath(shutil.which("gcc") or "/usr/bin/gcc")
REAL_GXX = os.path.realpath(shutil.which("g++") or "/usr/bin/g++")
# A compiler that takes its time, so that a run can be caught while it builds.
SLOW_COMPILER = '#!/bin/sh\n# {real}, slowly\nsleep 2\nexec {real} "$@"\n'


def farm_path(farm, hidden=(), scripts=None):
    """A PATH of one folder holding a link to every program on the real PATH but the hidden ones,
    and the given scripts (name -> text) in place of the programs of those names."""
    scripts = scripts or {}
    os.makedirs(farm, exist_ok=True)
    for folder in os.environ["PATH"].split(os.pathsep):
        if not os.path.isdir(folder):
            continue
        for entry in os.listdir(folder):
            target = os.path.join(folder, entry)
            link = os.path.join(farm, entry)
            if (entry in hidden or entry in scripts or os.path.lexists(link)
                    or not os.access(target, os.X_OK)):
                continue
            os.symlink(os.path.realpath(target), link)
    for name, text in scripts.items():
        write_script(os.path.join(farm, name), text)
    return farm


def write_script(path, text):
    Path(path).unlink(missing_ok=True)
    Path(path).write_text(text)
    os.chmod(path, 0o755)


def run_matrix(build_root, out, *arguments, path=None):
    environment = dict(os.environ, PATH=path) if path else None
    return subprocess.run([sys.executable, ARGS.matrix, "--build-root", build_root, "--host-build", HOST_BUILD,
                           "--out", out, *arguments], env=environment, capture_output=True, text=True,
                          timeout=RUN_TIMEOUT)


class Started:
    """A matrix run started in the background, its standard error read line by line as it comes."""

    def __init__(self, build_root, out, *arguments, path=None, own_group=False):
        environment = dict(os.environ, PATH=path) if path else None
        # own_group: a process group of its own, to be signalled as a terminal signals its foreground job.
        self.process = subprocess.Popen(
            [sys.executable, ARGS.matrix, "--build-root", build_root, "--host-build", HOST_BUILD, "--out", out,
             *arguments], env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
            start_new_session=own_group)
        self.lines, self.said = queue.Queue(), []
        threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        for line in self.process.stderr:
            self.lines.put(line)
        self.lines.put(None)

    def wait_for(self, text, timeout=120):
        """The first line of standard error that holds <text> (AssertionError when none comes)."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                line = self.lines.get(timeout=deadline - time.monotonic())
            except queue.Empty:
                break
            if line is None:
                break
            self.said.append(line)
            if text in line:
                return line
        raise AssertionError(f"no line with {text!r} on standard error; it said:\n{''.join(self.said)}")

    def finish(self, timeout=RUN_TIMEOUT):
        """The exit status, once the run ends; everything it wrote on standard error is in self.said."""
        try:
            self.process.wait(timeout=timeout)
        finally:
            if self.process.poll() is None:
                self.process.kill()
                self.process.wait()
        while (line := self.lines.get(timeout=60)) is not None:
            self.said.append(line)
        self.process.stderr.close()
        return self.process.returncode

    def stderr(self):
        return "".join(self.said)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def lock_is_free(path):
    with open(path, "a") as stream:
        try:
            fcntl.flock(stream, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            return False
        fcntl.flock(stream, fcntl.LOCK_UN)
        return True


def alive(pid):
    """Whether process <pid> still runs (a zombie no reaper has collected yet does not)."""
    try:
        return Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def outcome(out):
    """The libraries the run in <out> ran, and the reason of each it skipped, as its matrix.json lists them."""
    libraries = read_json(Path(out, "matrix.json"))["libraries"]
    ran = {name for name, entry in libraries.items() if entry["status"] == "ok"}
    skipped = {name: entry["reason"] for name, entry in libraries.items() if entry["status"] == "skipped"}
    return ran, skipped


def printed_outcome(run):
    """The libraries the run's summary on standard output names as having run, and the skip line's
    text of each skipped one."""
    ran = set(re.findall(r"^matrix: (\S+): ran,", run.stdout, re.M))
    skipped = {name: line for line, name in re.findall(r"^matrix: skipped ((\S+?): .*)$", run.stdout, re.M)}
    return ran, skipped


def registry_entries():
    """Every library's registry entry, as cmake/list-libraries.cmake writes them."""
    with tempfile.TemporaryDirectory(prefix="matrix-test-list-") as scratch:
        out = Path(scratch, "libraries.json")
        subprocess.run(["cmake", f"-DOUT={out}", "-P", SOURCE_TREE / "cmake" / "list-libraries.cmake"], check=True,
                       capture_output=True, timeout=RUN_TIMEOUT)
        return json.loads(out.read_text())["libraries"]


def read_json(path):
    """A file the matrix or configure wrote, held to its schema (tests/records/record_schemas.py)."""
    return record_schemas.read_checked(path)


def sha256_of(path):
    return hashlib.sha256(Path(path).read_bytes()).hexdigest()


def shown(run):
    return f"exit status {run.returncode}\n{run.stdout}\n{run.stderr}"


def assert_size_consistent(test, size):
    """A record's size block: every field, and the C library's share within the text, each routine's
    within that (routines may share members, so their sum is not bounded)."""
    test.assertEqual(set(size), {"text", "data", "bss", "c_library_text", "routines"})
    test.assertGreater(size["text"], 0)
    if size["c_library_text"] is None:
        test.assertEqual(set(size["routines"].values()) - {None}, set(), size)
        return
    test.assertLessEqual(size["c_library_text"], size["text"])
    for routine, cost in size["routines"].items():
        if cost is not None:
            test.assertGreater(cost, 0, routine)
            test.assertLessEqual(cost, size["c_library_text"], routine)


# The libraries whose build trees the tests that start from built ones share: built once a session.
WARM_LIBRARIES = ["glibc-x86_64", "musl-x86_64"]
warm_template_ready = False


def warm_root():
    """The shared build root, holding a copy of the session's warm trees of WARM_LIBRARIES and nothing else.

    A CMake build tree names its own folder, so a copy works only where the tree was built: every
    test that takes one gets it at the same place, BUILD_ROOT/warm, copied from a template kept
    beside it; the first in a session brings the template up to date with one matrix run (seconds,
    once built). The tests run one after another, so no two hold the root at once."""
    global warm_template_ready
    root, template = BUILD_ROOT / "warm", BUILD_ROOT / "warm.template"
    shutil.rmtree(root, ignore_errors=True)
    if template.is_dir():
        shutil.copytree(template, root, symlinks=True)
    if not warm_template_ready:
        with tempfile.TemporaryDirectory(prefix="matrix-test-") as out:
            run = run_matrix(root, out, "--only", ",".join(WARM_LIBRARIES))
            if run.returncode != 0:
                raise AssertionError(f"the warm trees of {WARM_LIBRARIES} did not build:\n{shown(run)}")
        shutil.rmtree(template, ignore_errors=True)
        shutil.copytree(root, template, symlinks=True)
        warm_template_ready = True
    return root


class FreshRoot(unittest.TestCase):
    """A build root of the test's own, emptied first, so its library builds start from nothing; or,
    in a class with WARM set, the shared root with every library of WARM_LIBRARIES already built."""

    WARM = False

    def setUp(self):
        if self.WARM:
            self.root = warm_root()
        else:
            self.root = Path(BUILD_ROOT, self.id().rsplit(".", 2)[-2] + "." + self._testMethodName)
            shutil.rmtree(self.root, ignore_errors=True)
            self.root.mkdir(parents=True)
        self.out = self.root / "out"

    def assert_failed_record(self, run, library, step, problem):
        self.assertEqual(run.returncode, 1, shown(run))
        self.assertNotIn("Traceback", run.stderr)
        self.assertIn(f"matrix: FAILED {library} at {step}", run.stderr)
        record = read_json(self.out / f"{library}.json")
        self.assertEqual((record["status"], record["failure"]["step"]), ("failed", step), record)
        self.assertIn(problem, record["failure"]["problem"])
        self.assertFalse((self.out / f"{library}.txt").exists(), "a failed library keeps no transcript")
        self.assertFalse((self.out / f"{library}.extended.txt").exists(), "nor an extended one")
        self.assertEqual(read_json(self.out / "matrix.json")["libraries"][library]["status"], "failed")
        self.assertEqual([p.name for p in self.out.glob(".*.tmp*")], [])

    def assert_fresh_pair(self, library):
        return self.assert_fresh_pair_in(self.out, library)

    def assert_fresh_pair_in(self, out, library):
        """The record is ok and names the transcripts beside it (the extended one, or none when its
        probe failed)."""
        record = read_json(out / f"{library}.json")
        self.assertEqual(record["status"], "ok")
        self.assertEqual(record["transcript"]["sha256"], sha256_of(out / f"{library}.txt"))
        extended = out / f"{library}.extended.txt"
        if record["extended"]["status"] == "ok":
            self.assertEqual(record["extended"]["transcript"]["sha256"], sha256_of(extended))
        else:
            self.assertFalse(extended.exists(), f"{extended} beside a record whose extended probe did not run")
        return record


class EveryLibrary(unittest.TestCase):
    """The whole matrix once, checked where it is most likely to break; then hidden toolchains."""

    @classmethod
    def setUpClass(cls):
        cls.root = Path(BUILD_ROOT, "every-library")
        cls.baseline = cls.root / "baseline"
        cls.baseline_run = run_matrix(cls.root, cls.baseline)
        if cls.baseline_run.returncode != 0:
            raise AssertionError(f"the unmasked matrix failed:\n{shown(cls.baseline_run)}")
        cls.baseline_ran, cls.baseline_skipped = outcome(cls.baseline)
        cls.manifest = read_json(cls.baseline / "matrix.json")

    def records(self):
        return {name: read_json(self.baseline / f"{name}.json") for name in sorted(self.baseline_ran)}

    def test_each_record_names_its_target_and_its_foreign_packages_with_their_versions(self):
        entries = {entry["name"]: entry for entry in registry_entries()}
        for name, record in self.records().items():
            with self.subTest(library=name):
                self.assertNotRegex(record["target"]["architecture"], r"^(ELF|PE) machine ")
                for package in entries[name]["foreign_packages"]:
                    key = f"{package['package']}:{package['architecture']}"
                    self.assertIn(key, record["debian_packages"])
                    self.assertIsNotNone(record["debian_packages"][key], "unpacked, so its version is known")

    def test_each_routine_comes_from_where_the_library_kind_puts_it(self):
        self.assertTrue(self.baseline_ran, self.baseline_run.stdout)
        for name, record in self.records().items():
            routines = record["routines"]
            with self.subTest(library=name, linkage=record["linkage"], interposable=record["interposable"]):
                # The routines the toolchain files expect every library to supply, as the build lists them.
                expected = read_json(self.root / name / "libc-probe-facts.json")["routines"]
                self.assertEqual(set(routines), set(expected))
                self.assertIn("sscanf", routines)
                from_archive = set()
                for routine, origin in routines.items():
                    self.assertTrue(origin["symbol"], f"{routine}: {origin}")
                    shared = Path(origin.get("bound_at_run_time_to") or origin["defined_in"] or "").name
                    in_archive = (origin["defined_in"] or "").endswith(".a") and bool(origin["member"])
                    if in_archive:
                        from_archive.add(routine)
                    if record["interposable"]:
                        # Imported, and from a shared C library, never an archive linked in.
                        self.assertIn("import", origin, routine)
                        self.assertRegex(shared, r"\.so(\.[0-9]+)*$", f"{routine}: {origin}")
                    elif record["linkage"] == "static":
                        self.assertTrue(in_archive, f"{routine}: {origin}")
                    else:
                        self.assertTrue(in_archive or "import" in origin, f"{routine}: {origin}")
                # A library that is not interposable links something in.
                if not record["interposable"]:
                    self.assertTrue(from_archive, "not interposable, yet every routine is imported")
                # The extended probe's routines, each found, or absent as configure found it.
                extended = record["extended"]
                if self.extended_does_not_fit(name):
                    self.assert_extended_absent_as_stated(name, extended)
                    continue
                facts = read_json(self.root / name / "libc-probe-facts.json")["extended"]
                self.assertEqual(set(extended["routines"]), set(facts["routines"]))
                for routine, origin in extended["routines"].items():
                    self.assertEqual(bool(origin.get("absent")), routine in facts["absent"], routine)
                    if record["interposable"] and not origin.get("absent"):
                        self.assertIn("import", origin, f"extended {routine}: {origin}")

    def extended_does_not_fit(self, name):
        """Why the toolchain file says the extended probe does not fit this target, or None."""
        return read_json(self.root / name / "libc-probe-facts.json").get("extended_does_not_fit")

    def assert_extended_absent_as_stated(self, name, extended):
        """A target the extended probe does not fit has no extended block but the reason."""
        self.assertEqual(extended["status"], "absent", extended)
        self.assertIn(self.extended_does_not_fit(name), extended["why"])

    def test_records_hold_flags_provenance_and_no_checkout_paths(self):
        for name, record in self.records().items():
            with self.subTest(library=name):
                self.assertEqual(record["schema_version"], 1)
                self.assertEqual(record["transcript"]["sha256"], sha256_of(self.baseline / f"{name}.txt"))
                self.assertIn("-fno-builtin", record["flags"]["compile"])
                # A Windows program's name ends in .exe.
                self.assertRegex(record["probe"]["file"], rf"^{re.escape(name)}/probes/libc-probe(\.exe)?$")
                self.assertRegex(record["run"]["probe_sha256"], r"^[0-9a-f]{64}$")
                self.assertTrue(record["run"]["source_revision"])
                self.assertTrue(record["debian_packages"])
                # The build options and configuration settings its name stands for, as its toolchain file states them.
                facts = read_json(self.root / name / "libc-probe-facts.json")
                self.assertEqual((record["options"], record["configuration"]), (facts["options"], facts["configuration"]))
                for package, version in record["debian_packages"].items():
                    # None is a listed package that is not installed (a metapackage replaced, say).
                    self.assertRegex(version or "0", r"^[0-9][A-Za-z0-9.+~:-]*$", package)
                if record["emulator"]:
                    self.assertTrue(record["emulator"]["version"], record["emulator"])
                extended = record["extended"]
                if self.extended_does_not_fit(name):
                    self.assert_extended_absent_as_stated(name, extended)
                    self.assertFalse((self.baseline / f"{name}.extended.txt").exists())
                    continue
                self.assertEqual((extended["status"], extended["complete"]), ("ok", True), extended)
                self.assertRegex(extended["probe"]["file"],
                                 rf"^{re.escape(name)}/probes/extended/libc-probe-extended(\.exe)?$")
                self.assertEqual(extended["transcript"]["sha256"], sha256_of(self.baseline / f"{name}.extended.txt"))
                outside_run = json.dumps({k: v for k, v in record.items() if k != "run"})
                self.assertNotIn(str(self.root), outside_run)
                self.assertNotIn(str(Path(ARGS.matrix).resolve().parent.parent) + "/", outside_run)

    def test_the_option_columns_record_their_options(self):
        stated = {"newlib-nano-float-arm": ["-u _printf_float", "-u _scanf_float"],
                  "avr-printf-flt": ["-Wl,-u,vfprintf", "-lprintf_flt", "-lm"],
                  "wasi-longdouble-wasm32": ["-lc-printscan-long-double"],
                  "newlib-c99-riscv64": ["--enable-newlib-io-c99-formats"],
                  "glibc-x86_64": []}
        records = self.records()
        for name, options in stated.items():
            if name not in records:
                continue
            with self.subTest(library=name):
                self.assertEqual(records[name]["options"], options)

    def test_every_extended_transcript_has_a_line_for_every_call(self):
        # A crashed or absent call still costs exactly its own line, so every library writes as many.
        records = self.records()
        fits = {name for name in records if not self.extended_does_not_fit(name)}
        lines = {name: records[name]["extended"]["transcript"]["lines"] for name in fits}
        self.assertEqual(len(set(lines.values())), 1, lines)
        self.assertEqual(set(self.manifest["compared_extended"]), self.baseline_ran & fits)
        self.assertEqual(sorted(n for g in self.manifest["identical_extended_transcripts"] for n in g["libraries"]),
                         sorted(self.baseline_ran & fits))

    def test_every_probe_binary_s_size_is_recorded_and_consistent(self):
        for name, record in self.records().items():
            for probe, block in (("first", record), ("extended", record["extended"])):
                if probe == "extended" and self.extended_does_not_fit(name):
                    continue
                with self.subTest(library=name, probe=probe):
                    self.assertEqual(block.get("status", "ok"), "ok")
                    assert_size_consistent(self, block["size"])

    def test_stated_unstable_lines_are_found_with_their_reason(self):
        stating = {entry["name"]: entry for entry in registry_entries() if entry["unstable_lines"]}
        self.assertTrue(stating, "no toolchain file states unstable lines")
        records = self.records()
        for name, entry in stating.items():
            if name not in records:
                continue
            with self.subTest(library=name):
                record = records[name]
                self.assertEqual(record["unstable_stated"], {"labels": entry["unstable_lines"],
                                                             "because": entry["unstable_because"]})
                starts = [e["runs"][0] for e in record["unstable"]]
                self.assertTrue(any(s.startswith(label) for s in starts for label in entry["unstable_lines"]),
                                record["unstable"])
                self.assertIn(f"(stated: {entry['unstable_because']})", self.baseline_run.stdout)
        for name, record in records.items():
            if name not in stating:
                self.assertIsNone(record["unstable_stated"], name)

    def test_debian_versions_are_read(self):
        versions = [v for r in self.records().values() for v in r["debian_packages"].values()]
        self.assertTrue(any(versions), "dpkg-query gave no package version at all")

    def test_the_report_holds_both_probes(self):
        # Made again from the folder once matrix.json names what was compared: a section for each probe.
        page = (self.baseline / "report.html").read_text()
        self.assertIn('<h2 class="probe">libc-probe: ', page)
        self.assertIn('<h2 class="probe">libc-probe-extended: ', page)
        self.assertNotIn("report.html compares the first probe only", self.baseline_run.stdout)
        # Made beside the other comparisons, from a scratch folder: the page libc-compare makes from
        # the output folder itself, byte for byte.
        with tempfile.TemporaryDirectory(prefix="matrix-test-report-") as scratch:
            again = Path(scratch) / "report.html"
            made = subprocess.run([HOST_BUILD / "compare" / "libc-compare", "--format", "html", "-o", again,
                                   self.baseline], capture_output=True, text=True, timeout=RUN_TIMEOUT)
            self.assertIn(made.returncode, (0, 1), made.stderr)
            self.assertEqual(again.read_bytes(), (self.baseline / "report.html").read_bytes())

    def test_manifest_lists_what_ran(self):
        # Every registered library, each ok one with a record of its own beside it, each skipped one without.
        listed = subprocess.run([sys.executable, ARGS.matrix, "--list-libraries"], capture_output=True, text=True,
                                check=True, timeout=60).stdout.split()
        self.assertEqual(sorted(self.manifest["libraries"]), sorted(listed))
        records = {p.stem for p in self.baseline.glob("*.json") if p.name != "matrix.json"}
        self.assertEqual({n for n in records if read_json(self.baseline / f"{n}.json")["status"] == "ok"},
                         self.baseline_ran)
        self.assertEqual(records & set(self.baseline_skipped), set())
        self.assertIn("total_s", self.manifest["timings"])
        self.assertFalse((self.baseline / "timings.json").exists())

    def test_the_summary_names_what_the_manifest_lists(self):
        # The printed summary: a line for each library that ran and the skip line of each skipped one.
        self.assertEqual(printed_outcome(self.baseline_run),
                         (self.baseline_ran, self.baseline_skipped))

    def test_hidden_toolchain_is_skipped_with_its_package(self):
        for index, (hidden, libraries, package) in enumerate(HIDDEN_CASES):
            with self.subTest(hidden=hidden), tempfile.TemporaryDirectory(prefix="matrix-test-") as case:
                out = os.path.join(case, "out")
                run = run_matrix(self.root, out, path=farm_path(os.path.join(case, "bin"), hidden))
                self.assertEqual(run.returncode, 0, shown(run))
                ran, skipped = outcome(out)
                self.assertEqual(set(skipped), set(self.baseline_skipped) | libraries, run.stdout)
                self.assertEqual(ran, self.baseline_ran - libraries, run.stdout)
                for library in libraries:
                    reason = skipped[library]
                    self.assertIn("not found; install the Debian package", reason)
                    self.assertIn(package, reason)
                    # One line per skipped library, saying the same.
                    self.assertEqual(run.stdout.count(f"matrix: skipped {library}:"), 1)
                    self.assertIn(f"matrix: skipped {reason}\n", run.stdout)
                    self.assertFalse(os.path.exists(os.path.join(out, f"{library}.txt")))
                for library in ran:
                    record = read_json(Path(out, f"{library}.json"))
                    self.assertEqual(record["exit_status"], 0)
                    transcript = Path(out, f"{library}.txt").read_bytes()
                    self.assertEqual(record["transcript"]["lines"], transcript.count(b"\n"))
                    self.assertGreater(len(transcript), 0)

    def test_vanished_toolchain_loses_its_results_and_only_lists_the_rest_unrefreshed(self):
        if "dietlibc-x86_64" not in self.baseline_ran:
            self.skipTest("dietlibc is not installed here")
        with tempfile.TemporaryDirectory(prefix="matrix-test-") as case:
            out = Path(case, "out")
            shutil.copytree(self.baseline, out)
            # Every library, with dietlibc gone since the results were written.
            run = run_matrix(self.root, out, path=farm_path(os.path.join(case, "bin"), ["diet"]))
            self.assertEqual(run.returncode, 0, shown(run))
            manifest = read_json(out / "matrix.json")
            self.assertEqual(manifest["libraries"]["dietlibc-x86_64"]["status"], "skipped")
            self.assertFalse((out / "dietlibc-x86_64.txt").exists())
            self.assertFalse((out / "dietlibc-x86_64.json").exists())
            self.assertIn("dietlibc-x86_64.json", manifest["removed"])

            # One library refreshed: the others' results stay, listed as not refreshed, and are compared.
            # (Held to what the first run left: a library known to write unstable lines differs from
            # run to run.)
            before = {name: sha256_of(out / f"{name}.txt") for name in self.baseline_ran - {"dietlibc-x86_64"}}
            run = run_matrix(self.root, out, "--only", "glibc-x86_64")
            self.assertEqual(run.returncode, 0, shown(run))
            manifest = read_json(out / "matrix.json")
            kept = self.baseline_ran - {"glibc-x86_64", "dietlibc-x86_64"}
            for name in kept:
                self.assertEqual(manifest["libraries"][name]["status"], "not refreshed", name)
                self.assertIn(f"matrix: not refreshed: {name}", run.stdout)
                self.assertEqual(sha256_of(out / f"{name}.txt"), before[name])
            self.assertEqual(manifest["libraries"]["glibc-x86_64"]["status"], "ok")
            self.assertEqual(manifest["libraries"]["dietlibc-x86_64"]["status"], "not selected")
            self.assertEqual(set(manifest["compared"]), kept | {"glibc-x86_64"})


    def test_a_full_run_removes_former_libraries_results_and_nothing_else_a_manifest_names(self):
        with tempfile.TemporaryDirectory(prefix="matrix-test-") as case:
            out = Path(case, "out")
            shutil.copytree(self.baseline, out)
            manifest = read_json(out / "matrix.json")
            former = ["former-library", "../victim", f"{case}/absolute", "newline\n"]
            manifest["libraries"].update({name: {"status": "ok"} for name in former})
            (out / "matrix.json").write_text(json.dumps(manifest))
            for name in former:
                for suffix in (".txt", ".json"):
                    (out / (name + suffix)).write_text("not the matrix's\n")
            run = run_matrix(self.root, out)
            self.assertEqual(run.returncode, 0, shown(run))
            self.assertFalse((out / "former-library.txt").exists())
            self.assertIn("former-library.json", read_json(out / "matrix.json")["removed"])
            for name in former[1:]:
                for suffix in (".txt", ".json"):
                    self.assertTrue((out / (name + suffix)).is_file(), f"{name + suffix} was removed")


    def test_no_server_it_started_holds_the_locks_once_it_ends(self):
        wine = {"mingw-x86_64", "msvcrt-x86_64"} & self.baseline_ran
        if not wine:
            self.skipTest("Wine is not installed here")
        with tempfile.TemporaryDirectory(prefix="matrix-test-") as case:
            out = Path(case, "out")
            # Wine's server outlives a run by 30 s, by design, but must not keep its locks: one is
            # started afresh (cmake/run-wine RUNNER WINE WINESERVER PREFIX, as configure recorded).
            for name in wine:
                runner, _, server, prefix = read_json(self.root / name / "libc-probe-facts.json")["emulator"]
                subprocess.run([server, "-k"], env=dict(os.environ, WINEPREFIX=prefix), capture_output=True,
                               timeout=60)
            run = run_matrix(self.root, out, "--only", ",".join(sorted(wine)))
            self.assertEqual(run.returncode, 0, shown(run))
            for folder in (self.root, out):
                self.assertTrue(lock_is_free(folder / ".matrix.lock"), f"{folder}: still locked")


class CrashingProbe(FreshRoot):
    WARM = True

    def test_a_crash_part_way_leaves_a_failure_record_and_no_transcript(self):
        run = run_matrix(self.root, self.out, "--only", "glibc-x86_64")
        self.assertEqual(run.returncode, 0, shown(run))
        self.assert_fresh_pair("glibc-x86_64")

        farm = self.root / "bin"
        farm.mkdir()
        crash = farm / "crash.o"
        source = farm / "crash.c"
        source.write_text(CRASHING_PRINTF)
        subprocess.run([REAL_GCC, "-c", "-o", crash, source], check=True, timeout=60)
        wrapper = (f'#!/bin/sh\n# gcc, linking the probe with a printf that crashes after 100 lines\n'
                   f'case " $* " in *" -o probes/libc-probe "*) exec {REAL_GCC} "$@" -Wl,--wrap=printf {crash};; esac\n'
                   f'exec {REAL_GCC} "$@"\n')
        run = run_matrix(self.root, self.out, "--only", "glibc-x86_64",
                         path=farm_path(farm, scripts={"gcc": wrapper}))
        self.assert_failed_record(run, "glibc-x86_64", "run", "SIGSEGV")
        # The record keeps what the crashed probe wrote before it died.
        self.assertIn("i=", read_json(self.out / "glibc-x86_64.json")["failure"]["output"])

        # Back to the real compiler: configured afresh, and a matching pair again.
        run = run_matrix(self.root, self.out, "--only", "glibc-x86_64")
        self.assertEqual(run.returncode, 0, shown(run))
        self.assert_fresh_pair("glibc-x86_64")
        self.assertIn("now picks", read_json(self.out / "matrix.json")["libraries"]["glibc-x86_64"]
                      ["configured_afresh_because"])


class TwoRuns(FreshRoot):
    """Each probe runs twice: the lines that differ are recorded, a second run that fails fails the library."""

    def varying_compiler(self, crash_mark=None):
        """A PATH whose gcc and g++ link the probes with VARYING_CALLS (the first probe's printf, the
        extended probe's snprintf)."""
        farm = self.root / ("bin-crash" if crash_mark else "bin-vary")
        farm.mkdir()
        source, varying = farm / "varying.c", farm / "varying.o"
        source.write_text(VARYING_CALLS)
        subprocess.run([REAL_GCC, "-c", "-o", varying, source], check=True, timeout=60)
        scripts = {}
        for name, real in (("gcc", REAL_GCC), ("g++", REAL_GXX)):
            scripts[name] = (f'#!/bin/sh\n# {name}, linking the probes with calls that vary between runs\n'
                             f'case " $* " in\n'
                             f'*" -o probes/libc-probe "*) exec {real} "$@" -Wl,--wrap=printf {varying};;\n'
                             f'*" -o probes/extended/libc-probe-extended "*) exec {real} "$@" -Wl,--wrap=snprintf '
                             f'{varying};;\nesac\nexec {real} "$@"\n')
        return farm_path(farm, scripts=scripts)

    def test_lines_that_differ_between_two_runs_are_recorded_and_a_failing_second_run_fails(self):
        run = run_matrix(self.root, self.out, "--only", "glibc-x86_64")
        self.assertEqual(run.returncode, 0, shown(run))
        record = self.assert_fresh_pair("glibc-x86_64")
        self.assertEqual((record["unstable"], record["extended"]["unstable"], record["unstable_stated"]),
                         ([], [], None))
        self.assertNotIn("differed between its two runs", run.stdout)

        run = run_matrix(self.root, self.out, "--only", "glibc-x86_64", path=self.varying_compiler())
        self.assertEqual(run.returncode, 0, shown(run))
        record = self.assert_fresh_pair("glibc-x86_64")
        for probe, block, transcript in (("first", record, "glibc-x86_64.txt"),
                                         ("extended", record["extended"], "glibc-x86_64.extended.txt")):
            with self.subTest(probe=probe):
                found = block["unstable"]
                self.assertEqual(len(found), 1, found)
                (line, (first, second)), = [(e["line"], e["runs"]) for e in found]
                self.assertNotEqual(first, second)
                # The transcript written is the first run's.
                self.assertEqual((self.out / transcript).read_text().splitlines()[line - 1], first)
        self.assertRegex(run.stdout, rf"(?m)^matrix: glibc-x86_64: lines {record['unstable'][0]['line']} "
                         "differed between its two runs$")
        self.assertRegex(run.stdout, r"(?m)^matrix: glibc-x86_64: extended: lines [0-9]+ differed")

        mark = self.root / "ran-before"
        environment = dict(os.environ, LIBC_PROBE_TEST_RAN_BEFORE=str(mark))
        path = self.varying_compiler(crash_mark=mark)
        run = subprocess.run([sys.executable, ARGS.matrix, "--build-root", self.root, "--host-build", HOST_BUILD,
                              "--out", self.out, "--only", "glibc-x86_64"], env=dict(environment, PATH=path),
                             capture_output=True, text=True, timeout=RUN_TIMEOUT)
        self.assert_failed_record(run, "glibc-x86_64", "run", "the second run: killed by signal SIGSEGV")
        self.assertIn("the first run of the same build passed",
                      read_json(self.out / "glibc-x86_64.json")["failure"]["problem"])


class ChangedCompiler(FreshRoot):
    def test_a_broken_compiler_fails_the_library_and_a_changed_one_reconfigures(self):
        farm = self.root / "bin"
        working = f'#!/bin/sh\nexec {REAL_GCC} "$@"\n'
        path = farm_path(farm, scripts={"gcc": working})
        run = run_matrix(self.root, self.out, "--only", "glibc-x86_64", path=path)
        self.assertEqual(run.returncode, 0, shown(run))
        self.assertEqual(read_json(self.root / "glibc-x86_64" / "libc-probe-facts.json")
                         ["compilers"]["c"]["path"], str(farm / "gcc"))

        write_script(farm / "gcc", "#!/bin/sh\necho 'gcc: this compiler is broken' >&2\nexit 1\n")
        run = run_matrix(self.root, self.out, "--only", "glibc-x86_64", path=path)
        self.assert_failed_record(run, "glibc-x86_64", "compiler", "no longer runs")

        write_script(farm / "gcc", f'#!/bin/sh\n# the same compiler, reinstalled\nexec {REAL_GCC} "$@"\n')
        run = run_matrix(self.root, self.out, "--only", "glibc-x86_64", path=path)
        self.assertEqual(run.returncode, 0, shown(run))
        self.assert_fresh_pair("glibc-x86_64")
        self.assertIn("changed since configure", read_json(self.out / "matrix.json")["libraries"]
                      ["glibc-x86_64"]["configured_afresh_because"])


# A compiler driver of its own (an ELF program, whose answer the matrix keeps between runs) that says
# VERSION and otherwise runs the real gcc.
ELF_GCC = r"""
#include <string.h>
#include <stdio.h>
#include <unistd.h>
int main(int argc, char **argv)
{
    if (argc == 2 && strcmp(argv[1], "--version") == 0) {
        puts("gcc-stand-in " VERSION);
        return 0;
    }
    argv[0] = REAL;
    execv(REAL, argv);
    return 127;
}
"""


class KeptCompilerAnswer(FreshRoot):
    def test_an_elf_compiler_replaced_with_its_size_and_time_kept_reconfigures(self):
        farm = self.root / "bin"
        path = farm_path(farm, scripts={"gcc": "#!/bin/sh\nexit 1\n"})
        source = self.root / "elf-gcc.c"
        source.write_text(ELF_GCC)
        for version in ("1", "2"):
            subprocess.run([REAL_GCC, f'-DVERSION="{version}"', f'-DREAL="{REAL_GCC}"', "-o",
                            self.root / f"gcc-{version}", source], check=True)
        self.assertEqual((self.root / "gcc-1").stat().st_size, (self.root / "gcc-2").stat().st_size)
        os.replace(self.root / "gcc-1", farm / "gcc")
        for _ in range(2):
            run = run_matrix(self.root, self.out, "--only", "glibc-x86_64", path=path)
            self.assertEqual(run.returncode, 0, shown(run))
            self.assertNotIn("configured_afresh_because",
                             read_json(self.out / "matrix.json")["libraries"]["glibc-x86_64"])
        # Only the file's identity tells the new one: same size, same modification time.
        kept = (farm / "gcc").stat().st_mtime_ns
        os.replace(self.root / "gcc-2", farm / "gcc")
        os.utime(farm / "gcc", ns=(kept, kept))
        run = run_matrix(self.root, self.out, "--only", "glibc-x86_64", path=path)
        self.assertEqual(run.returncode, 0, shown(run))
        self.assertIn("changed since configure", read_json(self.out / "matrix.json")["libraries"]
                      ["glibc-x86_64"]["configured_afresh_because"])


class StuckReadelf(FreshRoot):
    WARM = True

    def test_a_readelf_that_never_ends_is_a_failed_step(self):
        # The stuck readelf ahead of the real PATH: the compilers stay those the tree was configured with.
        stuck = self.root / "bin"
        stuck.mkdir()
        write_script(stuck / "readelf", "#!/bin/sh\nexec sleep 120\n")
        path = f"{stuck}{os.pathsep}{os.environ['PATH']}"
        started = time.monotonic()
        run = run_matrix(self.root, self.out, "--only", "glibc-x86_64", "--timeout", "3", path=path)
        self.assert_failed_record(run, "glibc-x86_64", "readelf", "no exit after 3")
        self.assertLess(time.monotonic() - started, 100, "the stuck readelf was waited for")


class Locking(FreshRoot):
    WARM = True

    def test_a_second_run_waits_for_the_first_and_says_so(self):
        run = run_matrix(self.root, self.out, "--only", "glibc-x86_64")
        self.assertEqual(run.returncode, 0, shown(run))
        for held in (self.root, self.out):
            with self.subTest(held=held.name), open(held / ".matrix.lock", "a") as lock:
                fcntl.flock(lock, fcntl.LOCK_EX)
                second = subprocess.Popen(
                    [sys.executable, ARGS.matrix, "--build-root", self.root, "--host-build", HOST_BUILD,
                     "--out", self.out, "--only", "glibc-x86_64"],
                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
                try:
                    lines = queue.Queue()
                    threading.Thread(target=lambda: [lines.put(line) for line in second.stderr],
                                     daemon=True).start()
                    said = lines.get(timeout=60)
                    self.assertIn("waiting for another matrix run", said)
                    self.assertIn(str(held / ".matrix.lock"), said)
                    time.sleep(1)
                    self.assertIsNone(second.poll(), "the second run did not wait for the lock")
                finally:
                    fcntl.flock(lock, fcntl.LOCK_UN)
                    second.wait(timeout=RUN_TIMEOUT)
                    second.stderr.close()
                self.assertEqual(second.returncode, 0)
                self.assert_fresh_pair("glibc-x86_64")


class CrossedAndOrphaned(FreshRoot):
    """Locks taken in one order whatever the arguments, and held by every child the run started."""

    def test_runs_with_crossed_folders_take_the_locks_in_one_order(self):
        # The warm root comes first in the lock order, the folder below it second.
        first = warm_root()
        second = first / "b"
        second.mkdir()
        with open(first / ".matrix.lock", "a") as held:
            fcntl.flock(held, fcntl.LOCK_EX)
            try:
                one = Started(second, first, "--only", "glibc-x86_64")
                self.addCleanup(one.stop)
                said = one.wait_for("waiting for another matrix run")
                self.assertIn(str(first / ".matrix.lock"), said)
                # Waiting for the folder that comes first, it holds none after it: so the crossed run
                # below cannot hold that one while waiting for this one's.
                self.assertTrue(lock_is_free(second / ".matrix.lock"), "it locked its build root first")
                # The message names who holds the lock: this process.
                self.assertIn(f"{os.getpid()} (", said)
                other = Started(first, second, "--only", "glibc-x86_64")
                self.addCleanup(other.stop)
                other.wait_for("waiting for another matrix run")
            finally:
                fcntl.flock(held, fcntl.LOCK_UN)
        for run in (one, other):
            self.assertEqual(run.finish(timeout=300), 0, run.stderr())
        for out in (first, second):
            self.assertEqual(read_json(out / "glibc-x86_64.json")["status"], "ok")

    def test_what_a_killed_run_left_running_keeps_the_tree_locked(self):
        mark = self.root / "configure-started"
        slow = (f'#!/bin/sh\n# cmake, slow to start a configure\ncase "$1" in --preset) touch {mark}; sleep 8;; esac\n'
                f'exec {shutil.which("cmake")} "$@"\n')
        first = Started(self.root, self.out, "--only", "glibc-x86_64",
                        path=farm_path(self.root / "bin", scripts={"cmake": slow}))
        self.addCleanup(first.stop)
        deadline = time.monotonic() + 120
        while not mark.exists():
            self.assertLess(time.monotonic(), deadline, first.stderr())
            time.sleep(0.1)
        first.process.kill()
        first.finish(timeout=60)

        second = Started(self.root, self.out, "--only", "glibc-x86_64")
        self.addCleanup(second.stop)
        said = second.wait_for("matrix: ", timeout=60)
        self.assertIn("waiting for another matrix run", said)
        self.assertIn(str(self.root / ".matrix.lock"), said)
        holders = [int(pid) for pid in re.findall(r"\b([0-9]+) \(", said)]
        self.assertNotIn(first.process.pid, holders)
        self.assertTrue([pid for pid in holders if alive(pid)], said)
        second.wait_for("matrix: building")
        # It took the tree only once the configure the killed run had started was over.
        self.assertEqual([pid for pid in holders if alive(pid)], [], said)
        self.assertEqual(second.finish(), 0, second.stderr())
        self.assert_fresh_pair("glibc-x86_64")


class Interrupted(FreshRoot):
    """A run stopped by a signal while it builds keeps every earlier result it did not refresh."""

    WARM = True

    LIBRARIES = ["glibc-x86_64", "musl-x86_64"]
    # Each signal, and whether it goes to the whole job, as a terminal's Ctrl-C does, or to the matrix alone.
    SIGNALS = [(signal.SIGINT, True), (signal.SIGTERM, False), (signal.SIGHUP, False), (signal.SIGTERM, True)]

    def test_an_interrupted_run_keeps_earlier_results_and_says_it_was_interrupted(self):
        only = ",".join(self.LIBRARIES)
        run = run_matrix(self.root, self.out, "--only", only)
        self.assertEqual(run.returncode, 0, shown(run))
        earlier = {name: sha256_of(self.out / f"{name}.txt") for name in self.LIBRARIES}
        path = farm_path(self.root / "bin", scripts={"gcc": SLOW_COMPILER.format(real=REAL_GCC),
                                                     "g++": SLOW_COMPILER.format(real=REAL_GXX)})
        for signum, whole_job in self.SIGNALS:
            with self.subTest(signal=signum.name, whole_job=whole_job):
                for name in self.LIBRARIES:
                    # Configured anew by the slow compiler, so that the signal comes mid-build.
                    shutil.rmtree(self.root / name)
                report = (self.out / "report.html").stat().st_mtime_ns
                started = Started(self.root, self.out, "--only", only, path=path, own_group=whole_job)
                self.addCleanup(started.stop)
                started.wait_for("matrix: building")
                time.sleep(3)
                (os.killpg if whole_job else os.kill)(started.process.pid, signum)
                self.assertEqual(started.finish(timeout=120), 128 + signum, started.stderr())
                self.assertNotIn("Traceback", started.stderr())
                self.assertIn(f"interrupted by {signum.name}", started.stderr())

                manifest = read_json(self.out / "matrix.json")
                self.assertEqual(manifest["interrupted"], signum.name)
                for name in self.LIBRARIES:
                    entry = manifest["libraries"][name]
                    self.assertEqual((entry["status"], entry["earlier_status"], entry["transcript"]),
                                     ("not refreshed", "ok", f"{name}.txt"), entry)
                    self.assertEqual(sha256_of(self.out / f"{name}.txt"), earlier[name])
                    self.assert_fresh_pair(name)
                self.assertEqual(set(manifest["compared"]), set(self.LIBRARIES))
                self.assertEqual(manifest["report"], "report.html")
                self.assertGreater((self.out / "report.html").stat().st_mtime_ns, report, "report.html not rewritten")
                self.assertEqual([p.name for p in self.out.glob(".*.tmp*")], [])
                # What it started ended with it: nothing goes on holding the build root.
                deadline = time.monotonic() + 20
                while not lock_is_free(self.root / ".matrix.lock"):
                    self.assertLess(time.monotonic(), deadline, "the run's children outlived it")
                    time.sleep(0.2)


class OwnFilesOnly(FreshRoot):
    WARM = True

    """The matrix removes only the files it wrote: its own temporary names, never a folder."""

    OURS = [".glibc-x86_64.txt.tmp4242", ".glibc-x86_64.json.tmp4242", ".glibc-x86_64.extended.txt.tmp4242",
            ".matrix.json.tmp17",
            ".my-host.remote-build.tmp99"]
    THEIRS = [".notes.tmp.txt", ".glibc-x86_64.txt.tmp", ".glibc-x86_64.txt.tmp12x", ".-x.txt.tmp1",
              ".report.html.tmp5", ".glibc-x86_64.remote-build.tmp"]
    FOLDERS = [".keep.tmpdir", ".musl-x86_64.txt.tmp1"]

    def test_leftovers_of_its_own_go_and_everything_else_stays(self):
        self.out.mkdir()
        for name in self.OURS + self.THEIRS:
            (self.out / name).write_text("x\n")
        for name in self.FOLDERS:
            (self.out / name).mkdir()
            (self.out / name / "kept").write_text("kept\n")
        run = run_matrix(self.root, self.out, "--only", "glibc-x86_64")
        self.assertEqual(run.returncode, 0, shown(run))
        self.assert_fresh_pair("glibc-x86_64")
        self.assertEqual([n for n in self.OURS if (self.out / n).exists()], [])
        self.assertEqual([n for n in self.THEIRS if not (self.out / n).is_file()], [])
        self.assertEqual([n for n in self.FOLDERS if not (self.out / n / "kept").is_file()], [])


class FullDisk(FreshRoot):
    """--out on a tmpfs too small for a transcript: a message naming the file, exit 2, no stale manifest."""

    WARM = True

    def small_folder(self, name, size="20k"):
        folder = self.root / name
        folder.mkdir()
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", folder],
                                 capture_output=True, text=True)
        if mounted.returncode != 0:
            self.skipTest(f"cannot mount a tmpfs ({mounted.stderr.strip()}); it takes root")
        self.addCleanup(subprocess.run, ["umount", folder], check=True)
        return folder

    def test_a_write_error_ends_the_run_naming_the_file(self):
        run = run_matrix(self.root, self.out, "--only", "glibc-x86_64,musl-x86_64")
        self.assertEqual(run.returncode, 0, shown(run))
        page = 4096

        def pages(name):
            return -(-(self.out / name).stat().st_size // page)
        transcript, extended, manifest = pages("glibc-x86_64.txt"), pages("glibc-x86_64.extended.txt"), pages("matrix.json")
        # The manifest lists every registered library, so it no longer fits where the transcript does
        # not; the extended transcript, written next, is larger than the manifest and the record.
        self.assertGreater(extended, manifest + 1, "the extended transcript fits where the record and manifest do")
        # (an earlier manifest there, pages left free, the file that cannot be written): with room for
        # the transcript, the manifest and a page, the extended transcript fails, and once the library's
        # files are gone the failure record and the manifest fit; with one page, the transcript fails,
        # the record takes the page, and the earlier manifest must go.
        for earlier, free, failing in ((False, transcript + manifest + 1, "glibc-x86_64.extended.txt"),
                                       (True, 1, "glibc-x86_64.txt")):
            with self.subTest(earlier_manifest=earlier):
                out = self.small_folder(f"small-{free}", "256k")
                if earlier:
                    shutil.copy(self.out / "matrix.json", out / "matrix.json")
                space = os.statvfs(out)
                self.assertEqual(space.f_frsize, page)
                (out / "filler").write_bytes(b"\0" * ((space.f_bavail - free) * page))
                run = run_matrix(self.root, out, "--only", "glibc-x86_64")
                self.assertEqual(run.returncode, 2, shown(run))
                self.assertNotIn("Traceback", run.stderr)
                self.assertIn(f"cannot write {out / failing}: No space left on device", run.stderr)
                self.assertFalse((out / "glibc-x86_64.txt").exists())
                self.assertFalse((out / "glibc-x86_64.extended.txt").exists())
                self.assertEqual(sorted(p.name for p in out.iterdir() if p.name.startswith(".")), [".matrix.lock"])
                if earlier:
                    self.assertFalse((out / "matrix.json").exists(), "the earlier manifest is left")
                    self.assertIn(f"cannot write {out / 'matrix.json'}", run.stderr)
                    continue
                manifest_written = read_json(out / "matrix.json")
                self.assertEqual(manifest_written["write_error"], {"file": failing,
                                                                   "problem": "No space left on device"})
                entry = manifest_written["libraries"]["glibc-x86_64"]
                self.assertEqual((entry["status"], entry["failed_step"]), ("failed", "write"), entry)
                record = read_json(out / "glibc-x86_64.json")
                self.assertEqual((record["status"], record["failure"]["step"]), ("failed", "write"))

        # Room for both libraries' files (glibc's extended transcript too) and the manifest, not for
        # the report (libc-compare's write fails).
        out = self.small_folder("small-report", "128k")
        for name in ("musl-x86_64.txt", "musl-x86_64.json"):
            shutil.copy(self.out / name, out / name)
        run = run_matrix(self.root, out, "--only", "glibc-x86_64")
        self.assertEqual(run.returncode, 2, shown(run))
        self.assertIn(f"cannot write {out / 'report.html'}", run.stderr)
        self.assertIn("No space left on device", run.stderr)
        manifest = read_json(out / "matrix.json")
        self.assertEqual((manifest["write_error"]["file"], manifest["report"]), ("report.html", None))
        self.assertFalse((out / "report.html").exists())
        self.assert_fresh_pair_in(out, "glibc-x86_64")


# A C++ compiler that fails for the extended probe's sources alone (the first probe's build and
# configure's checks go through).
FAILING_EXTENDED_CXX = ('#!/bin/sh\n# {real}, refusing probes/extended/\n'
                        'case " $* " in *" -c "*probes/extended/*) echo "broken on purpose: $*" >&2; exit 1;; esac\n'
                        'exec {real} "$@"\n')


class ExtendedProbe(unittest.TestCase):
    """Both probes for a few libraries: the reference, a clean one, one the extended probe crashes and
    one that lacks routines. The build root is kept between runs; each test writes a folder of its own."""

    LIBRARIES = ["glibc-x86_64", "musl-x86_64", "dietlibc-x86_64", "klibc-x86_64"]

    @classmethod
    def setUpClass(cls):
        cls.root = Path(BUILD_ROOT, "extended")
        cls.out = cls.root / "out"
        shutil.rmtree(cls.out, ignore_errors=True)
        cls.matrix_run = run_matrix(cls.root, cls.out, "--only", ",".join(cls.LIBRARIES))
        if cls.matrix_run.returncode != 0:
            raise AssertionError(f"the matrix over {cls.LIBRARIES} failed:\n{shown(cls.matrix_run)}")

    def test_each_library_gets_an_extended_transcript_its_record_describes(self):
        manifest = read_json(self.out / "matrix.json")
        for name in self.LIBRARIES:
            with self.subTest(library=name):
                record = read_json(self.out / f"{name}.json")
                block = record["extended"]
                data = (self.out / f"{name}.extended.txt").read_bytes()
                lines = data.decode().splitlines()
                self.assertEqual(block["status"], "ok", block)
                self.assertEqual(block["transcript"], {"file": f"{name}.extended.txt", "sha256": sha256_of(
                    self.out / f"{name}.extended.txt"), "lines": len(lines), "bytes": len(data)})
                self.assertRegex(lines[0], r"^libc-probe-extended [0-9]+$")
                self.assertEqual((lines[-1], block["complete"], block["rest_lost"]), ("end", True, None))
                self.assertEqual(block["probe"]["sha256"], sha256_of(self.root / block["probe"]["file"]))
                # Every run but the last ended at a crashed call, and the next started after it.
                runs = block["runs"]
                self.assertEqual(len(runs), len(block["crashed"]) + 1, runs)
                self.assertEqual(runs[0]["first_call"], 1)
                self.assertEqual(runs[-1]["ended"], "exit status 0")
                for before, after in zip(runs, runs[1:]):
                    self.assertEqual(after["first_call"], before["first_call"] + before["calls"] + 1)
                for crash in block["crashed"]:
                    self.assertIn(f"{crash['call']} => crashed {crash['how']}", lines)
                # The routines configure checked, each found, or absent and written as absent lines.
                facts = read_json(self.root / name / "libc-probe-facts.json")["extended"]
                self.assertEqual(set(block["routines"]), set(facts["routines"]))
                self.assertEqual(block["absent"], facts["absent"])
                for routine, origin in block["routines"].items():
                    if routine in block["absent"]:
                        self.assertTrue(origin.get("absent"), routine)
                        self.assertGreater(block["absent_lines"][routine], 0, routine)
                        continue
                    self.assertTrue(origin["symbol"], f"{routine}: {origin}")
                    if record["interposable"]:
                        self.assertIn("import", origin, routine)
                        self.assertRegex(Path(origin.get("bound_at_run_time_to") or origin["defined_in"]).name,
                                         r"\.so(\.[0-9]+)*$", routine)
                found = sorted(r for routines in block["routine_sources"].values() for r in routines)
                self.assertEqual(found, sorted(set(block["routines"]) - set(block["absent"])))
                entry = manifest["libraries"][name]
                self.assertEqual((entry["extended_status"], entry["extended_transcript"]),
                                 ("ok", f"{name}.extended.txt"))
                self.assertIn(f"{name}.extended.txt", manifest["written"])
                self.assertRegex(self.matrix_run.stdout, rf"(?m)^matrix: {re.escape(name)}: extended: {len(lines)} lines")

    def test_crashes_and_absent_routines_are_read_from_the_transcripts(self):
        dietlibc = read_json(self.out / "dietlibc-x86_64.json")["extended"]
        self.assertIn({"call": 'snprintf(buf, sizeof buf, "%f", 1e300)', "how": "signal 11 (SIGSEGV)"},
                      dietlibc["crashed"])
        klibc = read_json(self.out / "klibc-x86_64.json")["extended"]
        self.assertTrue({"strtod", "strtof", "strtold", "setlocale", "<wchar.h>"} <= set(klibc["absent"]), klibc)
        self.assertEqual(klibc["crashed"], [])
        for name in ("glibc-x86_64", "musl-x86_64"):
            block = read_json(self.out / f"{name}.json")["extended"]
            self.assertEqual((block["crashed"], block["absent"], len(block["runs"])), ([], [], 1), name)

    def test_identical_transcripts_are_grouped_per_probe(self):
        manifest = read_json(self.out / "matrix.json")
        for key, compared in (("identical_transcripts", "compared"),
                              ("identical_extended_transcripts", "compared_extended")):
            with self.subTest(key=key):
                self.assertEqual(set(manifest[compared]), set(self.LIBRARIES))
                groups = manifest[key]
                self.assertEqual(sorted(n for g in groups for n in g["libraries"]), sorted(self.LIBRARIES))
                suffix = ".txt" if key == "identical_transcripts" else ".extended.txt"
                for group in groups:
                    texts = {(self.out / f"{n}{suffix}").read_bytes() for n in group["libraries"]}
                    self.assertEqual(len(texts), 1, group)
        # The two probes group apart: the first probe's transcripts of glibc and musl differ, and so
        # do their extended ones, each set being read from its own files.
        self.assertEqual(len(manifest["identical_extended_transcripts"]), len(self.LIBRARIES))
        # The registry's reference, which ran.
        self.assertEqual(manifest["reference"], "glibc-x86_64")

    def test_a_failed_extended_build_costs_the_first_probe_nothing(self):
        root = warm_root()
        out = root / "out"
        good = run_matrix(root, out, "--only", "glibc-x86_64")
        self.assertEqual(good.returncode, 0, shown(good))
        self.assertTrue((out / "glibc-x86_64.extended.txt").is_file())
        path = farm_path(root / "bin", scripts={"g++": FAILING_EXTENDED_CXX.format(real=REAL_GXX)})
        run = run_matrix(root, out, "--only", "glibc-x86_64", path=path)
        self.assertEqual(run.returncode, 0, shown(run))
        self.assertNotIn("Traceback", run.stderr)
        self.assertIn("matrix: WARNING glibc-x86_64: the extended probe failed at build-extended", run.stderr)
        self.assertNotIn("FAILED", run.stderr)
        record = FreshRoot.assert_fresh_pair_in(self, out, "glibc-x86_64")
        self.assertEqual((record["extended"]["status"], record["extended"]["failure"]["step"]),
                         ("failed", "build-extended"))
        self.assertIn("broken on purpose", record["extended"]["failure"]["output"])
        # The earlier extended transcript is gone: it is not this run's.
        self.assertFalse((out / "glibc-x86_64.extended.txt").exists())
        manifest = read_json(out / "matrix.json")
        entry = manifest["libraries"]["glibc-x86_64"]
        self.assertEqual((entry["status"], entry["extended_status"], entry["extended_transcript"]),
                         ("ok", "failed", None))
        self.assertNotIn("glibc-x86_64.extended.txt", manifest["written"])
        self.assertEqual(manifest["compared_extended"], [])

    def test_a_write_error_on_the_extended_transcript_fails_the_library_and_leaves_no_transcript(self):
        sizes = {suffix: (self.out / f"glibc-x86_64{suffix}").stat().st_size for suffix in (".txt", ".extended.txt")}
        page = 4096
        pages = -(-sizes[".txt"] // page)
        self.assertGreater(-(-sizes[".extended.txt"] // page), 3, sizes)
        # Room for the first transcript and two pages more: the extended one does not fit.
        shutil.rmtree(self.root / "small-extended", ignore_errors=True)
        out = FullDisk.small_folder(self, "small-extended", "96k")
        space = os.statvfs(out)
        (out / "filler").write_bytes(b"\0" * ((space.f_bavail - pages - 2) * page))
        run = run_matrix(self.root, out, "--only", "glibc-x86_64")
        self.assertEqual(run.returncode, 2, shown(run))
        self.assertNotIn("Traceback", run.stderr)
        self.assertIn(f"cannot write {out / 'glibc-x86_64.extended.txt'}: No space left on device", run.stderr)
        # Neither transcript is left without a record that names it.
        self.assertEqual(sorted(p.name for p in out.iterdir()), [".matrix.lock", "filler", "glibc-x86_64.json",
                                                                 "matrix.json"])
        record = read_json(out / "glibc-x86_64.json")
        self.assertEqual((record["status"], record["failure"]["step"]), ("failed", "write"))
        self.assertEqual(read_json(out / "matrix.json")["write_error"]["file"], "glibc-x86_64.extended.txt")

    def test_an_interrupted_run_keeps_both_probes_files(self):
        out = self.root / "interrupted"
        shutil.rmtree(out, ignore_errors=True)
        shutil.copytree(self.out, out)
        earlier = {p.name: sha256_of(p) for p in out.glob("*.txt")}
        path = farm_path(self.root / "bin-slow", scripts={"gcc": SLOW_COMPILER.format(real=REAL_GCC),
                                                          "g++": SLOW_COMPILER.format(real=REAL_GXX)})
        # Another compiler: each tree is configured anew, slowly, so the signal comes mid-build.
        started = Started(self.root, out, "--only", "glibc-x86_64,musl-x86_64", path=path)
        self.addCleanup(started.stop)
        started.wait_for("matrix: building")
        time.sleep(3)
        started.process.send_signal(signal.SIGINT)
        self.assertEqual(started.finish(timeout=120), 128 + signal.SIGINT, started.stderr())
        self.assertEqual({p.name: sha256_of(p) for p in out.glob("*.txt")}, earlier)
        manifest = read_json(out / "matrix.json")
        for name in self.LIBRARIES:
            FreshRoot.assert_fresh_pair_in(self, out, name)
            self.assertEqual(manifest["libraries"][name]["extended_transcript"], f"{name}.extended.txt", name)
        self.assertEqual(set(manifest["compared_extended"]), set(self.LIBRARIES))
        self.assertEqual([p.name for p in out.glob(".*.tmp*")], [])
        # The next run, with the real compilers, finishes them (and leaves the trees whole for the other tests).
        run = run_matrix(self.root, out, "--only", "glibc-x86_64,musl-x86_64")
        self.assertEqual(run.returncode, 0, shown(run))
        for name in ("glibc-x86_64", "musl-x86_64"):
            self.assertEqual(FreshRoot.assert_fresh_pair_in(self, out, name)["run"]["date"],
                             read_json(out / "matrix.json")["run"]["date"])


class ExtendedComparison(unittest.TestCase):
    """libc-compare over the extended transcripts: its text is printed; its refusal is a note, never a failure."""

    CASES = [
        # (what the stand-in libc-compare does, what the matrix must print)
        ('echo "libc-compare: glibc.extended.txt: written by another probe" >&2; exit 2',
         "matrix: note: libc-compare did not compare the extended transcripts (exit status 2: "
         "libc-compare: glibc.extended.txt: written by another probe)"),
        ('echo "2 libraries compared"; exit 1', "2 libraries compared"),
        ("kill -SEGV $$", "matrix: note: libc-compare did not compare the extended transcripts (killed by signal SIGSEGV)"),
    ]

    def test_its_refusal_is_a_note(self):
        import contextlib
        import importlib.machinery
        import importlib.util
        import io
        loader = importlib.machinery.SourceFileLoader("matrix_script", ARGS.matrix)
        matrix = importlib.util.module_from_spec(importlib.util.spec_from_loader("matrix_script", loader))
        loader.exec_module(matrix)
        with tempfile.TemporaryDirectory(prefix="matrix-test-") as scratch:
            tool = Path(scratch, "libc-compare")
            for script, said in self.CASES:
                with self.subTest(script=script):
                    write_script(tool, f"#!/bin/sh\n{script}\n")
                    printed = io.StringIO()
                    with contextlib.redirect_stdout(printed):
                        result = matrix.compare_extended(tool, ["glibc", "musl"], Path(scratch))
                    self.assertIsNone(result)
                    self.assertIn(said, printed.getvalue())


class TranscriptGroups(unittest.TestCase):
    """The groups the manifest records are libc-compare's (its JSON's), not the matrix's own."""

    def load_matrix(self):
        import importlib.machinery
        import importlib.util
        loader = importlib.machinery.SourceFileLoader("matrix_script", ARGS.matrix)
        matrix = importlib.util.module_from_spec(importlib.util.spec_from_loader("matrix_script", loader))
        loader.exec_module(matrix)
        return matrix

    def test_libc_compare_groups_and_a_tool_that_cannot_is_a_note(self):
        import contextlib
        import io
        matrix = self.load_matrix()
        samples = SOURCE_TREE / "compare" / "samples" / "libraries"
        with tempfile.TemporaryDirectory(prefix="matrix-test-") as scratch:
            folder = Path(scratch)
            glibc = (samples / "glibc-x86_64.txt").read_bytes()
            files = {"glibc-x86_64": glibc, "musl-x86_64": (samples / "musl-x86_64.txt").read_bytes(),
                     "glibc-arm": glibc, "mingw-x86_64": glibc.replace(b"\n", b"\r\n")}
            for name, data in files.items():
                (folder / f"{name}.txt").write_bytes(data)
            paths = {name: folder / f"{name}.txt" for name in files}
            groups = matrix.transcript_groups(HOST_BUILD / "compare" / "libc-compare", paths)
            self.assertEqual(groups, [{"libraries": ["glibc-x86_64", "glibc-arm", "mingw-x86_64"],
                                       "line_ends_differ": ["mingw-x86_64"]},
                                      {"libraries": ["musl-x86_64"], "line_ends_differ": []}])
            # A libc-compare that fails, or writes no JSON, leaves the groups unknown (null), with a note.
            tool = folder / "libc-compare"
            for script in ('echo "libc-compare: trouble" >&2; exit 2', "echo not JSON; exit 0"):
                with self.subTest(script=script):
                    write_script(tool, f"#!/bin/sh\n{script}\n")
                    printed = io.StringIO()
                    with contextlib.redirect_stdout(printed):
                        self.assertIsNone(matrix.transcript_groups(tool, paths))
                    self.assertIn("matrix: note: libc-compare did not group the transcripts", printed.getvalue())


class SizeReading(unittest.TestCase):
    """The size fields' readers on small fixtures: a GNU ld map, a wasm-ld map, a WebAssembly module."""

    @classmethod
    def setUpClass(cls):
        sys.path.insert(0, str(SOURCE_TREE / "scripts"))
        from matrixlib import sizes
        cls.sizes = sizes

    def map_costs(self, text, sections):
        with tempfile.TemporaryDirectory() as folder:
            path = Path(folder, "probe.map")
            path.write_text(text)
            return self.sizes.map_costs(path, sections, FIXTURE_ORIGINS)

    def test_a_gnu_ld_map_gives_the_library_s_text_and_each_routine_with_what_it_refers_to(self):
        self.assertEqual(self.map_costs(LD_MAP, LD_SECTIONS),
                         {"c_library_text": LD_LIBRARY_TEXT,
                          "routines": {"printf": LD_PRINTF_COST, "puts": None, "strtod": None}})

    def test_without_a_cross_reference_table_the_routines_cannot_be_told(self):
        costs = self.map_costs(LD_MAP.split("Cross Reference Table")[0], LD_SECTIONS)
        self.assertEqual(costs, {"c_library_text": LD_LIBRARY_TEXT,
                                 "routines": {"printf": None, "puts": None, "strtod": None}})
        costs = self.map_costs(WASM_MAP, {"CODE": ("text", 0x100), "DATA": ("data", 0x20)})
        self.assertEqual(costs, {"c_library_text": 0x1c + 0x30,
                                 "routines": {"printf": None, "puts": None, "strtod": None}})

    def test_a_webassembly_module_s_code_and_data_sections(self):
        def section(identity, size):
            length = bytes([0x80 | size & 0x7f, size >> 7]) if size > 0x7f else bytes([size])
            return bytes([identity]) + length + bytes(size)
        module = b"\0asm\1\0\0\0" + section(1, 4) + section(10, 300) + section(11, 5) + section(0, 2)
        self.assertEqual(self.sizes.wasm_sections(module), {"CODE": ("text", 300), "DATA": ("data", 5)})
        with self.assertRaisesRegex(ValueError, "runs past the end"):
            self.sizes.wasm_sections(module[:8] + b"\x0a\x80")


class Sizes(unittest.TestCase):
    """Both probes' sizes for a dynamic, two static (one on a board, with its map), a Windows and a
    WebAssembly build; the build root is kept between runs."""

    LIBRARIES = ["glibc-x86_64", "dietlibc-x86_64", "newlib-arm", "msvcrt-x86_64", "wasi-wasm32"]
    # Those whose probed routines are copied into the program, so the map can cost each.
    LINKED_IN = {"dietlibc-x86_64", "newlib-arm"}

    @classmethod
    def setUpClass(cls):
        cls.root = Path(BUILD_ROOT, "sizes")
        cls.out = cls.root / "out"
        cls.matrix_run = run_matrix(cls.root, cls.out, "--only", ",".join(cls.LIBRARIES))
        if cls.matrix_run.returncode != 0:
            raise AssertionError(f"the matrix over {cls.LIBRARIES} failed:\n{shown(cls.matrix_run)}")

    def blocks(self):
        for name in self.LIBRARIES:
            record = read_json(self.out / f"{name}.json")
            facts = read_json(self.root / name / "libc-probe-facts.json")
            yield name, "first", record["size"], record["probe"]["file"], facts["routines"], facts["objdump"]
            block = record["extended"]
            self.assertEqual(block["status"], "ok", name)
            yield (name, "extended", block["size"], block["probe"]["file"], facts["extended"]["routines"],
                   facts["objdump"])

    def test_sizes_match_binutils_and_the_library_s_share_is_within_them(self):
        for name, probe, size, program, routines, objdump in self.blocks():
            with self.subTest(library=name, probe=probe):
                self.assertEqual(set(size["routines"]), set(routines))
                if name == "wasi-wasm32":
                    self.assertIsNone(size["bss"])
                else:
                    # Berkeley text, data and bss, as binutils' size (the toolchain's, for Windows) counts them.
                    tool = objdump[:-len("objdump")] + "size" if objdump else "size"
                    words = subprocess.run([tool, self.root / program], capture_output=True, text=True,
                                           check=True).stdout.splitlines()[1].split()
                    self.assertEqual([size["text"], size["data"], size["bss"]], [int(w) for w in words[:3]])
                self.assertGreater(size["c_library_text"], 0)
                assert_size_consistent(self, size)

    def test_routines_are_costed_where_their_code_is_in_the_program(self):
        for name, probe, size, program, routines, objdump in self.blocks():
            with self.subTest(library=name, probe=probe):
                costs = size["routines"]
                if name in self.LINKED_IN:
                    self.assertNotIn(None, costs.values(), costs)
                    # printf brings in the formatting engine; isdigit is a table lookup.
                    self.assertGreater(costs["printf"], 20 * costs["isdigit"], costs)
                    if probe == "first":
                        # The first probe is small beside the C library it links in.
                        self.assertGreater(size["c_library_text"], size["text"] // 2)
                elif name == "msvcrt-x86_64" and probe == "extended":
                    # mingw-w64's own strtod is linked in; msvcrt.dll's printf is not.
                    self.assertGreater(costs["strtod"], 1000, costs)
                    self.assertIsNone(costs["printf"])
                else:
                    # In a shared object or DLL, or a wasm-ld map without a cross-reference table.
                    self.assertEqual(set(costs.values()), {None}, costs)
                if name == "glibc-x86_64":
                    # Only its start files are in the program.
                    self.assertLess(size["c_library_text"], 2000)


class BadArguments(unittest.TestCase):
    def run_refused(self, arguments):
        run = subprocess.run([sys.executable, ARGS.matrix, *arguments], capture_output=True, text=True,
                             timeout=60)
        self.assertEqual(run.returncode, 2, run.stderr)
        self.assertNotIn("Traceback", run.stderr)
        self.assertEqual(run.stdout, "")
        return run

    def test_refused_with_status_2_and_a_message(self):
        with tempfile.TemporaryDirectory(prefix="matrix-test-") as scratch:
            a_file = os.path.join(scratch, "a-file")
            Path(a_file).write_text("not a folder\n")
            for arguments, message in BAD_ARGUMENTS:
                arguments = [a.format(file=a_file) for a in arguments]
                with self.subTest(arguments=arguments):
                    run = self.run_refused(arguments)
                    self.assertIn(message, run.stderr)
                    self.assertIn("usage: matrix", run.stderr)

    def test_unwritable_folder_is_refused_with_status_2(self):
        with tempfile.TemporaryDirectory(prefix="matrix-test-") as scratch:
            a_file = os.path.join(scratch, "a-file")
            Path(a_file).write_text("not a folder\n")
            for arguments, message in UNWRITABLE:
                arguments = [a.format(file=a_file) for a in arguments]
                with self.subTest(arguments=arguments):
                    if "--build-root" not in arguments:
                        arguments += ["--build-root", os.path.join(scratch, "root")]
                    run = self.run_refused(arguments)
                    self.assertIn(message, run.stderr)


class PrefixLibrary(FreshRoot):
    """--prefix: a library of one's own build, here a musl prefix made from Debian's musl files."""

    WARM = True

    def make_musl_prefix(self):
        prefix = self.root / "prefixes" / "my-musl"
        shutil.copytree(MUSL_HEADERS, prefix / "include")
        (prefix / "lib").mkdir()
        for name in ("libc.so", "crt1.o", "Scrt1.o", "crti.o", "crtn.o"):
            shutil.copy2(MUSL_LIBRARIES / name, prefix / "lib" / name)
        return prefix

    def test_a_musl_prefix_writes_musl_s_transcript_and_runs_on_its_own_loader(self):
        prefix = self.make_musl_prefix()
        run = run_matrix(self.root, self.out, "--only", "musl-x86_64", "--prefix", f"my-musl={prefix}")
        self.assertEqual(run.returncode, 0, shown(run))
        self.assertEqual(outcome(self.out)[0], {"musl-x86_64", "my-musl"}, run.stdout)
        own, debian = self.assert_fresh_pair("my-musl"), self.assert_fresh_pair("musl-x86_64")
        self.assertEqual((self.out / "my-musl.txt").read_bytes(), (self.out / "musl-x86_64.txt").read_bytes())
        self.assertEqual(own["version"], debian["version"])
        # The loader is the build tree's link to the prefix, which leads to the prefix's own.
        self.assertEqual(own["interpreter"], str(self.root / "my-musl" / PREFIX_LINK / "lib" / "libc.so"))
        self.assertEqual(Path(own["interpreter"]).resolve(), prefix / "lib" / "libc.so")
        self.assertEqual(own["prefix"], str(prefix))
        self.assertEqual(own["needed"], ["libc.so"])
        for routine, origin in own["routines"].items():
            # Written relative to the build root, which holds the build tree here.
            self.assertEqual(origin["defined_in"], f"my-musl/{PREFIX_LINK}/lib/libc.so", f"{routine}: {origin}")
        groups = read_json(self.out / "matrix.json")["identical_transcripts"]
        self.assertIn({"libraries": ["musl-x86_64", "my-musl"], "line_ends_differ": []}, groups)

        # The same name for another folder is configured anew, not built against the old one.
        moved = prefix.rename(self.root / "prefixes" / "moved-musl")
        run = run_matrix(self.root, self.out, "--only", "musl-x86_64", "--prefix", f"my-musl={moved}")
        self.assertEqual(run.returncode, 0, shown(run))
        moved_record = read_json(self.out / "my-musl.json")
        self.assertEqual(moved_record["prefix"], str(moved))
        self.assertEqual(Path(moved_record["interpreter"]).resolve(), moved / "lib" / "libc.so")

    def test_a_folder_with_no_c_library_fails_naming_what_was_looked_for(self):
        empty = self.root / "empty"
        (empty / "lib").mkdir(parents=True)
        (empty / "lib" / "libc.so").write_text("/* a linker script, as glibc's libc.so is */\n")
        run = run_matrix(self.root, self.out, "--only", "musl-x86_64", "--prefix", f"nothing={empty}")
        self.assertEqual(run.returncode, 1, shown(run))
        self.assertIn("matrix: FAILED nothing at detect", run.stderr)
        self.assertIn(f"{empty} holds neither a glibc (looked for lib/libc.so.6", " ".join(run.stderr.split()))
        self.assertEqual(read_json(self.out / "nothing.json")["status"], "failed")


# Prefix folders whose paths the shell would take apart or run, were they pasted into a command:
# (library name, folder below the test's prefixes folder; {root} is the build root).
AWKWARD_PREFIXES = [
    ("p-space", "with space"),
    ("p-quote", "single'quote"),
    ("p-double-quote", 'double"quote'),
    ("p-semicolon", "semi;colon"),
    ("p-dollar", "dollar$(touch INJECTED-dollar)$HOME"),
    ("p-backquote", "back`touch INJECTED-backquote`quote"),
    ("p-backslash", "back\\slash"),
    ("p-trailing-blank", "trailing blank "),
    ("p-absolute", "abs $(touch {root}/INJECTED-absolute)"),
    ("p-all", "all ' \" ; $(touch INJECTED-all) `touch INJECTED-all-too` & | < > * ? # ~ !"),
]


class AwkwardPrefixPaths(FreshRoot):
    """A prefix folder may have any path CMake can carry; the shell that runs the compiler never sees it."""

    WARM = True

    def make_musl_prefix(self, folder):
        shutil.copytree(MUSL_HEADERS, folder / "include")
        (folder / "lib").mkdir()
        for name in ("libc.so", "crt1.o", "Scrt1.o", "crti.o", "crtn.o"):
            shutil.copy2(MUSL_LIBRARIES / name, folder / "lib" / name)

    def setUp(self):
        super().setUp()
        self.earlier_injected = self.injected_files()

    def injected_files(self):
        """Files a command in a prefix's path would have made (a folder of the path may be named so)."""
        places = {self.root, SOURCE_TREE, Path.cwd()}
        return {str(Path(top, name)) for place in places for top, _, files in os.walk(place)
                for name in files if name.startswith("INJECTED")}

    def assert_nothing_injected(self):
        self.assertEqual(sorted(self.injected_files() - self.earlier_injected), [])

    def test_musl_under_awkward_paths_writes_musl_s_transcript_and_runs_nothing(self):
        folders = {name: self.root / "prefixes" / path.format(root=self.root) for name, path in AWKWARD_PREFIXES}
        for folder in folders.values():
            self.make_musl_prefix(folder)
        prefix_arguments = [f"--prefix={name}={folder}" for name, folder in folders.items()]
        run = run_matrix(self.root, self.out, "--only", "musl-x86_64", *prefix_arguments)
        self.assert_nothing_injected()
        self.assertEqual(run.returncode, 0, shown(run))
        musl = (self.out / "musl-x86_64.txt").read_bytes()
        for name, folder in folders.items():
            with self.subTest(name=name, folder=str(folder)):
                record = self.assert_fresh_pair(name)
                self.assertEqual((self.out / f"{name}.txt").read_bytes(), musl)
                self.assertEqual(record["prefix"], str(folder))
                self.assertEqual(Path(record["interpreter"]).resolve(), folder / "lib" / "libc.so")
                self.assertNotEqual(record["version"], "unknown")

    def test_a_line_break_in_the_path_is_refused_with_status_2(self):
        folder = self.root / "line\nbreak"
        folder.mkdir()
        run = run_matrix(self.root, self.out, "--prefix", f"p-line-break={folder}")
        self.assertEqual(run.returncode, 2, shown(run))
        self.assertNotIn("Traceback", run.stderr)
        self.assertIn("holds a line break, which CMake's cache cannot carry", run.stderr)
        self.assertFalse((self.root / "p-line-break").exists())

    def test_a_build_root_the_flags_cannot_carry_fails_naming_it(self):
        folder = self.root / "my-musl"
        self.make_musl_prefix(folder)
        spaced = self.root / "spaced root"
        run = run_matrix(spaced, self.out, "--only", "p-musl", "--prefix", f"p-musl={folder}")
        self.assert_nothing_injected()
        self.assert_failed_record(run, "p-musl", "configure", "")
        self.assertIn(f"the build tree {spaced / 'p-musl'} cannot hold the link", " ".join(run.stderr.split()))

    def test_a_tree_configured_for_one_folder_refuses_another(self):
        first, second = self.root / "first musl", self.root / "second musl"
        self.make_musl_prefix(first)
        self.make_musl_prefix(second)
        tree = self.root / "tree"
        configures = [subprocess.run(["cmake", "--preset", "prefix", "-B", tree, f"-DLIBC_PROBE_PREFIX='{folder}'"],
                                     cwd=SOURCE_TREE, capture_output=True, text=True, timeout=RUN_TIMEOUT)
                      for folder in (first, first, second)]
        self.assertEqual([c.returncode for c in configures[:2]], [0, 0], configures[1].stderr)
        self.assertNotEqual(configures[2].returncode, 0)
        self.assertIn(f"was configured for {first}, not {second}", " ".join(configures[2].stderr.split()))
        self.assertEqual((tree / PREFIX_LINK).resolve(), first)


if __name__ == "__main__":
    scratch = None
    if ARGS.build_root:
        BUILD_ROOT = Path(ARGS.build_root).resolve()
    else:
        scratch = tempfile.TemporaryDirectory(prefix="matrix-test-root-")
        BUILD_ROOT = Path(scratch.name)
    SOURCE_TREE = Path(ARGS.matrix).resolve().parent.parent
    HOST_BUILD = Path(ARGS.host_build or SOURCE_TREE / "build" / "default")
    try:
        unittest.main()
    finally:
        if scratch:
            scratch.cleanup()

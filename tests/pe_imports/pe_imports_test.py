#!/usr/bin/env python3
"""The PE import map: cmake/check-pe-imports against a fake objdump's table, and libc_probe_pe_imports.

Usage: pe_imports_test.py SOURCE-DIR [unittest arguments]"""

import json
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SOURCE = Path(sys.argv.pop(1)).resolve()
CHECK = SOURCE / "cmake" / "check-pe-imports"
CMAKE = shutil.which("cmake")

# The import table as x86_64-w64-mingw32-objdump -p prints it, cut to three DLLs.
TABLE = """
The Import Tables (interpreted .idata section contents)
 vma:            Hint    Time      Forward  DLL       First
                 Table   Stamp     Chain    Name      Thunk

\tDLL Name: KERNEL32.dll
\tvma:  Hint/Ord Member-Name Bound-To
\t8500\t  283  DeleteCriticalSection
\t8530\t  630  GetLastError

\tDLL Name: api-ms-win-crt-stdio-l1-1-0.dll
\tvma:  Hint/Ord Member-Name Bound-To
\t87c8\t    4  __stdio_common_vfprintf
\t8818\t   17  __stdio_common_vsscanf

\tDLL Name: msvcrt.dll
\tvma:  Hint/Ord Member-Name Bound-To
\t9000\t   90  isdigit

"""


# The symbol table as objdump -t prints it: a defined symbol names its section, an undefined one 0.
SYMBOLS = """
SYMBOL TABLE:
[844](sec  1)(fl 0x00)(ty   20)(scl   2) (nx 1) 0x0000000000002770 __mingw_vfprintf
AUX tagndx 0 ttlsiz 0x0 lnnos 0 next 0
[900](sec  0)(fl 0x00)(ty    0)(scl   2) (nx 0) 0x0000000000000000 __mingw_vsscanf
[916](sec  1)(fl 0x00)(ty   20)(scl   2) (nx 1) 0x00000000000020f0 sscanf
"""


def fake_objdump(folder, table, status=0, symbols=SYMBOLS):
    """An objdump that prints <table> for -p and <symbols> for -t, and exits with <status>."""
    (folder / "table.txt").write_text(table)
    (folder / "symbols.txt").write_text(symbols)
    script = folder / "objdump"
    script.write_text(f'#!/bin/sh\ncase "$1" in -p) cat "{folder}/table.txt" ;; -t) cat "{folder}/symbols.txt" ;;'
                      f' *) exit 9 ;; esac\nexit {status}\n')
    script.chmod(0o755)
    return script


def check(objdump, *mapping):
    return subprocess.run([CHECK, objdump, *mapping, "probe.exe"], capture_output=True, text=True, timeout=60)


class CheckPeImportsTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.folder = Path(self.scratch.name)
        self.objdump = fake_objdump(self.folder, TABLE)
        self.failing = self.folder / "failing"
        self.failing.mkdir()
        self.stripped = self.folder / "stripped"
        self.stripped.mkdir()

    def tearDown(self):
        self.scratch.cleanup()

    def test_a_map_the_table_holds_passes(self):
        cases = [
            ["printf=api-ms-win-crt-stdio-l1-1-0.dll:__stdio_common_vfprintf",
             "sscanf=api-ms-win-crt-stdio-l1-1-0.dll:__stdio_common_vsscanf", "isdigit=msvcrt.dll:isdigit"],
            # Windows matches DLL names whatever their case.
            ["isdigit=MSVCRT.DLL:isdigit", "printf=API-MS-WIN-CRT-STDIO-L1-1-0.dll:__stdio_common_vfprintf"],
            # Named, but not defined in the program (an undefined symbol is no implementation).
            ["sscanf=!__mingw_vsscanf", "sscanf=!__isoc99_sscanf"],
        ]
        for mapping in cases:
            with self.subTest(mapping=mapping):
                checked = check(self.objdump, *mapping)
                self.assertEqual(checked.returncode, 0, checked.stderr)
                self.assertEqual(checked.stderr, "")

    def test_an_entry_missing_or_from_another_dll_fails_naming_each(self):
        cases = [
            # Imported, but from another DLL than the map says: the message says where from.
            (["isdigit=api-ms-win-crt-string-l1-1-0.dll:isdigit"],
             ["does not import isdigit from api-ms-win-crt-string-l1-1-0.dll, where isdigit must come from "
              "(it imports it from msvcrt.dll)"]),
            # The routine's own name is not the entry: msvcrt's printf is no UCRT import.
            (["printf=api-ms-win-crt-stdio-l1-1-0.dll:printf"],
             ["does not import printf from api-ms-win-crt-stdio-l1-1-0.dll, where printf must come from"]),
            # An entry of one DLL is not found under the DLL listed after it, nor in kernel32's list.
            (["atoi=kernel32.dll:__stdio_common_vsscanf", "isdigit=msvcrt.dll:isdigit",
              "strcpy=msvcrt.dll:strcpy"],
             ["does not import __stdio_common_vsscanf from kernel32.dll, where atoi must come from (it imports it "
              "from api-ms-win-crt-stdio-l1-1-0.dll)", "does not import strcpy from msvcrt.dll"]),
            # The entry is imported (the start-up code's fprintf needs it), but the program has its own printf.
            (["printf=api-ms-win-crt-stdio-l1-1-0.dll:__stdio_common_vfprintf", "printf=!__mingw_vfprintf"],
             ["defines __mingw_vfprintf, its own code for printf, which must come from its DLL"]),
        ]
        for mapping, messages in cases:
            with self.subTest(mapping=mapping):
                checked = check(self.objdump, *mapping)
                self.assertEqual(checked.returncode, 1, checked.stderr)
                for message in messages:
                    self.assertIn(message, checked.stderr)
                self.assertEqual(len(checked.stderr.splitlines()), len(messages), checked.stderr)

    def test_bad_arguments_and_an_unreadable_table_exit_2(self):
        cases = [
            ([self.objdump, "msvcrt.dll", "printf", "probe.exe"], "'msvcrt.dll' is neither ROUTINE=DLL:ENTRY"),
            ([self.objdump, "printf=msvcrt.dll", "probe.exe"], "'printf=msvcrt.dll' is neither ROUTINE=DLL:ENTRY"),
            # No symbol table: that the program defines none of the names cannot be shown.
            ([fake_objdump(self.stripped, TABLE, symbols="SYMBOL TABLE:\n"), "printf=!__mingw_vfprintf", "probe.exe"],
             "has no symbol table (stripped?) to show it defines none of: printf=!__mingw_vfprintf"),
            ([self.objdump, "probe.exe"], "usage: check-pe-imports"),
            ([fake_objdump(self.failing, TABLE, status=1), "isdigit=msvcrt.dll:isdigit", "probe.exe"],
             "cannot read the import table of 'probe.exe'"),
        ]
        for argv, message in cases:
            with self.subTest(argv=argv[1:]):
                checked = subprocess.run([CHECK, *argv], capture_output=True, text=True, timeout=60)
                self.assertEqual(checked.returncode, 2, checked.stderr)
                self.assertIn(message, checked.stderr)


# A Windows library stated in one toolchain file; %s is its libc_probe_pe_imports call.
TOOLCHAIN = """# Toolchain for a Windows library that exists only in this test.
set(LIBC_PROBE_DISPLAY_NAME "throwaway Windows build")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)
libc_probe_properties(LINKAGE dynamic INTERPOSABLE OFF BECAUSE "it exists only in a test")
set(LIBC_PROBE_OBJDUMP no-such-objdump)
libc_probe_pe_imports(%s)
"""
FULL_MAP = ("printf api-ms-win-crt-stdio-l1-1-0.dll __stdio_common_vfprintf "
            "sscanf api-ms-win-crt-stdio-l1-1-0.dll __stdio_common_vsscanf atoi a.dll atoi strcpy a.dll strcpy "
            "isdigit b.dll isdigit iscntrl b.dll iscntrl isprint b.dll isprint")


class MapTest(unittest.TestCase):
    def listed(self, call):
        """The registry entry of a toolchain file whose map is <call>'s arguments, and the cmake run."""
        with tempfile.TemporaryDirectory() as scratch:
            tree = Path(scratch)
            shutil.copytree(SOURCE / "cmake", tree / "cmake")
            toolchain = tree / "cmake" / "toolchain-throwaway-win.cmake"
            toolchain.write_text(TOOLCHAIN % call)
            out = tree / "entry.json"
            listed = subprocess.run([CMAKE, f"-DLIBC_PROBE_TOOLCHAIN={toolchain}", f"-DOUT={out}", "-P",
                                     tree / "cmake" / "list-libraries.cmake"], capture_output=True, text=True,
                                    timeout=120)
            entry = json.loads("{" + out.read_text().strip()[1:-1] + "}") if listed.returncode == 0 else None
            return entry, " ".join(listed.stderr.split())

    def test_the_map_is_recorded_and_the_check_holds_the_build_to_it(self):
        entry, said = self.listed(FULL_MAP)
        self.assertIsNotNone(entry, said)
        self.assertEqual(entry["pe_imports"]["printf"],
                         {"dll": "api-ms-win-crt-stdio-l1-1-0.dll", "entry": "__stdio_common_vfprintf"})
        self.assertEqual(sorted(entry["pe_imports"]), sorted(entry["routines"]))

    def test_the_matrix_s_toolchain_check_reads_a_map(self):
        # scripts/matrix runs the toolchain file through cmake/detect-toolchain.cmake, a script
        # that sets no policies: the map must read there as in the list.
        with tempfile.TemporaryDirectory() as scratch:
            tree = Path(scratch)
            shutil.copytree(SOURCE / "cmake", tree / "cmake")
            toolchain = tree / "cmake" / "toolchain-throwaway-win.cmake"
            toolchain.write_text(TOOLCHAIN % FULL_MAP)
            detected = subprocess.run([CMAKE, f"-DLIBC_PROBE_TOOLCHAIN={toolchain}", f"-DLIBC_PROBE_DETECT_DIR={tree}",
                                       "-P", tree / "cmake" / "detect-toolchain.cmake"], capture_output=True, text=True,
                                      timeout=120)
            self.assertEqual(detected.returncode, 0, detected.stderr)
            self.assertTrue((tree / "found.json").exists())
            self.assertNotIn("CMP0057", detected.stderr)

    def test_the_check_excludes_every_other_name_a_call_may_bear(self):
        # The toolchain file read as a build reads it, printing the check it sets up.
        with tempfile.TemporaryDirectory() as scratch:
            tree = Path(scratch)
            shutil.copytree(SOURCE / "cmake", tree / "cmake")
            toolchain = tree / "cmake" / "toolchain-throwaway-win.cmake"
            toolchain.write_text(TOOLCHAIN % FULL_MAP)
            script = tree / "print-check.cmake"
            script.write_text(f'include("{toolchain}")\nmessage(NOTICE "${{LIBC_PROBE_POST_LINK_CHECK}}")\n')
            printed = subprocess.run([CMAKE, "-DLIBC_PROBE_LIST_ONLY=ON", "-P", script], capture_output=True,
                                     text=True, timeout=120)
            self.assertEqual(printed.returncode, 0, printed.stderr)
        words = printed.stderr.strip().split(";")
        self.assertEqual(words[:2], [str(tree / "cmake" / "check-pe-imports"), "no-such-objdump"])
        self.assertIn("printf=api-ms-win-crt-stdio-l1-1-0.dll:__stdio_common_vfprintf", words)
        self.assertEqual(sorted(w for w in words if "=!" in w),
                         ["printf=!__mingw_vfprintf", "sscanf=!__isoc23_sscanf", "sscanf=!__isoc99_sscanf",
                          "sscanf=!__mingw_vsscanf"])

    def test_a_map_that_misses_repeats_or_invents_a_routine_is_refused(self):
        cases = [
            (FULL_MAP.replace("isprint b.dll isprint", ""), "isprint is not mapped; every probed routine is"),
            (FULL_MAP + " atoi a.dll atoi", "atoi is mapped twice"),
            (FULL_MAP + " puts a.dll puts", "puts is no probed routine"),
            (FULL_MAP + " puts a.dll", "expected <routine> <dll> <entry> triples"),
            (FULL_MAP.replace("a.dll atoi", "a.dll:x atoi"), "'a.dll:x' is no DLL name"),
        ]
        for call, message in cases:
            with self.subTest(message=message):
                entry, said = self.listed(call)
                self.assertIsNone(entry)
                self.assertIn(message, said)


if __name__ == "__main__":
    unittest.main()

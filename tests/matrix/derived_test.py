#!/usr/bin/env python3
"""What the matrix keeps beside a build's files (scripts/matrixlib/derived.py): a tool's report on a probe
and a linker map's parsed results, read afresh whenever the file changed, even with its size and
modification time kept, or when what else the answer depends on changed.

Usage: derived_test.py [unittest arguments]"""

import os
import shutil
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent.parent / "scripts"))
from matrixlib import derived  # noqa: E402
from matrixlib.describe import readelf, routine_origins  # noqa: E402
from matrixlib.sizes import map_costs  # noqa: E402

# readelf's stand-in on PATH: counts its runs beside itself and reports the program's first line.
FAKE_READELF = '#!/bin/sh\necho run >>"$0.runs"\nfor last; do :; done\necho "report of $(head -n 1 "$last")"\n'
# A GNU ld map of a probe whose printf comes from {member} of a libc.a in {lib}, {size} bytes of text.
MAP = """Archive member included to satisfy reference by file (symbol)

Linker script and memory map

.text           0x0000000000401000     0x2000
 .text          0x0000000000401000      0x100 libc-probe.dir/probe.c.o
 .text          0x0000000000401100      {size} {lib}/libc.a({member})

Cross Reference Table

Symbol                                            File
printf                                            {lib}/libc.a({member})
                                                  libc-probe.dir/probe.c.o
"""


class KeptBesideTheFile(unittest.TestCase):
    def setUp(self):
        self.folder = Path(tempfile.mkdtemp(prefix="matrix-derived-"))
        tools = self.folder / "tools"
        tools.mkdir()
        self.fake_readelf = tools / "readelf"
        self.fake_readelf.write_text(FAKE_READELF)
        self.fake_readelf.chmod(0o755)
        self.path = os.environ["PATH"]
        os.environ["PATH"] = f"{tools}{os.pathsep}{self.path}"
        derived.tool_identity.cache_clear()

    def tearDown(self):
        os.environ["PATH"] = self.path
        derived.tool_identity.cache_clear()
        shutil.rmtree(self.folder)

    def rewrite(self, path, text):
        """<path> replaced by <text> of the same length, its modification time kept: only the file's
        identity tells."""
        kept, mode = path.stat().st_mtime_ns, path.stat().st_mode
        self.assertEqual(len(text), path.stat().st_size)
        temporary = path.with_name(path.name + ".new")
        temporary.write_text(text)
        temporary.chmod(mode)
        os.replace(temporary, path)
        os.utime(path, ns=(kept, kept))

    def runs(self):
        try:
            return len(Path(f"{self.fake_readelf}.runs").read_text().splitlines())
        except FileNotFoundError:
            return 0

    def test_a_report_is_asked_again_exactly_when_the_program_or_the_tool_changed(self):
        program = self.folder / "probe"
        program.write_text("probe 1\n")
        self.assertEqual(readelf(program, 10), "report of probe 1\n")
        self.assertEqual(readelf(program, 10), "report of probe 1\n")
        self.assertEqual(self.runs(), 1, "an unchanged program is read once")
        cases = [("the program replaced, size and time kept", lambda: self.rewrite(program, "probe 2\n"),
                  "report of probe 2\n"),
                 ("the program touched", lambda: os.utime(program), "report of probe 2\n"),
                 ("the program written in place", lambda: program.write_text("probe 3\n"), "report of probe 3\n"),
                 ("readelf replaced", lambda: (self.rewrite(self.fake_readelf, FAKE_READELF.replace("echo run", "echo new")),
                                               derived.tool_identity.cache_clear()), "report of probe 3\n")]
        for what, change, answer in cases:
            with self.subTest(what):
                before = self.runs()
                change()
                self.assertEqual(readelf(program, 10), answer)
                self.assertEqual(readelf(program, 10), answer)
                self.assertEqual(self.runs(), before + 1)

    def test_a_map_s_origins_and_costs_are_read_again_when_the_map_changed(self):
        lib = self.folder / "lib"
        map_file = self.folder / "probe.map"
        map_file.write_text(MAP.format(lib=lib, member="printf.o", size="0x200"))
        sections = {".text": ("text", 0x2000)}

        def read():
            origins = routine_origins(map_file, {"printf": ["printf"]}, {}, {})
            return origins["printf"]["member"], map_costs(map_file, sections, origins)

        self.assertEqual(read(), ("printf.o", {"c_library_text": 0x200, "routines": {"printf": 0x200}}))
        self.assertTrue(derived.store(map_file, "origins").is_file())
        self.assertTrue(derived.store(map_file, "costs").is_file())
        self.assertEqual(read(), ("printf.o", {"c_library_text": 0x200, "routines": {"printf": 0x200}}))
        self.rewrite(map_file, MAP.format(lib=lib, member="vprntf.o", size="0x300"))
        self.assertEqual(read(), ("vprntf.o", {"c_library_text": 0x300, "routines": {"printf": 0x300}}))
        # The same map asked of other inputs: the C library's folder is elsewhere, so none of its text.
        origins = routine_origins(map_file, {"printf": ["printf"]}, {}, {})
        origins["printf"]["defined_in"] = "/elsewhere/libc.a"
        self.assertEqual(map_costs(map_file, sections, origins), {"c_library_text": 0, "routines": {"printf": 0}})

    def test_an_unreadable_or_foreign_store_is_read_afresh(self):
        program = self.folder / "probe"
        program.write_text("probe 1\n")
        readelf(program, 10)
        store = derived.store(program, "readelf")
        for what, text in [("not JSON", "{not json"), ("another layout", '["key", "value"]'),
                           ("another parser", store.read_text().replace(derived.parser_version(), "0" * 64))]:
            with self.subTest(what):
                before = self.runs()
                store.write_text(text)
                self.assertEqual(readelf(program, 10), "report of probe 1\n")
                self.assertEqual(self.runs(), before + 1)


if __name__ == "__main__":
    unittest.main()

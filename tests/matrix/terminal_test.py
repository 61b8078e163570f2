#!/usr/bin/env python3
"""scripts/matrix hands the comparison it prints its own terminal's colour and width: its output is
captured, so libc-compare cannot see the terminal itself. Runs the matrix's compare step against a
stand-in libc-compare that records its arguments, with standard output a pseudo-terminal or a pipe."""

import fcntl
import json
import os
import pty
import struct
import subprocess
import sys
import tempfile
import termios
from pathlib import Path

MATRIX = Path(sys.argv[1]).resolve()

# The child: loads scripts/matrix as a module and runs its compare step over two transcripts.
CHILD = r"""
import importlib.machinery, importlib.util, sys
from pathlib import Path
loader = importlib.machinery.SourceFileLoader("matrix", sys.argv[1])
spec = importlib.util.spec_from_loader("matrix", loader)
matrix = importlib.util.module_from_spec(spec)
loader.exec_module(matrix)
out = Path(sys.argv[3])
ok = matrix.compare(Path(sys.argv[2]), ["a", "b"], out)
sys.exit(0 if ok else 3)
"""

FAKE = """#!/bin/sh
# Records each run's arguments, one JSON list a line.
python3 -c 'import json, sys; print(json.dumps(sys.argv[1:]))' "$@" >> "$RECORD"
echo compared
"""

# (name, standard output a terminal?, environment changes, the options the text comparison gets)
CASES = [
    ("terminal", True, {}, ["--color", "always", "--width", "97"]),
    ("terminal_no_color", True, {"NO_COLOR": "1"}, ["--width", "97"]),
    ("terminal_empty_no_color", True, {"NO_COLOR": ""}, ["--color", "always", "--width", "97"]),
    ("dumb_terminal", True, {"TERM": "dumb"}, ["--width", "97"]),
    ("terminal_columns_set", True, {"COLUMNS": "70"}, ["--color", "always", "--width", "70"]),
    ("pipe", False, {}, []),
    ("pipe_columns_set", False, {"COLUMNS": "60"}, ["--width", "60"]),
]


def run(on_terminal, changes, folder):
    record = folder / "record.jsonl"
    record.unlink(missing_ok=True)
    env = {k: v for k, v in os.environ.items() if k not in ("NO_COLOR", "COLUMNS", "TERM")}
    env.update({"RECORD": str(record), "TERM": "xterm"})
    env.update(changes)
    argv = [sys.executable, "-c", CHILD, str(MATRIX), str(folder / "libc-compare"), str(folder)]
    if on_terminal:
        controller, terminal = pty.openpty()
        fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 97, 0, 0))
        child = subprocess.Popen(argv, env=env, stdout=terminal, stderr=subprocess.PIPE)
        os.close(terminal)
        printed = b""
        while True:
            try:
                chunk = os.read(controller, 4096)
            except OSError:  # the terminal's other side closed
                break
            if not chunk:
                break
            printed += chunk
        os.close(controller)
        err = child.communicate()[1]
    else:
        child = subprocess.run(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        printed, err = child.stdout, child.stderr
    assert child.returncode == 0, (child.returncode, printed, err)
    runs = [json.loads(line) for line in record.read_text().splitlines()]
    return runs, printed


def main():
    failures = []
    with tempfile.TemporaryDirectory() as name:
        folder = Path(name)
        fake = folder / "libc-compare"
        fake.write_text(FAKE)
        fake.chmod(0o755)
        for transcript in ("a.txt", "b.txt"):
            (folder / transcript).write_text("atoi=0\n")
        for case, on_terminal, changes, expected in CASES:
            runs, printed = run(on_terminal, changes, folder)
            html = [argv for argv in runs if "html" in argv]
            text = [argv for argv in runs if "text" in argv]
            pairs = [f"a={folder / 'a.txt'}", f"b={folder / 'b.txt'}"]
            if text != [["--format", "text"] + expected + pairs]:
                failures.append(f"{case}: the text comparison ran as {text}, not with {expected}")
            if len(html) != 1 or "--color" in html[0] or "--width" in html[0]:
                failures.append(f"{case}: the report was made as {html}: a page takes no terminal's options")
            if b"compared" not in printed:
                failures.append(f"{case}: the comparison's output was not printed: {printed!r}")
    for failure in failures:
        print("FAIL:", failure)
    print(f"{len(CASES)} cases, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

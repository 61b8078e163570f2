"""What the checks over the source tree share: the files of a checkout, and a planted checkout for their tests."""

import subprocess
import sys
from pathlib import Path


def tracked_files(source, program):
    """Every file git knows of or would add (tracked, or new and not ignored); exits 2, naming `program`,
    when `source` is no git checkout."""
    listed = subprocess.run(["git", "-C", str(source), "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                            capture_output=True, text=True)
    if listed.returncode != 0:
        print(f"{program}: {source} is not a git checkout: {listed.stderr.strip()}", file=sys.stderr)
        sys.exit(2)
    return sorted({name for name in listed.stdout.split("\0") if name and (Path(source) / name).is_file()})


def plant(tree, files):
    """Writes `files` (path -> text) under `tree` and makes it a git checkout, as a check's test input."""
    for path, text in files.items():
        (tree / path).parent.mkdir(parents=True, exist_ok=True)
        (tree / path).write_text(text)
    subprocess.run(["git", "init", "-q", str(tree)], check=True)

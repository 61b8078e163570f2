"""The registered libraries' toolchain checks' answers, kept between runs under everything each check
looked at, so that a warm run starts no cmake process to check a toolchain nothing changed under."""

import hashlib
import json
import os
import shutil
import threading
from pathlib import Path

from .compiler_versions import file_identity
from .results import keep_quietly

# Kept in the build root, which the run holds locked.
CACHE_FILE = "libc-probe-toolchain-checks.json"
# The layout of the file; another one is checked afresh.
VERSION = 1
# Written by a check beside its found.json: what it looked at, one tab-separated line each
# (libc_probe_detect_note in cmake/toolchain-common.cmake).
NOTES = "notes"
# A release root is complete with its mark and its env program (cmake/release-root/enter's is_complete);
# a root made again is renamed into place whole, so its mark is a new file.
ROOT_MARK = ".libc-probe-complete"
ROOT_ENV = "usr/bin/env"
# The shell's own bookkeeping, which no check reads (CMake and the compilers take the folder from the
# system, and a note's path is absolute): left out of the key, so that a run from another folder or
# shell still finds its answers.
SHELL_BOOKKEEPING = ("PWD", "OLDPWD", "SHLVL", "_")


def source_digest(source):
    """A digest of every file under cmake/ (the toolchain files, what they include, the release roots'
    wrappers and enter, the check's script), of the cmake program's file and of the environment (PATH,
    which programs are found on, and whatever else a toolchain file or a compiler it runs reads, but
    the shell's bookkeeping)."""
    digest = hashlib.sha256(f"{VERSION}\n".encode())
    folder = Path(source) / "cmake"
    for path in sorted(folder.rglob("*")):
        if path.is_file():
            digest.update(f"{path.relative_to(folder)}\0".encode())
            digest.update(hashlib.sha256(path.read_bytes()).digest())
    cmake = shutil.which("cmake")
    environment = sorted(item for item in os.environ.items() if item[0] not in SHELL_BOOKKEEPING)
    digest.update(json.dumps([file_identity(cmake) if cmake else None, environment]).encode())
    return digest.hexdigest()


def seen(note, which=shutil.which):
    """What the thing a note names is like now, as JSON data; None for a note this cannot tell (then
    the answer is not kept). <which> finds a program on PATH."""
    kind, *words = note
    if not words or not all(word.startswith("/") for word in words[-1:]):
        return None
    if kind == "program" and len(words) == 2:
        # Looked up again as CMake's find_program looks (PATH), then the file it leads to.
        found = which(words[0])
        return [os.path.realpath(found) if found else None, file_identity(words[1])]
    if kind in ("present", "absent") and len(words) == 1:
        return os.path.exists(words[0])
    if kind == "file" and len(words) == 1:
        return file_identity(words[0])
    if kind == "root" and len(words) == 1:
        return [file_identity(os.path.join(words[0], ROOT_MARK)),
                os.access(os.path.join(words[0], ROOT_ENV), os.X_OK)]
    return None


def agrees(note, now):
    """Whether what a note says the check found is what is there now (a program found where CMake found
    it, a file present or absent as it was)."""
    kind = note[0]
    if kind == "program":
        return now[0] == note[2] and now[1] is not None
    if kind in ("present", "absent"):
        return now is (kind == "present")
    if kind == "file":
        return now is not None
    return now[0] is not None and now[1]


def observed(notes, found, which=shutil.which):
    """What everything the notes and the compilers found name is like now; None when any of it cannot be
    told or disagrees with what the check found."""
    states = []
    for note in notes:
        now = seen(note, which)
        if now is None or not agrees(note, now):
            return None
        states.append(now)
    compilers = [file_identity(found[language]) for language in ("c", "cxx") if found.get(language)]
    if None in compilers:
        return None
    return [states, compilers]


class ToolchainChecks:
    """The kept answers of one build root; shared by the run's threads."""

    def __init__(self, build_root, source):
        self.path = Path(build_root) / CACHE_FILE
        self.source = source
        self.lock = threading.Lock()
        self.digest = None
        self.changed = False
        # Where each program name leads on PATH, looked up once a run: the libraries' checks name the
        # same programs (the emulators, the release roots' helpers) again and again.
        self.on_path = {}
        try:
            kept = json.loads(self.path.read_text())
            self.entries = kept["checks"] if kept.get("version") == VERSION and isinstance(kept["checks"], dict) else {}
        except (OSError, ValueError, KeyError, TypeError, AttributeError):
            self.entries = {}

    def current_digest(self):
        with self.lock:
            if self.digest is None:
                self.digest = source_digest(self.source)
            return self.digest

    def which(self, program):
        """shutil.which(<program>), as first looked up by this run."""
        with self.lock:
            if program not in self.on_path:
                self.on_path[program] = shutil.which(program)
            return self.on_path[program]

    def answer(self, name):
        """The compilers <name>'s check found, kept from an earlier run, where nothing it looked at
        changed since; else None (check it)."""
        entry = self.entries.get(name)
        try:
            if not entry or entry["digest"] != self.current_digest():
                return None
            notes, found = [list(note) for note in entry["notes"]], dict(entry["found"])
            return found if observed(notes, found, self.which) == entry["seen"] else None
        except (KeyError, TypeError, ValueError, AttributeError, IndexError):
            return None

    def keep(self, name, folder, found, digest):
        """Keeps the answer of a check that found every piece present (<folder> holds its notes),
        under <digest> (taken before it ran, so that a change while it ran is seen next time)."""
        try:
            lines = (Path(folder) / NOTES).read_text().split("\n")
        except OSError:
            return
        notes = [line.split("\t") for line in lines if line]
        state = observed(notes, found)
        if state is None:
            return
        with self.lock:
            self.entries[name] = {"digest": digest, "notes": notes, "found": found, "seen": state}
            self.changed = True

    def save(self):
        """Keeps the answers for the next run; a file that cannot be written only costs the next run
        its checks."""
        with self.lock:
            if not self.changed:
                return
            text = json.dumps({"version": VERSION, "checks": self.entries})
        keep_quietly(self.path, text)

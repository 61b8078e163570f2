"""What a build's compilers answer to --version, and its emulator to its version command, asked once a run
for each file and kept between runs for one that is a program of its own, under the identity of its file."""

import functools
import json
import os
import threading
from pathlib import Path

from .failure_steps import COMPILER
from .results import keep_quietly
from .steps import Failure, Step

# Kept in the build root, which the run holds locked.
CACHE_FILE = "libc-probe-compiler-versions.json"
# The layout of the file; another one is asked afresh (2: emulators' answers too).
VERSION = 2
# A compiler asked for its version answers at once; one that takes longer is as good as broken.
COMPILER_TIMEOUT = 60
ELF_MAGIC = b"\x7fELF"


def file_identity(path):
    """(resolved path, device, inode, size, modification and change times, whether it is an ELF
    program) of the file <path> leads to; the change time moves with every write, rename or touch,
    and cannot be set back. None when it cannot be read."""
    try:
        resolved = os.path.realpath(path)
        with open(resolved, "rb") as program:
            stat = os.fstat(program.fileno())
            magic = program.read(len(ELF_MAGIC))
    except OSError:
        return None
    return [resolved, stat.st_dev, stat.st_ino, stat.st_size, stat.st_mtime_ns, stat.st_ctime_ns,
            magic == ELF_MAGIC]


@functools.lru_cache(maxsize=None)
def release_root(enter, release):
    """The folder of a release's root, as cmake/release-root/enter names it (None when it cannot)."""
    said = Step(COMPILER, [enter, "--root-of", release], timeout=COMPILER_TIMEOUT, binary_stdout=True)
    root = said.stdout.decode(errors="replace").strip()
    return root if said.ok() and root else None


def in_root(root, path):
    """<path> of a root, its links followed as the root sees them (an absolute target is inside it);
    None when a folder on the way is a link or the links do not end."""
    for _ in range(40):
        folder = os.path.dirname(path)
        if os.path.realpath(root + folder) != os.path.realpath(root) + folder:
            return None
        try:
            target = os.readlink(root + path)
        except OSError:
            return root + path
        path = target if target.startswith("/") else os.path.normpath(os.path.join(folder, target))
    return None


def release_wrapper(path, resolved):
    """For a release root's wrapper (cmake/release-root/RELEASE/TOOL, a link to enter, which runs the
    root's /usr/bin/TOOL in the root, or a program with run-program), <resolved> being where <path>
    leads: the folder of its root (None when enter names none); else None."""
    wrapper = Path(path)
    if (os.path.basename(resolved) != "enter" or Path(resolved).parent.name != "release-root"
            or os.path.realpath(wrapper.parent.parent) != os.path.dirname(resolved)):
        return None
    return release_root(resolved, wrapper.parent.name)


def resolved_in_root(root, path):
    """The file outside the root that <path> of the root names, every link on the way followed as the
    root sees it (an absolute target is inside it); None when the links do not end."""
    parts, done, links = [part for part in path.split("/") if part], "", 0
    while parts:
        part = parts.pop(0)
        if part == "..":
            done = os.path.dirname(done)
            continue
        if part == ".":
            continue
        candidate = f"{done}/{part}"
        try:
            target = os.readlink(root + candidate)
        except OSError:
            done = candidate
            continue
        links += 1
        if links > 40:
            return None
        parts = [p for p in target.split("/") if p] + parts
        if target.startswith("/"):
            done = ""
    return root + done


def root_program(path, resolved):
    """For a release root's wrapper (release_wrapper): the root's program's file outside the root,
    and the root's mark of completeness (a root made again is renamed into place whole); else None."""
    wrapper = Path(path)
    root = release_wrapper(path, resolved)
    program = in_root(root, f"/usr/bin/{wrapper.name}") if root else None
    return (program, os.path.join(root, ".libc-probe-complete")) if program else None


def identity(path):
    """What tells that the compiler a path names changed, as a tuple whose last item says whether
    its answer may be kept between runs: the path itself (a compiler says the name it was started
    by, and a release root's wrappers are links to one script that runs the program its name names)
    and its file's identity; for a release root's wrapper, also the root's program's and the root's
    mark's. Kept: an ELF compiler's answer, and a wrapper's whose root program is one: what a compiler
    driver says of its version is built into its own program. None when the file cannot be read."""
    own = file_identity(path)
    if own is None:
        return None
    in_release = root_program(path, own[0])
    if in_release is None:
        return (str(path), *own, own[-1])
    program, mark = (file_identity(file) for file in in_release)
    if program is None or mark is None:
        return (str(path), *own, False)
    return (str(path), *own, *program, *mark, program[-1])


class CompilerVersions:
    """The first line of each compiler's --version, shared by the run's workers.

    Within a run each compiler is asked once. Between runs only the answers identity() says may be
    kept are: a script other than a release root's wrapper (one that starts another compiler, say)
    says what other files say, so it is asked every run."""

    def __init__(self, build_root):
        self.path = build_root / CACHE_FILE
        self.lock = threading.Lock()
        # Held while an emulator is asked, so that workers that share it wait for its answer.
        self.emulator_lock = threading.Lock()
        # This run's answers, kept or not, by command.
        self.asked_emulators = {}
        self.answers = {}
        try:
            kept = json.loads(self.path.read_text())
            if kept.get("version") == VERSION:
                self.answers = {tuple(entry["identity"]): entry["line"] for entry in kept["answers"]
                                if entry["identity"][-1] is True}
        except (OSError, ValueError, KeyError, TypeError, AttributeError, IndexError):
            self.answers = {}
        self.changed = False
        # The answers this run used: the ones kept for the next.
        self.used = set()

    def first_line(self, path, language, steps):
        """The first line of <path> --version, stripped; Failure when the compiler no longer runs."""
        key = identity(path)
        with self.lock:
            if key is not None and key in self.answers:
                self.used.add(key)
                return self.answers[key]
        step = Step(COMPILER, [path, "--version"], timeout=COMPILER_TIMEOUT)
        steps.append(step)
        if not step.ok():
            raise Failure(step, f"the {language} compiler {path} no longer runs ({step.problem})")
        line = step.output().split("\n", 1)[0].strip()
        # Asked again when the file changed while it ran.
        if key is not None and identity(path) == key:
            with self.lock:
                self.answers[key] = line
                self.used.add(key)
                self.changed = True
        return line

    def emulator_line(self, command, timeout):
        """The first line an emulator's version command prints, stripped; None when it fails. Asked once
        a run for each command (many builds share qemu-arm-static's), and kept between runs as a
        compiler's answer is, by the identity of the program the command starts, where the command is
        that program's --version: another (dpkg-query -W simavr) says what other files say."""
        own = identity(command[0]) if len(command) == 2 and command[1] == "--version" else None
        key = None if own is None else ("emulator", *map(str, command), *own[1:])
        with self.emulator_lock:
            with self.lock:
                if key is not None and key in self.answers:
                    self.used.add(key)
                    return self.answers[key]
                if tuple(command) in self.asked_emulators:
                    return self.asked_emulators[tuple(command)]
            step = Step("emulator", command, timeout=timeout)
            line = step.output().strip().split("\n", 1)[0] if step.ok() else None
            with self.lock:
                self.asked_emulators[tuple(command)] = line
                if line is not None and key is not None and identity(command[0]) == own:
                    self.answers[key] = line
                    self.used.add(key)
                    self.changed = True
        return line

    def configured(self, compilers):
        """Keeps the answers configure just recorded in a facts file (its "compilers"), for the files
        it recorded, so that the next run need not ask either."""
        for compiler in compilers.values():
            key = identity(compiler["path"])
            if key is None or not key[-1] or (key[4], key[5] // 1_000_000_000) != (compiler["size"], compiler["mtime"]):
                continue
            with self.lock:
                self.answers[key] = compiler["version_line"]
                self.used.add(key)
                self.changed = True

    def save(self):
        """Keeps the ELF compilers' answers for the next run; a file that cannot be written only costs
        the next run the questions."""
        with self.lock:
            if not self.changed:
                return
            kept = [{"identity": list(key), "line": self.answers[key]} for key in self.used if key[-1]]
        keep_quietly(self.path, json.dumps({"version": VERSION, "answers": kept}))

"""The loader's bindings of a probe kept beside it, so that a run whose program and loader are unchanged
does not run the program once more to ask for them."""

import hashlib
import json
import os
from pathlib import Path

from .compiler_versions import release_wrapper, resolved_in_root
from .results import keep_quietly

# Beside the program: <program>.bindings.json.
SUFFIX = ".bindings.json"
# The environment that reaches the loader and can change what it binds.
LOADER_ENVIRONMENT = ("LD_LIBRARY_PATH", "LD_PRELOAD", "QEMU_LD_PREFIX", "QEMU_SET_ENV")
# Where the loader looks a needed object up first.
LOADER_CACHE = "/etc/ld.so.cache"
# The layout of the file; another one is run afresh.
VERSION = 1
# A release root's runner (cmake/release-root/RELEASE/run-program) and the root's mark of completeness.
RELEASE_RUNNER = "run-program"
ROOT_MARK = "/.libc-probe-complete"


def loader_roots(emulator):
    """Where the loader's files are found for this emulator: the host's own folders for a native run
    ("" first), a qemu user emulator's -L folder before them; for a release root's runner
    (cmake/release-root/RELEASE/run-program) the root, as a one-item tuple: its loader sees the
    root's files alone, its links resolved inside it. None for any other emulator (one that runs the
    program in a root of its own, whose files are not seen from here): never kept."""
    if not emulator:
        return [""]
    words = [str(word) for word in emulator]
    if os.path.basename(words[0]).startswith("qemu-") and "-L" in words[:-1]:
        return [words[words.index("-L") + 1], ""]
    if len(words) == 1 and os.path.basename(words[0]) == RELEASE_RUNNER:
        root = release_wrapper(words[0], os.path.realpath(words[0]))
        if root:
            return (root,)
    return None


def file_identity(path):
    """A file's size, modification time and inode, or None when it is not there."""
    try:
        stat = os.stat(path)
    except OSError:
        return [path, None]
    return [path, stat.st_size, stat.st_mtime_ns, stat.st_ino]


def identity(path, roots):
    """What tells a loader's file changed: each place it may be found, with its size and change time;
    in a release root, the file the root's links lead to, and the root's mark of completeness (a
    root made again is renamed into place whole)."""
    if isinstance(roots, tuple):
        root = roots[0]
        inside = resolved_in_root(root, path)
        return [path, file_identity(inside) if inside else None, file_identity(root + ROOT_MARK)]
    return [file_identity(root + path) for root in roots]


def key(program, interpreter, emulator, arguments, objects, roots):
    """The digest of everything the bindings depend on: the program's bytes, the command and the
    loader's environment, the runner's own file (a release root's enter, which sets up what the
    program sees), and the loader, its cache and every object it bound to, as files."""
    digest = hashlib.sha256()
    digest.update(Path(program).read_bytes())
    parts = [VERSION, [str(word) for word in emulator], [str(word) for word in arguments], interpreter,
             {name: os.environ.get(name) for name in LOADER_ENVIRONMENT},
             [identity(path, roots) for path in sorted({interpreter, LOADER_CACHE, *objects})]]
    if isinstance(roots, tuple):
        parts.append(file_identity(os.path.realpath(str(emulator[0]))))
    digest.update(json.dumps(parts).encode())
    return digest.hexdigest()


def cache_path(program):
    return Path(str(program) + SUFFIX)


def read(program, interpreter, emulator, arguments):
    """The bindings kept for this program, when nothing they depend on changed; else None."""
    roots = loader_roots(emulator)
    if roots is None:
        return None
    try:
        kept = json.loads(cache_path(program).read_text())
        if kept["key"] == key(program, interpreter, emulator, arguments, kept["bindings"].values(), roots):
            return dict(kept["bindings"])
    except (OSError, ValueError, KeyError, TypeError, AttributeError):
        pass
    return None


def write(program, interpreter, emulator, arguments, bindings):
    """Keeps <bindings> beside the program; a file that cannot be written only costs the next run a run."""
    roots = loader_roots(emulator)
    if roots is None:
        return
    keep_quietly(cache_path(program), json.dumps({"key": key(program, interpreter, emulator, arguments,
                                                             bindings.values(), roots), "bindings": bindings}))

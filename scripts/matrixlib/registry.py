"""The libraries the toolchain files register, as cmake/list-libraries.cmake lists them."""

import functools
import hashlib
import json
import os
import shutil
import subprocess
import tempfile
from pathlib import Path

from .results import Trouble, keep_quietly

# cmake/list-libraries.cmake's list_version: the layout this reader knows.
LIST_VERSION = 1


@functools.lru_cache(maxsize=None)
def libraries(source):
    """Every library's registry entry, the reference first; Trouble when the list cannot be made.

    The list is made by a cmake process per toolchain file, so it is kept in the user's cache under
    a digest of everything it is made from (every file in cmake/, the cmake that reads them, and the
    folder and environment the toolchain files' list-only mode reads), and made again on any change."""
    cached = cache_file(source)
    if cached:
        try:
            return tuple(checked(json.loads(cached.read_text()))["libraries"])
        except (OSError, ValueError, KeyError, Trouble):
            pass
    registry = listed(source)
    if cached:
        try:
            cached.parent.mkdir(parents=True, exist_ok=True)
        except OSError:
            pass  # no cache: the next run lists them again
        keep_quietly(cached, json.dumps(registry))
    return tuple(registry["libraries"])


def cache_file(source):
    """Where the list made from this source tree's toolchain files is kept; None without a cache folder."""
    folder = os.environ.get("XDG_CACHE_HOME", "")
    if not os.path.isabs(folder):
        home = os.environ.get("HOME", "")
        if not os.path.isabs(home):
            return None
        folder = os.path.join(home, ".cache")
    digest = hashlib.sha256()
    cmake = shutil.which("cmake")
    if cmake is None:
        return None
    stat = os.stat(cmake)
    for part in (os.path.realpath(cmake), stat.st_size, stat.st_mtime_ns, os.getcwd(),
                 os.environ.get("HOME", ""), os.environ.get("XDG_CACHE_HOME", ""), LIST_VERSION):
        digest.update(f"{part}\0".encode())
    try:
        for path in sorted(Path(source, "cmake").iterdir()):
            if path.is_file():
                digest.update(path.name.encode() + b"\0" + path.read_bytes() + b"\0")
    except OSError:
        return None
    return Path(folder, "libc-probe", "registry", digest.hexdigest() + ".json")


def checked(registry):
    if registry.get("list_version") != LIST_VERSION:
        raise Trouble(f"cmake/list-libraries.cmake wrote list_version {registry.get('list_version')}, "
                      f"not {LIST_VERSION}")
    return registry


def listed(source):
    """The registry as cmake/list-libraries.cmake writes it."""
    with tempfile.TemporaryDirectory(prefix="libc-probe-list-") as scratch:
        out = Path(scratch) / "libraries.json"
        try:
            listed = subprocess.run(["cmake", f"-DOUT={out}", "-P", Path(source) / "cmake" / "list-libraries.cmake"],
                                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        except OSError as error:
            raise Trouble(f"cannot run cmake to list the libraries ({error}); run scripts/install-libraries")
        if listed.returncode != 0:
            raise Trouble("cmake/list-libraries.cmake failed:\n" + listed.stdout.decode(errors="replace"))
        return checked(json.loads(out.read_text()))


def library_names(source):
    """The libraries' names, the reference first."""
    return [entry["name"] for entry in libraries(source)]


def entry(source, name):
    """One library's registry entry; {} for a name the registry does not hold (a --prefix library)."""
    return next((each for each in libraries(source) if each["name"] == name), {})

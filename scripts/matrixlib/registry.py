"""The libraries the toolchain files register, as cmake/list-libraries.cmake lists them."""

import functools
import json
import subprocess
import tempfile
from pathlib import Path

from .results import Trouble

# cmake/list-libraries.cmake's list_version: the layout this reader knows.
LIST_VERSION = 1


@functools.lru_cache(maxsize=None)
def libraries(source):
    """Every library's registry entry, the reference first; Trouble when the list cannot be made."""
    with tempfile.TemporaryDirectory(prefix="libc-probe-list-") as scratch:
        out = Path(scratch) / "libraries.json"
        try:
            listed = subprocess.run(["cmake", f"-DOUT={out}", "-P", Path(source) / "cmake" / "list-libraries.cmake"],
                                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        except OSError as error:
            raise Trouble(f"cannot run cmake to list the libraries ({error}); run scripts/install-libraries")
        if listed.returncode != 0:
            raise Trouble("cmake/list-libraries.cmake failed:\n" + listed.stdout.decode(errors="replace"))
        registry = json.loads(out.read_text())
    if registry.get("list_version") != LIST_VERSION:
        raise Trouble(f"cmake/list-libraries.cmake wrote list_version {registry.get('list_version')}, "
                      f"not {LIST_VERSION}")
    return tuple(registry["libraries"])


def library_names(source):
    """The libraries' names, the reference first."""
    return [entry["name"] for entry in libraries(source)]


def entry(source, name):
    """One library's registry entry; {} for a name the registry does not hold (a --prefix library)."""
    return next((each for each in libraries(source) if each["name"] == name), {})

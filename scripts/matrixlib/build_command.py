"""The command that builds targets of a library's build tree."""

import os
from pathlib import Path


def build_argv(build_dir, targets, jobs=None):
    """The command that brings <targets> of a build tree up to date: the tree's own ninja run on it
    directly where CMake generated it for Ninja (what `cmake --build` runs there, less a cmake
    start-up of its own: most of a warm run's no-op build), else `cmake --build`. The build.ninja
    that CMake writes runs CMake again by itself when one of its inputs changed."""
    generator, ninja = None, None
    try:
        with open(Path(build_dir) / "CMakeCache.txt", errors="replace") as cache:
            for line in cache:
                if line.startswith("CMAKE_GENERATOR:"):
                    generator = line.split("=", 1)[1].strip()
                elif line.startswith("CMAKE_MAKE_PROGRAM:"):
                    ninja = line.split("=", 1)[1].strip()
    except OSError:
        pass
    if generator == "Ninja" and ninja and os.access(ninja, os.X_OK):
        return [ninja, "-C", build_dir, *targets] + (["-j", str(jobs)] if jobs else [])
    return ["cmake", "--build", build_dir, "--target", *targets] + (["--parallel", str(jobs)] if jobs else [])

"""The command that builds targets of a library's build tree, or of the host build."""

import os


def build_argv(build_dir, targets, jobs=None, facts=None):
    """The command that brings <targets> of a build tree up to date: where the tree's facts file says
    CMake generated it for Ninja, that ninja run on it directly (what `cmake --build` runs there, less
    a cmake start-up of its own: most of a warm run's no-op build), else `cmake --build`. The
    build.ninja that CMake writes runs CMake again by itself when one of its inputs changed."""
    tool = (facts or {}).get("build_tool") or {}
    ninja = tool.get("program")
    if tool.get("generator") == "Ninja" and ninja and os.access(ninja, os.X_OK):
        return [ninja, "-C", str(build_dir), *targets] + (["-j", str(jobs)] if jobs else [])
    return ["cmake", "--build", str(build_dir), "--target", *targets] + (["--parallel", str(jobs)] if jobs else [])


def cached_build_tool(build_dir):
    """For a tree without a facts file (the host build): its generator and build program as its
    CMakeCache.txt holds them, in a facts file's layout ({"build_tool": ...}); {} when it has none."""
    tool = {}
    try:
        with open(os.path.join(build_dir, "CMakeCache.txt"), encoding="utf-8", errors="replace") as cache:
            for line in cache:
                for entry, key in (("CMAKE_GENERATOR:INTERNAL=", "generator"),
                                   ("CMAKE_MAKE_PROGRAM:FILEPATH=", "program")):
                    if line.startswith(entry):
                        tool[key] = line[len(entry):].rstrip("\n")
    except OSError:
        return {}
    return {"build_tool": tool}

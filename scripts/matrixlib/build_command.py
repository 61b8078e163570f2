"""The command that builds targets of a library's build tree."""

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

"""The command that builds targets of a library's build tree, or of the host build."""

import json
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


# What the host build's configure writes of its build tool (cmake/host-build-facts.cmake).
HOST_FACTS_FILE = "libc-probe-host-facts.json"


def host_build_tool(build_dir):
    """For the host build, which has no library's facts file: its generator and build program as its
    configure wrote them, in a facts file's layout ({"build_tool": ...}); {} when it has none (a tree
    configured before the file existed, or none at all: then cmake --build runs, as before)."""
    try:
        with open(os.path.join(build_dir, HOST_FACTS_FILE), encoding="utf-8") as facts:
            tool = json.load(facts).get("build_tool")
    except (OSError, ValueError, AttributeError):
        return {}
    return {"build_tool": tool} if isinstance(tool, dict) else {}

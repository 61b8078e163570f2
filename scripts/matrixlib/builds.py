"""Finding, configuring and building one library's probe; a build is known only by its facts file."""

import json
import os
from pathlib import Path

from . import extended
from .build_command import build_argv, host_build_tool
from .failure_steps import BUILD, CONFIGURE, DETECT
from .steps import Failure, Step

# What configure writes in each library's build tree (cmake/library-facts.cmake): the one file of a
# build the matrix reads.
FACTS_FILE = "libc-probe-facts.json"
# cmake/library-facts.cmake's facts_version: the layout this reader knows.
FACTS_VERSION = 4


def detect(source, name, scratch, kind=None, defines=()):
    """Runs the toolchain file's own checks (cmake/detect-toolchain.cmake): toolchain-<kind> (the
    library's own name by default) with the given -D settings.

    Returns (None, the compilers it picks) when the library is present, else (the line that says
    what is missing, None). A missing piece is told by the file the toolchain's checks write; any
    other failure of the toolchain file is a failure of that library."""
    folder = scratch / name
    folder.mkdir()
    toolchain = source / "cmake" / f"toolchain-{kind or name}.cmake"
    step = Step(DETECT, ["cmake", f"-DLIBC_PROBE_TOOLCHAIN={toolchain}", *defines,
                           f"-DLIBC_PROBE_DETECT_DIR={folder}", "-P", source / "cmake" / "detect-toolchain.cmake"])
    if step.ok():
        return checked(folder, step)
    if (folder / "missing").is_file():
        return (folder / "missing").read_text(errors="replace").strip(), None
    raise Failure(step, "its toolchain file failed for a reason other than a missing piece")


def checked(folder, step):
    """(None, the compilers) from a check's found.json; Failure when it wrote none that can be read."""
    try:
        return None, json.loads((folder / "found.json").read_text())
    except (OSError, ValueError) as error:
        raise Failure(step, f"the toolchain check wrote no list of compilers ({error})")



def detect_all(source, names, scratch, kept=None):
    """detect() for each registered library of <names>, the checks run one after another in one
    cmake process (its start-up is most of a check). A check that ends it (a missing piece, a
    failure) is told by the files it left as detect() tells it; a failure is run again alone, so
    that it is reported as detect() reports it; the rest go on in a process of their own. With
    <kept> (toolchain_checks.ToolchainChecks), a library whose answer it holds is not checked, and a
    check that finds everything present is kept there.

    Returns {name: (missing, found) or the Failure}."""
    results, left = {}, list(names)
    if kept is not None:
        for name in names:
            found = kept.answer(name)
            if found is not None:
                results[name] = (None, found)
                left.remove(name)
        digest = kept.current_digest() if left else None
    while left:
        batch = scratch / f"batch-{left[0]}"
        batch.mkdir()
        toolchains = ";".join(str(source / "cmake" / f"toolchain-{name}.cmake") for name in left)
        step = Step(DETECT, ["cmake", f"-DLIBC_PROBE_TOOLCHAINS={toolchains}", f"-DLIBC_PROBE_DETECT_DIR={batch}",
                             "-P", source / "cmake" / "detect-toolchain.cmake"])
        # The checks the process reached, in order: where it ended early, at the last one.
        failed, reached = None, [name for name in left if (batch / name).is_dir()]
        for name in reached:
            folder = batch / name
            if (folder / "missing").is_file():
                results[name] = ((folder / "missing").read_text(errors="replace").strip(), None)
            else:
                try:
                    results[name] = checked(folder, step)
                except Failure:
                    failed = name
                    break
                if kept is not None:
                    kept.keep(name, folder, results[name][1], digest)
            left.remove(name)
        if not reached:
            # The process checked nothing (it could not start, say).
            failed = left[0]
        if failed is not None:
            # Run again alone, so that it is reported as detect() reports it.
            try:
                results[failed] = detect(source, failed, scratch)
            except Failure as failure:
                results[failed] = failure
            left.remove(failed)
    return results


def read_facts(build_dir):
    """The facts file configure wrote in a library's build tree; None when there is none, or when it
    is unreadable or of another layout (configure writes it again)."""
    try:
        facts = json.loads((build_dir / FACTS_FILE).read_text())
    except (OSError, ValueError):
        return None
    return facts if isinstance(facts, dict) and facts.get("facts_version") == FACTS_VERSION else None


def configure(source, preset, build_dir, steps, fresh=False, defines=()):
    # A configure that fails leaves no facts file, so the next run configures again.
    (build_dir / FACTS_FILE).unlink(missing_ok=True)
    step = Step(CONFIGURE, ["cmake", "--preset", preset, "-B", build_dir, *defines]
                + (["--fresh"] if fresh else []), cwd=source)
    steps.append(step)
    if not step.ok():
        raise Failure(step)


def build_host(source, build_dir, target):
    """Builds <target> in the host build tree, configuring it first when the build cannot start."""
    steps = []
    step = Step(BUILD, build_argv(build_dir, [target], facts=host_build_tool(build_dir)), cwd=source)
    if not step.ok():
        configure(source, "default", build_dir, steps)
        step = Step(BUILD, build_argv(build_dir, [target], facts=host_build_tool(build_dir)), cwd=source)
    steps.append(step)
    if not step.ok():
        raise Failure(step)
    return steps


def compiler_change(facts, found, versions, steps):
    """Why the build's compilers are no longer the ones configure recorded (None when they are): the
    toolchain now picks another, or the file changed (size, modification time, what --version says,
    as <versions> has it).

    A compiler that does not run any more fails the library here, whatever its file looks like."""
    for language, compiler in facts["compilers"].items():
        path = compiler["path"]
        if found.get(language) and found[language] != path:
            return f"the toolchain now picks {found[language]} as its {language} compiler, not {path}"
        said = versions.first_line(path, language, steps)
        try:
            stat = os.stat(path)
        except OSError as error:
            return f"{path}: {error.strerror}"
        if (stat.st_size, int(stat.st_mtime), said) != (compiler["size"], compiler["mtime"],
                                                          compiler["version_line"]):
            return f"the {language} compiler {path} changed since configure"
    return None


def build_library(source, name, build_dir, found, versions, jobs=None, preset=None, defines=()):
    """Builds one library's probe (with at most <jobs> compilers at once); configures first when the
    tree has no facts file, and from scratch when a compiler changed since. Returns the steps that
    ran, the facts, why it reconfigured and whether its extended probe was built too. <versions>
    answers for the compilers (compiler_versions.CompilerVersions); <preset> (the library's name by
    default) and <defines> configure the tree."""
    steps = []
    facts = read_facts(build_dir)
    reconfigured = None
    if facts is None:
        configure(source, preset or name, build_dir, steps, defines=defines)
    else:
        reconfigured = compiler_change(facts, found, versions, steps)
        if reconfigured:
            configure(source, preset or name, build_dir, steps, fresh=True, defines=defines)
    # The extended probe is built by the same command where the tree has one: one check that both
    # are up to date instead of two. When that build fails, the first probe is built alone, and the
    # extended probe's own build step (extended.probe_extended) says why it failed.
    facts = read_facts(build_dir)
    with_extended = bool(facts and facts.get("extended") and not facts.get("extended_does_not_fit"))
    targets = ["libc-probe"] + [extended.TARGET] * with_extended
    step = Step(BUILD, build_argv(build_dir, targets, jobs, facts), cwd=source)
    if not step.ok() and with_extended:
        with_extended = False
        step = Step(BUILD, build_argv(build_dir, ["libc-probe"], jobs, facts), cwd=source)
    steps.append(step)
    if not step.ok():
        raise Failure(step)
    # A build configures again by itself when a CMake input changed, so the facts are read after it.
    facts = read_facts(build_dir)
    if facts is None:
        raise Failure.plain(BUILD, f"{Path(build_dir) / FACTS_FILE} is missing after a successful build")
    if any(step.name == CONFIGURE for step in steps):
        versions.configured(facts["compilers"])
    return steps, facts, reconfigured, with_extended

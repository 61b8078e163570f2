"""The extended probe in the matrix: building it, running it through cmake/run-extended, and its record's block."""

import json
import re
from pathlib import Path

from .build_command import build_argv
from .describe import elf_target, linked_facts, routine_origins, runtime_bindings
from .failure_steps import BUILD_EXTENDED, DESCRIBE, DESCRIBE_EXTENDED, RUN_EXTENDED
from .results import FAILURE_OUTPUT_CHARS, sha256
from .sizes import probe_size
from .steps import Failure, Step
from . import unstable

TARGET = "libc-probe-extended"
# A transcript's lines for a call that ended its run, and for one the library lacks (cmake/run-extended,
# probes/extended/writer.cpp).
CRASHED_LINE = re.compile(r"^(.*) => crashed (.*)$")
ABSENT_LINE = re.compile(r"^(.*) => absent (\S+)$")
REST_LOST_LINE = re.compile(r"^rest-lost => (.*)$")
# The first call number the probe never reaches: a run that makes no call, for the loader's bindings.
NO_CALL = "100000000"
# The most runs one library's transcript may take at the per-run limit, so the whole step is bounded too.
MOST_HUNG_RUNS = 20


def transcript_name(name):
    return f"{name}.extended.txt"


def routine_sources(routines):
    """Each file the probe's routines came from (the DLL, the object the loader bound, else the archive
    or object the link took it from), with the routines it supplied: a build that takes some routines
    from another library shows it here."""
    sources = {}
    for routine, origin in sorted(routines.items()):
        if origin.get("absent"):
            continue
        where = (origin.get("imported_from_dll") or origin.get("bound_at_run_time_to") or origin.get("defined_in")
                 or "not linked")
        sources.setdefault(Path(where).name, []).append(routine)
    return sources


def failed(step_name, why, command=(), text="", relative=None):
    text = relative.text(text) if relative else text
    return {"status": "failed",
            "failure": {"step": step_name, "problem": relative.text(why) if relative else why,
                        "command": [relative.path(str(w)) if relative else str(w) for w in command],
                        "output": text[-FAILURE_OUTPUT_CHARS:], "output_truncated": len(text) > FAILURE_OUTPUT_CHARS}}


def read_transcript(data):
    """The crashed calls, the absent routines' lines and a lost rest, read from the transcript."""
    crashed, absent, rest_lost = [], {}, None
    for line in data.decode(errors="replace").splitlines():
        line = line.rstrip("\r")
        if found := CRASHED_LINE.match(line):
            crashed.append({"call": found.group(1), "how": found.group(2)})
        elif found := ABSENT_LINE.match(line):
            absent[found.group(2)] = absent.get(found.group(2), 0) + 1
        elif found := REST_LOST_LINE.match(line):
            rest_lost = found.group(1)
    return crashed, absent, rest_lost


def origins(facts, extended, program, ctx):
    """Where each of the extended probe's routines came from, found as for the first probe, and the
    program's size."""
    target = elf_target(program)
    target_facts = linked_facts(program, target, ctx.timeout, facts["objdump"])
    imports = target_facts.pop("imports")
    dll_imports = target_facts.pop("dll_imports", None)
    bindings = runtime_bindings(program, target_facts["interpreter"], ctx.timeout, facts["emulator"], [NO_CALL])
    found = routine_origins(Path(extended["link_map"]), extended["routines"], imports, bindings,
                            facts["link_flags"], dll_imports, probe_folder=f"{TARGET}.dir")
    for routine in extended["absent"]:
        if routine in found:
            found[routine]["absent"] = True
    size = probe_size(program, target, extended["link_map"], found, ctx.timeout, facts["objdump"])
    for origin in found.values():
        for key in ("defined_in", "bound_at_run_time_to"):
            if key in origin:
                origin[key] = ctx.relative.path(origin[key])
    return found, size


def probe_extended(source, name, build_dir, facts, ctx, jobs=None, built=False):
    """Builds (unless <built>: the first probe's build step built it) and runs the extended probe of
    one library build. Returns (its block of <name>.json, its transcript or None, the steps that ran).
    A failure of its own is recorded in the block and costs nothing else; RunStopped and WriteError
    go to the caller."""
    steps = []
    extended = facts.get("extended")
    if not extended:
        return {"status": "absent", "why": "this build's facts name no extended probe"}, None, steps
    # A target the toolchain file says the extended probe does not fit (its memory) is not a failure.
    if facts.get("extended_does_not_fit"):
        return {"status": "absent", "why": f"it does not fit this target: {facts['extended_does_not_fit']}"}, None, steps
    if not built:
        build = Step(BUILD_EXTENDED, build_argv(build_dir, [TARGET], jobs, facts), cwd=source)
        steps.append(build)
        if not build.ok():
            return failed(BUILD_EXTENDED, build.problem, build.argv, build.output(), ctx.relative), None, steps
    program = Path(extended["probe"])
    runs_file = build_dir / "libc-probe-extended.runs.json"
    runs_file.unlink(missing_ok=True)
    runner = [source / "cmake" / "run-extended", "--time-limit", f"{ctx.timeout:g}"]
    command = ["--", *facts["emulator"], program]
    run = Step(RUN_EXTENDED, runner + ["--runs", runs_file] + command,
               cwd=build_dir, timeout=ctx.timeout * MOST_HUNG_RUNS, binary_stdout=True)
    steps.append(run)
    # 1: the transcript does not reach `end` (a runner that passed no argument lost the rest); it is kept.
    if not transcript_written(run):
        return failed(RUN_EXTENDED, run.problem or "no transcript", run.argv, run.output(), ctx.relative), None, steps
    # Run again, as the first probe is: the lines that differ are recorded; the transcript is the first run's.
    again = Step(RUN_EXTENDED, runner + command, cwd=build_dir, timeout=ctx.timeout * MOST_HUNG_RUNS,
                 binary_stdout=True)
    steps.append(again)
    if not transcript_written(again):
        return failed(RUN_EXTENDED, unstable.second_run_failed(again) if again.problem else
                      "the second run: no transcript; the first run of the same build wrote one",
                      again.argv, again.output(), ctx.relative), None, steps
    try:
        runs = json.loads(runs_file.read_text())
        for each in runs:
            if "trailing_output" in each:
                each["trailing_output"] = ctx.relative.text(each["trailing_output"])
        routines, size = origins(facts, extended, program, ctx)
        probe_sha256 = sha256(program.read_bytes())
    except Failure as failure:
        # The first probe's describing code, raising at its own step, is describing this probe here.
        step_name = DESCRIBE_EXTENDED if failure.step_name == DESCRIBE else failure.step_name
        return failed(step_name, failure.why, failure.argv, failure.text, ctx.relative), None, steps
    except (OSError, ValueError, KeyError, TypeError) as error:
        return failed(DESCRIBE_EXTENDED, f"{type(error).__name__}: {error}", relative=ctx.relative), None, steps
    crashed, absent_lines, rest_lost = read_transcript(run.stdout)
    return {
        "status": "ok",
        "probe": {"file": ctx.relative.path(str(program)), "sha256": probe_sha256},
        "complete": run.status == 0,
        "rest_lost": rest_lost,
        "runs": runs,
        "transcript": {"file": transcript_name(name), "sha256": sha256(run.stdout),
                       "lines": run.stdout.count(b"\n"), "bytes": len(run.stdout)},
        "unstable": unstable.differing_lines(run.stdout, again.stdout),
        "crashed": crashed,
        "absent": list(extended["absent"]),
        "absent_lines": absent_lines,
        "routines": routines,
        "routine_sources": routine_sources(routines),
        "size": size,
    }, run.stdout, steps


def transcript_written(run):
    """Whether cmake/run-extended wrote a transcript: 0 when it reaches `end`, 1 when it does not."""
    return run.status in (0, 1) and bool(run.stdout)


def summary(block):
    """The extended probe's part of a library's line in the run's output (an ok block's)."""
    transcript = block["transcript"]
    crashed = block["crashed"]
    return (f"extended: {transcript['lines']} lines, {len(crashed)} crashed"
            + (f" ({', '.join(c['call'] for c in crashed)})" if crashed else "")
            + (f", absent: {', '.join(block['absent'])}" if block["absent"] else "")
            + ("" if block["complete"] else f", incomplete: {block['rest_lost']}")
            + sources_text(block["routine_sources"]))


def sources_text(sources):
    """Where the routines came from; with more than one file, which routines each gave."""
    if len(sources) <= 1:
        return f", routines from {', '.join(sources)}" if sources else ""
    return ", routines from " + "; ".join(f"{where} ({', '.join(routines)})" for where, routines in sources.items())


def earlier_intact(out, name, record):
    """Whether an earlier run's <name>.extended.txt is the one its record names."""
    block = record.get("extended") if isinstance(record, dict) else None
    if not isinstance(block, dict) or block.get("status") != "ok":
        return False
    try:
        data = (out / transcript_name(name)).read_bytes()
    except OSError:
        return False
    return sha256(data) == block.get("transcript", {}).get("sha256")

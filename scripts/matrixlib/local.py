"""The local kind: a registered library, built here from its toolchain file and preset and run natively
or on its emulator; and the prefix kind, the same for a glibc or musl installed under a folder."""

import shutil
from pathlib import Path

from . import extended, registry, sizes, unstable
from .builds import build_library, detect, detect_all
from .describe import (compile_flags, elf_target, emulator_version, foreign_package_versions, linked_facts,
                       routine_origins, runtime_bindings)
from .failure_steps import DESCRIBE, RUN
from .record import ok_record
from .results import sha256
from .steps import Failure, Step

# Beside a --prefix library's build tree: the folder it was configured for.
PREFIX_MARK = "libc-probe-prefix-folder"


class Built:
    """A build tree ready to run: its facts file's contents and why it was configured afresh."""

    def __init__(self, build_dir, facts, reconfigured, extended_built=False):
        self.build_dir, self.facts, self.reconfigured = build_dir, facts, reconfigured
        # Whether the build step built the extended probe too (then it needs no build of its own).
        self.extended_built = extended_built
        self.program = Path(facts["probe"])


class Runs:
    """A probe's transcript from each of its runs (second None where it runs once) and its exit status."""

    def __init__(self, first, second, exit_status):
        self.first, self.second, self.exit_status = first, second, exit_status


class LocalKind:
    # A facts file, map or compile database not as configure writes it: a failure of the library.
    FACT_ERRORS = (OSError, KeyError, TypeError, ValueError)

    def __init__(self, ctx):
        self.ctx = ctx

    def detect(self, name, scratch):
        """(None, the compilers it picks) when the toolchain is present, else (what is missing, None)."""
        return detect(self.ctx.source, name, scratch)

    def detect_all(self, names, scratch):
        """detect() for each of <names>, in one process while each is present: {name: (missing,
        found) or the Failure}; an answer kept from an earlier run stands where nothing the check
        looked at changed."""
        return detect_all(self.ctx.source, names, scratch, self.ctx.toolchain_checks)

    def build(self, name, found, steps):
        build_dir = self.ctx.build_root / name
        built_steps, facts, reconfigured, extended_built = build_library(
            self.ctx.source, name, build_dir, found, self.ctx.compiler_versions, self.ctx.jobs_per_build)
        steps += built_steps
        return Built(build_dir, facts, reconfigured, extended_built)

    def run(self, name, built, steps):
        """The probe's two runs (Runs); a second run that fails fails the library."""
        self.ctx.wine.keep(built.facts["emulator"])
        run = Step(RUN, built.facts["emulator"] + [built.program], cwd=built.build_dir, timeout=self.ctx.timeout,
                   binary_stdout=True)
        steps.append(run)
        if not run.ok():
            raise Failure(run)
        if run.stderr:
            raise Failure(run, "the probe wrote to stderr, which it never does")
        # The same build run again: a line that differs is a finding (the transcript is the first run's).
        again = Step(RUN, run.argv, cwd=built.build_dir, timeout=self.ctx.timeout, binary_stdout=True)
        steps.append(again)
        if not again.ok() or again.stderr:
            raise Failure(again, unstable.second_run_failed(again))
        return Runs(run.stdout, again.stdout, run.status)

    def describe(self, name, built, runs):
        """The library's <name>.json record from its facts file, its program and its two runs."""
        ctx, facts, program = self.ctx, built.facts, built.program
        rel = ctx.relative
        target = elf_target(program)
        linked = linked_facts(program, target, ctx.timeout, facts["objdump"])
        imports = linked.pop("imports")
        dll_imports = linked.pop("dll_imports", None)
        if target["word_size"] is not None and linked["linkage"] != facts["linkage"]:
            raise Failure.plain(DESCRIBE, f"cmake/toolchain-{name}.cmake states LINKAGE {facts['linkage']}, "
                                f"but the probe is linked {linked['linkage']}ally")
        bindings = runtime_bindings(program, linked["interpreter"], ctx.timeout, facts["emulator"])
        routines = routine_origins(Path(facts["link_map"]), facts["routines"], imports, bindings,
                                   facts["link_flags"], dll_imports)
        size = sizes.probe_size(program, target, facts["link_map"], routines, ctx.timeout, facts["objdump"])
        for origin in routines.values():
            for key in ("defined_in", "bound_at_run_time_to"):
                if key in origin:
                    origin[key] = rel.path(origin[key])
        emulator = facts["emulator"]
        system = facts["cmake_system"]
        return ok_record(name, ctx, runs.first, {
            "version": facts["library_version"],
            "debian_packages": ctx.packages.of(facts["debian_packages"])
            | foreign_package_versions(registry.entry(ctx.source, name).get("foreign_packages", [])),
            "target": target | {"cmake_system": f"{system['name']} {system['processor']}"},
            **linked,
            "interposable": facts["interposable"],
            "not_interposable_because": facts["not_interposable_because"] or None,
            "posix_lines": facts["posix_lines"],
            "annex_f": facts["annex_f"],
            "int_bits": facts["int_bits"],
            "options": facts["options"],
            "configuration": facts["configuration"],
            "compiler": {language: {"path": rel.path(c["path"]), "id": c["id"], "version": c["version"],
                                    "version_line": c["version_line"]}
                         for language, c in facts["compilers"].items()} | {"build_type": facts["build_type"]},
            "flags": {"compile": rel.text(compile_flags(facts)), "link": rel.text(facts["link_flags"]),
                      "link_libraries": rel.text(facts["link_libraries"])},
            "emulator": {"command": [rel.path(word) for word in emulator],
                         "version": emulator_version(facts["emulator_version_command"], ctx.timeout,
                                                     ctx.compiler_versions),
                         "machine": facts["machine"] or None} if emulator else None,
            "probe": {"file": rel.path(str(program))},
            "exit_status": runs.exit_status,
            "unstable": unstable.differing_lines(runs.first, runs.second),
            "unstable_stated": unstable.stated(registry.entry(ctx.source, name)),
            "routines": routines,
            "routine_sources": extended.routine_sources(routines),
            "size": size,
        }, sha256(program.read_bytes()), self.additions(name))

    def extended(self, name, built, steps):
        """The extended probe's block and transcript (None when it has none); its own failure is in the
        block and costs the first probe nothing."""
        block, transcript, extended_steps = extended.probe_extended(
            self.ctx.source, name, built.build_dir, built.facts, self.ctx, self.ctx.jobs_per_build,
            built.extended_built)
        steps += extended_steps
        return block, transcript

    def additions(self, name):
        """What this kind adds to an ok record."""
        return {}

    def failure_additions(self, name):
        """What this kind adds to a failed record."""
        return {}


class PrefixKind(LocalKind):
    """A --prefix library: the prefix toolchain file, configured for its folder."""

    def detect(self, name, scratch):
        return detect(self.ctx.source, name, scratch, "prefix", prefix_defines(self.ctx.prefixes[name]))

    def build(self, name, found, steps):
        build_dir = self.ctx.build_root / name
        forget_other_prefix(build_dir, self.ctx.prefixes[name])
        built_steps, facts, reconfigured, extended_built = build_library(
            self.ctx.source, name, build_dir, found, self.ctx.compiler_versions, self.ctx.jobs_per_build,
            preset="prefix", defines=prefix_defines(self.ctx.prefixes[name]))
        steps += built_steps
        return Built(build_dir, facts, reconfigured, extended_built)

    def additions(self, name):
        return {"prefix": str(self.ctx.prefixes[name])}


def prefix_defines(folder):
    # cmake drops blanks at the end of a -D value unless it is enclosed in single quotes, which it
    # removes; the folder's path starts with '/', so its own quotes are kept.
    return [f"-DLIBC_PROBE_PREFIX='{folder}'"]


def forget_other_prefix(build_dir, folder):
    """A --prefix library's tree configured for another folder is removed, so it is configured anew."""
    mark = build_dir / PREFIX_MARK
    try:
        earlier = mark.read_text()
    except OSError:
        earlier = None
    if earlier != str(folder) and build_dir.exists():
        shutil.rmtree(build_dir)
    build_dir.mkdir(parents=True, exist_ok=True)
    mark.write_text(str(folder))

"""matrix.json, the run's manifest: each library's entry, the files written and removed, and the file itself."""

import sys
from pathlib import Path

from . import extended
from .failure_steps import WRITE
from .results import (MANIFEST, MANIFEST_VERSION, WriteError, earlier_manifest, earlier_result, failure_record,
                      remove_results, write_failure, write_json)
from .steps import Failure


class Results:
    """What the run came to, library by library, as the manifest lists it."""

    def __init__(self, names):
        self.names = names
        self.entries = {name: {"status": "not selected"} for name in names}
        self.records, self.failures, self.skipped = {}, {}, {}
        # Libraries the run stopped before finishing (their earlier results stay), and write errors.
        self.unfinished, self.write_errors = set(), {}
        self.written, self.removed = [], []


def record_write_errors(results, ctx):
    """A library whose results could not be written fails at the step write: what is left of its files
    must not pass for this run's (its record says so, or, when even that fails, they go)."""
    out = ctx.out
    for name, error in results.write_errors.items():
        results.failures[name] = Failure.plain(WRITE, str(error))
        try:
            write_failure(out, name, failure_record(name, results.failures[name], ctx.run, ctx.relative))
            results.entries[name] = {"status": "failed", "record": f"{name}.json"}
        except WriteError:
            for path in (out / f"{name}.txt", out / extended.transcript_name(name), out / f"{name}.json"):
                try:
                    path.unlink(missing_ok=True)
                except OSError:
                    pass
            results.entries[name] = {"status": "failed", "record": None}


def fill_entries(results, out, stopped):
    """Each library's entry from what happened to it; a skipped library's earlier files go."""
    for name in results.names:
        entry = results.entries[name]
        records = results.records
        if name in records:
            extended_ok = records[name]["extended"]["status"] == "ok"
            results.written += ([f"{name}.txt"] + ([extended.transcript_name(name)] if extended_ok else [])
                                + [f"{name}.json"])
            entry.update(record=f"{name}.json", transcript=f"{name}.txt",
                         extended_status=records[name]["extended"]["status"],
                         extended_transcript=extended.transcript_name(name) if extended_ok else None)
        elif name in results.failures:
            if entry.get("record", f"{name}.json"):
                results.written.append(f"{name}.json")
            entry.update(status="failed", record=entry.get("record", f"{name}.json"),
                         failed_step=results.failures[name].step_name, problem=results.failures[name].why)
        elif name in results.skipped:
            entry.update(status="skipped", reason=results.skipped[name])
            results.removed += remove_results(out, name)
        else:
            earlier = earlier_result(out, name)
            if earlier:
                record, intact = earlier
                entry.update(status="not refreshed", record=f"{name}.json",
                             earlier_status=record.get("status"), earlier_date=record.get("run", {}).get("date"),
                             transcript=f"{name}.txt" if intact else None,
                             extended_transcript=extended.transcript_name(name)
                             if intact and extended.earlier_intact(out, name, record) else None)
            if name in results.unfinished:
                entry.update(status="not refreshed", reason=f"the run ended before it finished: {stopped}")


def remove_former_libraries(results, out):
    """A run over every library leaves no result of a library that is no longer one."""
    for name in earlier_manifest(out).get("libraries", {}):
        if isinstance(name, str) and name not in results.entries:
            results.removed += remove_results(out, name)


def compared_names(results):
    """The report covers this run's transcripts and the intact ones it did not refresh."""
    entries = results.entries
    return [n for n in results.names if n in results.records or entries[n].get("transcript")
            and entries[n]["status"] == "not refreshed" and entries[n]["earlier_status"] == "ok"]


def relative_to(path, folder):
    """<path> relative to <folder> when inside it (as the manifest names its files), else whole."""
    try:
        return str(Path(path).relative_to(folder))
    except ValueError:
        return str(path)


def write_error_entry(error, out):
    """The manifest's write_error: the file, relative to <out>, and the problem (None without an error)."""
    return {"file": relative_to(error.path, out), "problem": error.problem} if error else None


def write_manifest(out, document):
    """Writes matrix.json ({"manifest_version", **document}); the WriteError when it cannot, and then
    the earlier one is removed: better no manifest than one that claims to be this run's."""
    try:
        write_json(out / MANIFEST, {"manifest_version": MANIFEST_VERSION, **document})
    except WriteError as error:
        try:
            (out / MANIFEST).unlink(missing_ok=True)
        except OSError:
            pass
        print(f"matrix: {error}; the earlier {MANIFEST} is removed", file=sys.stderr)
        return error
    return None

"""Writing a run's results so that none is ever half-written or stale: files, records, locks, the manifest."""

import fcntl
import hashlib
import json
import os
import sys
from pathlib import Path

# The version of the <name>.json layout (the README's table); raised when a field changes meaning.
SCHEMA_VERSION = 1
MANIFEST = "matrix.json"
MANIFEST_VERSION = 1
LOCK_FILE = ".matrix.lock"
# How much of a failed step's output a record keeps (its end, where the error usually is).
FAILURE_OUTPUT_CHARS = 8000


class Trouble(Exception):
    """Something the user can fix (an output folder that cannot be written, say): a message, exit 2."""


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def write_atomically(path, data):
    """Writes a temporary file beside <path> and renames it into place, so a reader sees old or new, whole."""
    temporary = path.with_name(f".{path.name}.tmp{os.getpid()}")
    try:
        with open(temporary, "wb") as stream:
            stream.write(data)
            stream.flush()
            os.fsync(stream.fileno())
        os.replace(temporary, path)
    finally:
        temporary.unlink(missing_ok=True)


def write_json(path, value):
    write_atomically(path, (json.dumps(value, indent=2) + "\n").encode())


def write_success(out, name, transcript, record):
    """The transcript first, then the record that names its SHA-256: a pair a reader can check."""
    write_atomically(out / f"{name}.txt", transcript)
    write_json(out / f"{name}.json", record)


def write_failure(out, name, record):
    """A failed library keeps no transcript from an earlier run; its record says what failed."""
    (out / f"{name}.txt").unlink(missing_ok=True)
    write_json(out / f"{name}.json", record)


def failure_record(name, failure, run, relative):
    text = relative.text(failure.text)
    return {
        "schema_version": SCHEMA_VERSION,
        "library": name,
        "status": "failed",
        "failure": {"step": failure.step_name, "problem": relative.text(failure.why),
                    "command": [relative.path(word) for word in failure.argv],
                    "output": text[-FAILURE_OUTPUT_CHARS:],
                    "output_truncated": len(text) > FAILURE_OUTPUT_CHARS},
        "run": run,
    }


def remove_results(out, name):
    """Removes a library's transcript and record; returns the file names removed."""
    removed = []
    for path in (out / f"{name}.txt", out / f"{name}.json"):
        if path.exists():
            path.unlink()
            removed.append(path.name)
    return removed


def earlier_result(out, name):
    """An earlier run's record of <name> and whether its transcript is the one it names (None if none)."""
    try:
        record = json.loads((out / f"{name}.json").read_text())
    except (OSError, ValueError):
        return None
    if record.get("status") != "ok":
        return record, False
    try:
        transcript = (out / f"{name}.txt").read_bytes()
    except OSError:
        return record, False
    return record, sha256(transcript) == record.get("transcript", {}).get("sha256")


def earlier_manifest(out):
    try:
        return json.loads((out / MANIFEST).read_text())
    except (OSError, ValueError):
        return {}


def make_folder(option, path):
    """Creates <path> and checks that files can be made in it; Trouble names the option when not."""
    try:
        path.mkdir(parents=True, exist_ok=True)
        probe = path / f".matrix-write-check{os.getpid()}"
        probe.write_bytes(b"")
        probe.unlink()
    except OSError as error:
        raise Trouble(f"{option} {path}: cannot write there ({error.strerror or error})")


class Locks:
    """Exclusive flock()s on the build root and the output folder, held for the whole run. A second
    run with either folder waits for the first and says so, instead of racing it."""

    def __init__(self, folders):
        self.streams = []
        for folder in dict.fromkeys(Path(f).resolve() for f in folders):
            path = folder / LOCK_FILE
            try:
                stream = open(path, "a")
            except OSError as error:
                raise Trouble(f"{path}: cannot open the lock file ({error.strerror or error})")
            try:
                fcntl.flock(stream, fcntl.LOCK_EX | fcntl.LOCK_NB)
            except BlockingIOError:
                print(f"matrix: waiting for another matrix run, which holds {path}", file=sys.stderr,
                      flush=True)
                fcntl.flock(stream, fcntl.LOCK_EX)
            self.streams.append(stream)

    def release(self):
        for stream in self.streams:
            stream.close()
        self.streams = []

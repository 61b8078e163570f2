"""Writing a run's results so that none is ever half-written or stale: files, records, locks, the manifest."""

import fcntl
import hashlib
import json
import os
import re
import stat
import sys
import time
from pathlib import Path

from .steps import RunStopped, run_stopped

# The version of the <name>.json layout (the README's table); raised when a field changes meaning.
SCHEMA_VERSION = 1
MANIFEST = "matrix.json"
MANIFEST_VERSION = 1
LOCK_FILE = ".matrix.lock"
# A library's name (a preset's, --prefix's, --remote's): it names a build tree and result files, so
# it is matched whole (fullmatch) wherever one is checked.
LIBRARY_NAME = re.compile(r"[A-Za-z0-9][A-Za-z0-9._-]*")
# The temporary files this program makes in --out: write_atomically's for a library's three files
# (<name>.txt, <name>.extended.txt, <name>.json) and the manifest, and a remote host's build script;
# a leftover of a run that died is one of these.
OWN_TEMPORARY = re.compile(r"\.(?:(?P<library>.+?)\.(?:txt|extended\.txt|json)|(?P<remote>.+)\.remote-build)"
                           r"\.tmp[0-9]+")
# How much of a failed step's output a record keeps (its end, where the error usually is).
FAILURE_OUTPUT_CHARS = 8000


class Trouble(Exception):
    """Something the user can fix (an output folder that cannot be written, say): a message, exit 2."""


class WriteError(Trouble):
    """A file under --out that could not be written (a full disk, a quota, an I/O error): the
    OSError, or what the program that wrote it said."""

    def __init__(self, path, error):
        self.path = Path(path)
        self.problem = error if isinstance(error, str) else error.strerror or str(error)
        super().__init__(f"cannot write {self.path}: {self.problem}")


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def temporary_name(path):
    """The temporary file this process writes beside <path> (OWN_TEMPORARY matches it)."""
    return path.with_name(f".{path.name}.tmp{os.getpid()}")


def keep_quietly(path, text):
    """Writes <text>, a cache's, to <path> through a renamed temporary, so that a reader sees the old
    file or the new one whole. Not flushed to the disk, and a file that cannot be written is no
    trouble: either only costs the next run the work the cache saves."""
    temporary = temporary_name(path)
    try:
        temporary.write_text(text)
        os.replace(temporary, path)
    except OSError:
        temporary.unlink(missing_ok=True)


def holds(path, data):
    """Whether <path> is a file of its own (not a link) that holds exactly <data>."""
    try:
        # Not blocking on a FIFO put there; a link is replaced, as a write would.
        descriptor = os.open(path, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK)
    except OSError:
        return False
    try:
        status = os.fstat(descriptor)
        if not stat.S_ISREG(status.st_mode) or status.st_size != len(data):
            return False
        with open(descriptor, "rb", closefd=False) as stream:
            return stream.read(len(data) + 1) == data
    except OSError:
        return False
    finally:
        os.close(descriptor)


def write_atomically(path, data):
    """Writes a temporary file beside <path> and renames it into place, so a reader sees old or new,
    whole; WriteError when it cannot (<path> is then as it was). A file that already holds <data>
    (a warm run's transcript) is left as it is: writing it again would change nothing a reader
    sees, and its flush to the disk is most of a write's time."""
    if holds(path, data):
        return
    temporary = temporary_name(path)
    try:
        with open(temporary, "wb") as stream:
            stream.write(data)
            stream.flush()
            os.fsync(stream.fileno())
        os.replace(temporary, path)
    except OSError as error:
        raise WriteError(path, error) from None
    finally:
        try:
            temporary.unlink(missing_ok=True)
        except OSError:
            pass


def write_json(path, value):
    write_atomically(path, (json.dumps(value, indent=2) + "\n").encode())


def write_success(out, name, transcript, record, extended=None):
    """The transcripts first (the extended probe's, or no stale one), then the record that names their
    SHA-256: files a reader can check belong together."""
    write_atomically(out / f"{name}.txt", transcript)
    if extended is None:
        remove_file(out / f"{name}.extended.txt")
    else:
        write_atomically(out / f"{name}.extended.txt", extended)
    write_json(out / f"{name}.json", record)


def remove_file(path):
    try:
        path.unlink(missing_ok=True)
    except OSError as error:
        raise WriteError(path, error) from None


def write_failure(out, name, record):
    """A failed library keeps no transcript from an earlier run; its record says what failed."""
    for path in (out / f"{name}.txt", out / f"{name}.extended.txt"):
        remove_file(path)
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
    """Removes a library's transcripts and record; returns the file names removed. Only a library's
    name is a result's: any other (a manifest's "../victim", say) removes nothing."""
    if not LIBRARY_NAME.fullmatch(name):
        return []
    removed = []
    for path in (out / f"{name}.txt", out / f"{name}.extended.txt", out / f"{name}.json"):
        if path.is_file() or path.is_symlink():
            path.unlink()
            removed.append(path.name)
    return removed


def remove_leftovers(out):
    """Removes the temporary files a run that died left in <out>: only names this program makes
    (OWN_TEMPORARY, for a library's name), only files; anything else in the folder stays."""
    for entry in os.scandir(out):
        found = OWN_TEMPORARY.fullmatch(entry.name)
        if (found and LIBRARY_NAME.fullmatch(found.group("library") or found.group("remote"))
                and not entry.is_dir(follow_symlinks=False)):
            try:
                Path(entry.path).unlink(missing_ok=True)
            except OSError:
                pass  # a leftover that cannot go is in no one's way: no result names it


def earlier_result(out, name):
    """An earlier run's record of <name> and whether its transcript is the one it names (None if none)."""
    try:
        record = json.loads((out / f"{name}.json").read_text())
    except (OSError, ValueError):
        return None
    if not isinstance(record, dict):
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
        manifest = json.loads((out / MANIFEST).read_text())
    except (OSError, ValueError):
        return {}
    return manifest if isinstance(manifest, dict) else {}


def make_folder(option, path):
    """Creates <path> and checks that files can be made in it; Trouble names the option when not."""
    try:
        path.mkdir(parents=True, exist_ok=True)
        probe = path / f".matrix-write-check{os.getpid()}"
        probe.write_bytes(b"")
        probe.unlink()
    except OSError as error:
        raise Trouble(f"{option} {path}: cannot write there ({error.strerror or error})")


# How often a run waiting for a lock tries it again (and looks whether it was told to stop).
LOCK_POLL_SECONDS = 0.2


class Locks:
    """Exclusive flock()s on the build root and the output folder, held for the whole run. A second
    run with either folder waits for the first and says so, instead of racing it.

    The folders are locked in one order for every run (by resolved path), so two runs with the
    folders crossed (--build-root X --out Y, --build-root Y --out X) cannot each hold one and wait
    for the other. Every child the run starts inherits the descriptors (steps.inherit), so a build
    left running when the matrix itself is killed keeps the folders locked until it ends."""

    def __init__(self, folders):
        self.streams = []
        try:
            for folder in sorted(set(Path(f).resolve() for f in folders)):
                self.streams.append(lock(folder / LOCK_FILE))
        except BaseException:
            self.release()
            raise

    def fds(self):
        return [stream.fileno() for stream in self.streams]

    def release(self):
        for stream in self.streams:
            stream.close()
        self.streams = []


def lock(path):
    """<path> opened and locked, waiting (and saying which processes hold it) while another has it;
    RunStopped when the run is stopped while it waits."""
    try:
        stream = open(path, "a")
    except OSError as error:
        raise Trouble(f"{path}: cannot open the lock file ({error.strerror or error})")
    said = False
    while True:
        try:
            fcntl.flock(stream, fcntl.LOCK_EX | fcntl.LOCK_NB)
            return stream
        except BlockingIOError:
            pass
        if run_stopped():
            stream.close()
            raise RunStopped(run_stopped())
        if not said:
            holders = lock_holders(path)
            print(f"matrix: waiting for another matrix run, which holds {path}"
                  + (f" (held by {', '.join(holders)})" if holders else ""), file=sys.stderr, flush=True)
            said = True
        time.sleep(LOCK_POLL_SECONDS)


def lock_holders(path, most=6):
    """The processes that have <path> open, as "PID (command)", less this one and those waiting for
    its lock (/proc/locks marks a waiter "->"): the run that holds it and the children it handed the
    lock to, or those children alone when that run was killed. Empty where /proc cannot tell."""
    try:
        identity = os.stat(path)
    except OSError:
        return []
    file_id = f"{os.major(identity.st_dev):02x}:{os.minor(identity.st_dev):02x}:{identity.st_ino}"
    waiting = set()
    try:
        with open("/proc/locks") as table:
            for fields in (line.split() for line in table):
                if "->" in fields and file_id in fields:
                    waiting.add(fields[fields.index(file_id) - 1])
    except OSError:
        pass
    holders = []
    for pid in sorted((p for p in os.listdir("/proc") if p.isdigit()), key=int):
        if int(pid) == os.getpid() or pid in waiting:
            continue
        try:
            descriptors = os.listdir(f"/proc/{pid}/fd")
        except OSError:
            continue
        for fd in descriptors:
            try:
                found = os.stat(f"/proc/{pid}/fd/{fd}")
            except OSError:
                continue
            if (found.st_dev, found.st_ino) == (identity.st_dev, identity.st_ino):
                try:
                    with open(f"/proc/{pid}/comm") as comm:
                        holders.append(f"{pid} ({comm.read().strip()})")
                except OSError:
                    holders.append(pid)
                break
    return holders[:most] + ([f"{len(holders) - most} more"] if len(holders) > most else [])

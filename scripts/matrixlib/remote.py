"""`scripts/matrix --remote NAME=HOST`: the probe built and run on another machine, through cmake/run-ssh."""

import io
import re
import subprocess
import tarfile
from pathlib import Path

from .record import ok_record
from .results import LIBRARY_NAME, WriteError, temporary_name
from .failure_steps import REMOTE, SOURCES
from .steps import Failure, Step, inherited_fds

BUILD_SCRIPT = Path(__file__).resolve().parent / "remote-build.sh"
# A remote build compiles the probe from nothing; a slow board may take minutes.
BUILD_TIMEOUT = 1800


def parse(values, library_names):
    """[(name, host)] from the NAME=HOST values; ValueError with the message for a bad one."""
    remotes = []
    for value in values or []:
        name, sep, host = value.partition("=")
        if not sep or not name or not host:
            raise ValueError(f"--remote {value!r}: expected NAME=HOST")
        if not LIBRARY_NAME.fullmatch(name):
            raise ValueError(f"--remote {value!r}: NAME must be letters, digits, '.', '_' or '-' "
                             "(it names the result files)")
        if name in library_names or name in (n for n, _ in remotes):
            raise ValueError(f"--remote {value!r}: the name {name} is already taken")
        if host.startswith("-"):
            raise ValueError(f"--remote {value!r}: a host beginning with '-' would be taken by ssh as an option")
        remotes.append((name, host))
    return remotes


def tracked_files(source):
    """The checkout's tracked files that exist in the working tree (build folders are never tracked)."""
    listed = subprocess.run(["git", "-C", source, "ls-files", "-z", "--cached"], capture_output=True,
                            timeout=60, pass_fds=inherited_fds())
    if listed.returncode != 0:
        raise Failure.plain(SOURCES, f"{source} is not a git checkout, so its tracked files are unknown",
                            listed.stderr.decode(errors="replace"))
    names = [n for n in listed.stdout.decode(errors="surrogateescape").split("\0") if n]
    return [n for n in names if (source / n).is_file() and not n.startswith("build/")]


def payload(source):
    """The build script with the sources' tar stream appended, and the offset of that stream."""
    script = BUILD_SCRIPT.read_bytes()
    if not script.endswith(b"\n"):
        script += b"\n"
    archive = io.BytesIO()
    with tarfile.open(fileobj=archive, mode="w", format=tarfile.PAX_FORMAT) as tar:
        for name in tracked_files(source):
            info = tar.gettarinfo(source / name, arcname=name)
            info.uid = info.gid = 0
            info.uname = info.gname = ""
            with open(source / name, "rb") as stream:
                tar.addfile(info, stream)
    return script + archive.getvalue(), len(script) + 1


def frames(data):
    """NAME -> bytes from the build script's framed standard output."""
    found, at = {}, 0
    while at < len(data):
        end = data.index(b"\n", at)
        name, size = data[at:end].decode().split(" ")
        start = end + 1
        found[name] = data[start:start + int(size)]
        at = start + int(size)
    return found


def c_library_version(facts):
    """The C library's version as the host reports it, and how it was asked."""
    getconf = facts.get("getconf_gnu_libc_version", b"").decode(errors="replace").strip()
    ldd = facts.get("ldd_version", b"").decode(errors="replace").strip()
    freebsd = facts.get("freebsd_version", b"").decode(errors="replace").strip()
    found = re.search(r"\bVersion ([0-9][0-9.]*)", ldd) or re.search(r"\) ([0-9]+\.[0-9.]+)\s*$", ldd.split("\n")[0])
    if found:
        return found.group(1), "ldd --version", ldd
    found = re.match(r"^\S+ ([0-9][0-9.]*)$", getconf)
    if found:
        return found.group(1), "getconf GNU_LIBC_VERSION", getconf
    if freebsd:
        return freebsd, "freebsd-version", freebsd
    return "unknown", None, None


def run_ssh_command(source, host, *options):
    """cmake/run-ssh for <host>: it takes the ssh command and the remote folder from LIBC_PROBE_SSH and
    LIBC_PROBE_REMOTE_TMPDIR in this environment itself, as for a run by hand."""
    return [source / "cmake" / "run-ssh", *options, host]


class Built:
    """What the remote build script reported (its frames: NAME -> bytes)."""
    reconfigured = None

    def __init__(self, frames):
        self.frames = frames


class Runs:
    """The probe's one run on the host: its transcript (a remote host's probe runs once)."""
    second = None

    def __init__(self, first):
        self.first = first


class RemoteKind:
    """A --remote library: the probe built and run on its host in one remote step."""
    # What its host sends is checked as it is read; anything else is no fact of the library's.
    FACT_ERRORS = ()

    def __init__(self, ctx, hosts):
        self.ctx, self.hosts = ctx, hosts

    def detect(self, name, scratch):
        """A host named on the command line is always run: the user asked for it."""
        return None, None

    def build(self, name, found, steps):
        """Sends the build script and the sources, which build and run the probe there."""
        ctx, host = self.ctx, self.hosts[name]
        data, offset = payload(ctx.source)
        script = temporary_name(Path(ctx.out) / f"{name}.remote-build")
        try:
            try:
                script.write_bytes(data)
                script.chmod(0o700)
            except OSError as error:
                raise WriteError(script, error) from None
            step = Step(REMOTE, run_ssh_command(ctx.source, host) + [script, offset],
                        timeout=BUILD_TIMEOUT, binary_stdout=True)
        finally:
            script.unlink(missing_ok=True)
        steps.append(step)
        if step.status == 10:
            try:
                failed = frames(step.stdout).get("failed_step", b"?").decode(errors="replace")
            except (ValueError, UnicodeDecodeError):
                failed = "?"
            raise Failure(step, f"the {failed} step failed on {host}")
        if not step.ok():
            raise Failure(step, f"{step.problem} (cmake/run-ssh could not reach {host} or run there)"
                          if step.status == 125 else None)
        try:
            return Built(frames(step.stdout))
        except (ValueError, UnicodeDecodeError):
            raise Failure(step, "the remote build script's output is not the frames it writes")

    def run(self, name, built, steps):
        """The run the build script made there, as it reported it."""
        host, facts, step = self.hosts[name], built.frames, steps[-1]
        if facts.get("exit_status", b"").strip() != b"0":
            raise Failure(step, f"the probe exited with status {facts.get('exit_status', b'?').decode()} on {host}")
        if facts.get("probe_stderr"):
            raise Failure(step, "the probe wrote to stderr, which it never does")
        return Runs(facts.get("transcript", b""))

    def describe(self, name, built, runs):
        """<name>.json for a remote host: what it reports; what it cannot give is null."""
        host, facts = self.hosts[name], built.frames
        version, how, said = c_library_version(facts)
        text = {key: value.decode(errors="replace").strip() for key, value in facts.items() if key != "transcript"}
        return ok_record(name, self.ctx, runs.first, {
            "version": version,
            "debian_packages": None,
            "target": {"architecture": text.get("machine") or None, "word_size": None, "cmake_system": None},
            "linkage": None,
            "interpreter": None,
            "needed": None,
            "interposable": None,
            "not_interposable_because": None,
            "posix_lines": None,
        "annex_f": None,
        "int_bits": None,
        "options": None,
        "configuration": None,
            "compiler": {"cxx": {"path": text.get("compiler_path"), "id": None, "version": None,
                                 "version_line": text.get("compiler")},
                         "build_type": text.get("build_type")},
            "flags": {"compile": text.get("compile_flags"), "link": None, "link_libraries": None},
            "emulator": None,
            "probe": {"file": None},
            "exit_status": int(text["exit_status"]),
            "routines": None,
            "size": None,
        }, None, {"remote": {"host": host, "uname": text.get("uname", ""), "build_method": text.get("build_method"),
                             "c_library": {"version": version, "asked_with": how, "answer": said}}})

    def extended(self, name, built, steps):
        return {"status": "absent", "why": "the remote build builds the first probe only"}, None

    def failure_additions(self, name):
        return {"remote": {"host": self.hosts[name]}}


def close(source, remotes):
    """Ends the shared connection to each host (cmake/run-ssh --close)."""
    for _, host in remotes:
        subprocess.run(run_ssh_command(source, host, "--close"), stdin=subprocess.DEVNULL, capture_output=True,
                       timeout=60, pass_fds=inherited_fds())

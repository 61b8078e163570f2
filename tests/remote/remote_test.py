#!/usr/bin/env python3
"""cmake/run-ssh, LIBC_PROBE_REMOTE and `scripts/matrix --remote` against a throwaway sshd on 127.0.0.1.

Usage: remote_test.py SOURCE_DIR PROBE PROBE_TESTS. Skipped (exit 77, with a message) when not root or
when OpenSSH's server is missing; every wait is bounded."""

import json
import os
import pwd
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "scripts"))
from testbed import ssh_server  # noqa: E402

SOURCE, PROBE, PROBE_TESTS = (Path(a).resolve() for a in sys.argv[1:4]) if len(sys.argv) >= 4 else (None,) * 3
del sys.argv[1:4]
RUN_SSH = SOURCE / "cmake" / "run-ssh" if SOURCE else None
if SOURCE:
    sys.path.insert(0, str(SOURCE / "scripts"))
# Seconds any one run-ssh call may take here; the server is on this machine.
RUN_TIMEOUT = 60
SERVER = None

# A program for the remote side: prints its arguments one per line between brackets, then acts on $1.
ECHO_PROGRAM = """#!/bin/sh
for a in "$@"; do printf '[%s]\\n' "$a"; done
printf 'to stderr\\n' >&2
case $1 in
    exit) exit "$2" ;;
    signal) kill -s "$2" $$; sleep 5; exit 99 ;;
    where) printf '%s\\n' "${0%/*}" ;;
    wait) printf '%s\\n' "${0%/*}"; exec sleep "$2" ;;
esac
exit 0
"""


def setUpModule():
    global SERVER
    SERVER = ssh_server.SshServer().__enter__()


def tearDownModule():
    if SERVER:
        subprocess.run([RUN_SSH, f"--ssh={SERVER.ssh_command}", "--close", SERVER.host], timeout=RUN_TIMEOUT)
        SERVER.stop()


def run_ssh(*arguments, ssh=None, env=None, timeout=RUN_TIMEOUT, host=None, shell=()):
    """cmake/run-ssh on the test server; `shell` runs it under another shell than its own #! line."""
    ssh = ssh or SERVER.ssh_command
    environment = dict(os.environ if env is None else env)
    environment.pop("LIBC_PROBE_SSH", None)
    return subprocess.run([*shell, RUN_SSH, f"--ssh={ssh}", host or SERVER.host, *arguments], env=environment,
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)


# bash makes an empty here-document /dev/null, not a pipe, so run-ssh under bash takes the way it
# has where /proc gives no second end of a pipe: FIFOs, made and removed here.
BASH = shutil.which("bash")


def shells():
    """(name, the words before run-ssh) for each way run-ssh makes its pipes that this machine has."""
    return [("sh", ())] + ([("bash", (BASH,))] if BASH else [])


class Scratch(unittest.TestCase):
    """A temporary folder per test and the echo program in it."""

    def setUp(self):
        self.scratch = Path(tempfile.mkdtemp(prefix="libc-probe-remote-test."))
        os.chmod(self.scratch, 0o755)
        self.program = self.scratch / "echo-args"
        self.program.write_text(ECHO_PROGRAM)
        self.program.chmod(0o755)

    def tearDown(self):
        subprocess.run(["rm", "-rf", self.scratch], timeout=60)


class RunsLikeLocally(Scratch):
    def test_probe_gives_the_same_bytes_as_a_local_run(self):
        local = subprocess.run([PROBE], capture_output=True, timeout=RUN_TIMEOUT)
        remote = run_ssh(PROBE)
        self.assertEqual(remote.returncode, 0, remote.stderr)
        self.assertEqual(remote.stderr, b"")
        self.assertGreater(len(local.stdout), 1000)
        self.assertTrue(remote.stdout == local.stdout, "the transcript through run-ssh differs from a local run")

    def test_arguments_reach_the_program_unchanged(self):
        arguments = ["two words", "it's", "$HOME", "`id`", "$(id)", ";touch x", "*", "", "back\\slash",
                     "new\nline", "-x", "--ssh=evil", "\"quoted\"", "tab\there", "!bang"]
        run = run_ssh(self.program, *arguments)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout.decode(), "".join(f"[{a}]\n" for a in arguments))
        self.assertEqual(run.stderr, b"to stderr\n")
        self.assertEqual(sorted(os.listdir(self.scratch)), ["echo-args"], "an argument ran as a command")

    def test_exit_status_and_death_by_signal_come_back_as_such(self):
        cases = [(["exit", "0"], 0), (["exit", "3"], 3), (["exit", "125"], 125), (["exit", "254"], 254),
                 (["exit", "255"], 255), (["signal", "SEGV"], 128 + signal.SIGSEGV),
                 (["signal", "KILL"], 128 + signal.SIGKILL), (["signal", "ABRT"], 128 + signal.SIGABRT),
                 (["signal", "TERM"], 128 + signal.SIGTERM)]
        for arguments, status in cases:
            with self.subTest(arguments=arguments):
                run = run_ssh(self.program, *arguments)
                self.assertEqual(run.returncode, status, run.stderr)
                # The program's stderr alone: no shell's "Segmentation fault", no run-ssh marker.
                self.assertEqual(run.stderr, b"to stderr\n")

    def test_a_program_whose_name_needs_quoting(self):
        strange = self.scratch / "it's a $name; touch x"
        strange.write_text(ECHO_PROGRAM)
        strange.chmod(0o755)
        run = run_ssh(strange, "exit", "7")
        self.assertEqual(run.returncode, 7, run.stderr)
        self.assertEqual(sorted(os.listdir(self.scratch)), sorted(["echo-args", strange.name]))

    def test_an_ssh_url_is_a_destination(self):
        run = run_ssh(self.program, "exit", "5", host=f"ssh://{SERVER.account}@127.0.0.1:{SERVER.port}")
        self.assertEqual(run.returncode, 5, run.stderr)
        self.assertEqual(run.stdout, b"[exit]\n[5]\n")

    def test_the_program_keeps_the_hosts_locale(self):
        # tar and rm run there in the C locale; the program gets the environment the host gives it,
        # which for the test account sets no LC_ALL.
        program = self.scratch / "locale"
        program.write_text('#!/bin/sh\nprintf "%s\\n" "${LC_ALL-unset}"\n')
        program.chmod(0o755)
        run = run_ssh(program, env=dict(os.environ, LC_ALL="C.UTF-8"))
        self.assertEqual((run.returncode, run.stdout), (0, b"unset\n"), run.stderr)

    def test_empty_environment_reaches_the_host(self):
        run = run_ssh(PROBE, env={})
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout, subprocess.run([PROBE], capture_output=True, timeout=RUN_TIMEOUT).stdout)


class StandardError(Scratch):
    """The program's standard error arrives whole, after the program has ended, under either way of
    making run-ssh's pipes."""

    def test_whole_lines_a_last_piece_and_more_than_a_pipe_holds(self):
        # 4000 lines of 100 bytes: more than a pipe holds, on either side, before anyone reads it.
        many = "i=0; while [ $i -lt 4000 ]; do printf '%099d\\n' $i; i=$((i + 1)); done >&2"
        cases = [("printf 'two\\nlines\\n' >&2; exit 0", 0, b"two\nlines\n"),
                 ("printf 'no newline at the end' >&2; exit 6", 6, b"no newline at the end"),
                 ("printf 'a line\\nand a piece' >&2; kill -s SEGV $$", 128 + signal.SIGSEGV,
                  b"a line\nand a piece"),
                 (many + "; printf end >&2; exit 2", 2,
                  b"".join(b"%099d\n" % i for i in range(4000)) + b"end")]
        for name, shell in shells():
            for body, status, expected in cases:
                with self.subTest(shell=name, program=body[:40]):
                    program = self.scratch / "writes-stderr"
                    program.write_text(f"#!/bin/sh\necho out\n{body}\n")
                    program.chmod(0o755)
                    run = run_ssh(program, shell=shell)
                    self.assertEqual(run.returncode, status, run.stderr[-300:])
                    self.assertEqual(run.stdout, b"out\n")
                    self.assertTrue(run.stderr == expected, f"standard error differs: {run.stderr[-300:]!r}")

    def test_held_back_until_the_program_ends(self):
        go = self.scratch / "go"
        program = self.scratch / "waits"
        program.write_text(f"#!/bin/sh\necho early >&2\necho started\n"
                           f"while [ ! -e '{go}' ]; do sleep 0.05; done\necho late >&2\nexit 4\n")
        program.chmod(0o755)
        for name, shell in shells():
            with self.subTest(shell=name):
                go.unlink(missing_ok=True)
                process = subprocess.Popen([*shell, RUN_SSH, f"--ssh={SERVER.ssh_command}", SERVER.host, program],
                                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                try:
                    self.assertEqual(process.stdout.readline(), b"started\n")
                    readable, _, _ = select.select([process.stderr], [], [], 1.0)
                    self.assertEqual(readable, [], "standard error arrived while the program ran")
                    go.touch()
                    self.assertEqual(process.wait(timeout=RUN_TIMEOUT), 4)
                    self.assertEqual(process.stderr.read(), b"early\nlate\n")
                finally:
                    if process.poll() is None:
                        process.kill()
                        process.wait(timeout=RUN_TIMEOUT)
                    process.stdout.close()
                    process.stderr.close()


class RemoteFolder(Scratch):
    """The server is this machine, so the remote folder can be looked at directly."""

    def folder_of(self, run):
        folder = Path(run.stdout.decode().splitlines()[-1])
        self.assertTrue(folder.name.startswith("libc-probe."), folder)
        return folder

    def announced_folder(self, process):
        """The folder the echo program, started with `wait`, prints after its arguments."""
        for _ in range(3):
            line = process.stdout.readline()
            if line.startswith(b"/"):
                folder = Path(line.decode().strip())
                self.assertTrue(folder.name.startswith("libc-probe."), folder)
                return folder
        self.fail("the program did not print its folder")

    def test_gone_after_a_normal_run_and_after_a_crash(self):
        run = run_ssh(self.program, "where")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertFalse(self.folder_of(run).exists())
        crash = self.scratch / "crash"
        crash.write_text('#!/bin/sh\nprintf "%s\\n" "${0%/*}"\nkill -s SEGV $$\n')
        crash.chmod(0o755)
        run = run_ssh(crash)
        self.assertEqual(run.returncode, 128 + signal.SIGSEGV, run.stderr)
        self.assertFalse(self.folder_of(run).exists())

    def test_made_under_the_given_tmpdir(self):
        under = self.scratch / "remote tmp"
        under.mkdir(mode=0o777)
        under.chmod(0o777)
        run = subprocess.run([RUN_SSH, f"--ssh={SERVER.ssh_command}", f"--tmpdir={under}", SERVER.host,
                              self.program, "where"], capture_output=True, timeout=RUN_TIMEOUT)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(self.folder_of(run).parent, under)
        self.assertEqual(os.listdir(under), [])

    def test_gone_after_a_local_interrupt_or_kill(self):
        for how, (name, shell) in [(how, way) for how in (signal.SIGINT, signal.SIGTERM, signal.SIGKILL)
                                   for way in shells()]:
            with self.subTest(signal=how.name, shell=name):
                process = subprocess.Popen([*shell, RUN_SSH, f"--ssh={SERVER.ssh_command}", SERVER.host, self.program,
                                            "wait", "30"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                           stderr=subprocess.PIPE)
                try:
                    folder = self.announced_folder(process)
                    self.assertTrue(folder.exists())
                    started = time.monotonic()
                    process.send_signal(how)
                    status = process.wait(timeout=RUN_TIMEOUT)
                    if how != signal.SIGKILL:
                        self.assertEqual(status, 128 + how)
                    # The remote side notices its input end; bounded wait for it to tidy up.
                    while folder.exists() and time.monotonic() - started < 20:
                        time.sleep(0.05)
                    self.assertFalse(folder.exists(), f"{folder} left behind after {how.name}")
                    self.assertLess(time.monotonic() - started, 20)
                    # Its FIFO and error file on this side lose their names while ssh starts, so that
                    # even a run killed outright leaves neither behind.
                    leftovers = lambda: list(Path.home().glob(f".ssh/libc-probe-control/run.{process.pid}.*"))  # noqa: E731
                    while leftovers() and time.monotonic() - started < 20:
                        time.sleep(0.05)
                    self.assertEqual(leftovers(), [], f"left behind after {how.name}")
                    # Its FIFO and error file on this side: removed by it, or (after SIGKILL) by the next run.
                    run_ssh(self.program)
                    self.assertEqual(list(Path.home().glob(f".ssh/libc-probe-control/run.{process.pid}.*")), [])
                finally:
                    if process.poll() is None:
                        process.kill()
                        process.wait(timeout=RUN_TIMEOUT)
                    process.stdout.close()
                    process.stderr.close()


    def test_gone_after_a_kill_while_the_output_goes_to_a_device(self):
        # Output to a device that is neither a terminal nor /dev/null passes through tee, which must hold
        # none of ssh's input, or the remote side never sees this side go.
        where = self.scratch / "folder"
        program = self.scratch / "tells-its-folder"
        program.write_text(f"#!/bin/sh\nprintf '%s' \"${{0%/*}}\" >'{where}.part'\nmv '{where}.part' '{where}'\n"
                           "exec sleep 30\n")
        program.chmod(0o755)
        os.chmod(self.scratch, 0o777)
        with open("/dev/full", "wb") as device:
            process = subprocess.Popen([RUN_SSH, f"--ssh={SERVER.ssh_command}", SERVER.host, program],
                                       stdin=subprocess.DEVNULL, stdout=device, stderr=subprocess.DEVNULL)
        try:
            started = time.monotonic()
            while not where.exists() and time.monotonic() - started < 20:
                time.sleep(0.05)
            folder = Path(where.read_text())
            self.assertTrue(folder.name.startswith("libc-probe."), folder)
            process.kill()
            process.wait(timeout=RUN_TIMEOUT)
            killed = time.monotonic()
            while folder.exists() and time.monotonic() - killed < 20:
                time.sleep(0.05)
            self.assertFalse(folder.exists(), f"{folder} left behind after SIGKILL with the output to /dev/full")
        finally:
            if process.poll() is None:
                process.kill()
                process.wait(timeout=RUN_TIMEOUT)

    def test_gone_after_the_connection_drops(self):
        process = subprocess.Popen([RUN_SSH, f"--ssh={SERVER.ssh_command}", SERVER.host, self.program, "wait", "30"],
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            folder = self.announced_folder(process)
            # The server's processes for the connection: killing them is the connection dropping.
            connection = SERVER.connection_processes()
            self.assertTrue(connection, "no sshd process serves the connection")
            for pid in connection:
                os.kill(pid, signal.SIGKILL)
            started = time.monotonic()
            status = process.wait(timeout=RUN_TIMEOUT)
            self.assertEqual(status, 125)
            self.assertIn(b"run-ssh: ", process.stderr.read())
            while folder.exists() and time.monotonic() - started < 20:
                time.sleep(0.05)
            self.assertFalse(folder.exists(), f"{folder} left behind after the connection dropped")
        finally:
            if process.poll() is None:
                process.kill()
                process.wait(timeout=RUN_TIMEOUT)
            process.stdout.close()
            process.stderr.close()
        # The next run opens a new shared connection in place of the dead one.
        run = run_ssh(self.program, "exit", "4")
        self.assertEqual(run.returncode, 4, run.stderr)


# A stand-in ssh that records the remote command (its last word) and the input run-ssh gives it, then
# exits without a status (so run-ssh fails with 125 once it has sent both).
RECORDING_SSH = """#!/usr/bin/env python3
import os, select, sys
folder = os.path.dirname(os.path.abspath(sys.argv[0]))
got = b""
while select.select([0], [], [], 0.5)[0]:
    chunk = os.read(0, 65536)
    if not chunk:
        break
    got += chunk
with open(os.path.join(folder, "input"), "wb") as recorded:
    recorded.write(got)
with open(os.path.join(folder, "command"), "w") as recorded:
    recorded.write(sys.argv[-1])
"""

# Prints its own name, then its folder's mode and owner; `wait` leaves it running a second.
NAME_PROGRAM = """#!/bin/sh
printf '%s\\n' "${0##*/}"
ls -ld "${0%/*}" | cut -c1-10
id -u
[ "$1" != wait ] || sleep 1
printf '%s\\n' "${0%/*}"
"""


class FolderFromTheStream(Scratch):
    """Where this machine's kernel gives random names, the run's folder is named here and made by the
    remote tar from the stream's head, which run-ssh writes itself."""

    def named_program(self, name):
        program = self.scratch / "named" / name
        program.parent.mkdir(exist_ok=True)
        program.write_bytes(NAME_PROGRAM.encode())
        program.chmod(0o755)
        return program

    def test_names_of_every_length_and_kind_reach_the_program(self):
        # The pax record's length gains a digit between 47 and 49 bytes of name; the stream's head
        # counts bytes, not characters, under a shell that counts characters in a UTF-8 locale; 99
        # bytes is the longest name without a long-name record.
        names = [b"p", b"n" * 46, b"n" * 47, b"n" * 48, b"n" * 49, b"n" * 99, b"n" * 100, b"n" * 200,
                 "caf\u00e9 \u00fcber \u4e2d\u6587".encode(), "\u00e9".encode() * 24, b"new\nline", b"it's $x; `y`"]
        environment = dict(os.environ, LC_ALL="C.UTF-8")
        for name_bytes in names:
            for shell_name, shell in shells():
                with self.subTest(name=name_bytes[:60], shell=shell_name):
                    program = self.named_program(os.fsdecode(name_bytes))
                    run = run_ssh(program, shell=shell, env=environment)
                    self.assertEqual(run.returncode, 0, run.stderr)
                    lines = run.stdout.split(b"\n")
                    said = b"\n".join(lines[:name_bytes.count(b"\n") + 1])
                    self.assertTrue(said == name_bytes, f"the program ran as {said!r}")
                    mode, owner, folder = lines[-4:-1]
                    self.assertEqual(mode, b"drwx------")
                    self.assertEqual(owner, str(pwd.getpwnam(SERVER.account).pw_uid).encode())
                    # A name tar here writes a long-name record for goes the mktemp way.
                    made = rb"[0-9a-f]{32}" if len(name_bytes) < 100 else rb"[A-Za-z0-9]{6}"
                    self.assertRegex(os.path.basename(folder), rb"^libc-probe\." + made + rb"$")
                    self.assertFalse(os.path.exists(folder))
                    program.unlink()

    def test_where_this_machine_gives_no_random_names_mktemp_makes_the_folder(self):
        # A mount namespace of its own, where the kernel's random names read as an empty file.
        hidden = ["unshare", "--mount", "sh", "-c",
                  'mount --bind /dev/null /proc/sys/kernel/random/uuid && exec "$@"', "sh"]
        if subprocess.run(hidden + ["true"], capture_output=True, timeout=RUN_TIMEOUT).returncode != 0:
            self.skipTest("no mount namespace here to hide the kernel's random names in")
        program = self.named_program("made by mktemp")
        for shell_name, shell in shells():
            with self.subTest(shell=shell_name):
                run = run_ssh(program, shell=hidden + list(shell))
                self.assertEqual(run.returncode, 0, run.stderr)
                lines = run.stdout.split(b"\n")
                self.assertEqual(lines[0], b"made by mktemp")
                self.assertEqual(lines[1], b"drwx------")
                self.assertRegex(os.path.basename(lines[3]), rb"^libc-probe\.[A-Za-z0-9]{6}$")
                self.assertFalse(os.path.exists(lines[3]))
                failed = subprocess.run([*hidden, *shell, RUN_SSH, f"--ssh={SERVER.ssh_command}",
                                         "--tmpdir=/nonexistent/remote-tmp", SERVER.host, program],
                                        stdin=subprocess.DEVNULL, capture_output=True, timeout=RUN_TIMEOUT)
                self.assertEqual(failed.returncode, 125, failed.stderr)
                self.assertIn(b"cannot make a folder under /nonexistent/remote-tmp", failed.stderr)
                self.assertIn(b"mktemp -d failed", failed.stderr)

    def test_a_name_too_long_for_its_error_file_fails_and_leaves_nothing(self):
        # 250 bytes fit a file name; with ".stderr" after them they do not.
        program = self.named_program("n" * 250)
        mine = lambda: [p for p in Path("/tmp").glob("libc-probe.*") if p.owner() == SERVER.account]  # noqa: E731
        before = mine()
        run = run_ssh(program)
        self.assertEqual(run.returncode, 125, run.stderr)
        self.assertIn(b"cannot create", run.stderr)
        self.assertEqual(mine(), before, "the folder was left behind")

    def test_runs_at_once_have_folders_of_their_own(self):
        program = self.named_program("together")
        runs = [subprocess.Popen([RUN_SSH, f"--ssh={SERVER.ssh_command}", SERVER.host, program, "wait"],
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                for _ in range(3)]
        outputs = [run.communicate(timeout=RUN_TIMEOUT) for run in runs]
        self.assertEqual([run.returncode for run in runs], [0, 0, 0], outputs)
        folders = {out.split(b"\n")[-2] for out, _ in outputs}
        self.assertEqual(len(folders), 3, folders)

    def test_a_folder_in_the_way_is_refused_and_nothing_runs(self):
        # The name is secret, so this takes the recorded stream: a folder or a link made first under
        # that name, by someone else, must never become the run's folder.
        stand_in = self.scratch / "recorder" / "ssh"
        stand_in.parent.mkdir()
        stand_in.write_text(RECORDING_SSH)
        stand_in.chmod(0o755)
        marker = self.scratch / "ran"
        program = self.scratch / "marks"
        program.write_text(f"#!/bin/sh\ntouch '{marker}'\n")
        program.chmod(0o755)
        os.chmod(self.scratch, 0o777)
        recorded = run_ssh(program, ssh=str(stand_in))
        self.assertEqual(recorded.returncode, 125, recorded.stderr)
        command = (stand_in.parent / "command").read_text()
        stream = (stand_in.parent / "input").read_bytes()
        key = stream.split(b"\n", 1)[0].decode()
        self.assertRegex(key, r"^[0-9a-f]{32}$")
        elsewhere = self.scratch / "elsewhere"
        for kind in ("a folder", "a link"):
            with self.subTest(kind=kind):
                in_the_way = Path("/tmp") / f"libc-probe.{key}"
                elsewhere.mkdir(mode=0o700)
                if kind == "a folder":
                    in_the_way.mkdir(mode=0o777)
                    in_the_way.chmod(0o777)
                else:
                    # To a folder of the account's own, so that tar there can do all it is asked to.
                    account = pwd.getpwnam(SERVER.account)
                    os.chown(elsewhere, account.pw_uid, account.pw_gid)
                    in_the_way.symlink_to(elsewhere)
                try:
                    run = subprocess.run(SERVER.ssh_command.split() + [SERVER.host, command], input=stream,
                                         capture_output=True, timeout=RUN_TIMEOUT)
                    self.assertIn(b"run-ssh-failed:", run.stderr)
                    self.assertFalse(marker.exists(), f"the program ran in {kind} in the way")
                    self.assertTrue(os.path.lexists(in_the_way), f"{kind} in the way was removed")
                finally:
                    if in_the_way.is_symlink():
                        in_the_way.unlink()
                    else:
                        shutil.rmtree(in_the_way, ignore_errors=True)
                    shutil.rmtree(elsewhere, ignore_errors=True)


class Failures(Scratch):
    def assert_fails(self, run, *phrases):
        self.assertEqual(run.returncode, 125, run.stderr)
        text = run.stderr.decode(errors="replace")
        self.assertIn("run-ssh: ", text)
        for phrase in phrases:
            self.assertIn(phrase, text)

    def test_a_refusing_host_fails_fast(self):
        port = ssh_server.free_port()
        started = time.monotonic()
        run = run_ssh(self.program, ssh=f"{SERVER.ssh_command} -p {port}")
        self.assert_fails(run, "Connection refused", "the connection was refused")
        self.assertLess(time.monotonic() - started, 10)

    def test_a_silent_listener_fails_within_the_timeout(self):
        with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as listener:
            listener.bind(("127.0.0.1", 0))
            listener.listen(8)
            port = listener.getsockname()[1]
            started = time.monotonic()
            run = run_ssh(self.program, ssh=f"{SERVER.ssh_command} -p {port} -o ConnectTimeout=2")
            elapsed = time.monotonic() - started
        self.assert_fails(run, "timed out", "no answer within the connection timeout")
        self.assertGreaterEqual(elapsed, 1.5)
        self.assertLess(elapsed, 15)

    def test_an_unknown_host_key_says_how_to_accept_it(self):
        # A shared connection to the host, as any earlier run leaves for a minute (ControlPersist): a
        # run through it checks no host key, so this one needs a connection of its own to fail.
        opened = run_ssh(self.program, "exit", "0")
        self.assertEqual(opened.returncode, 0, opened.stderr)
        empty = self.scratch / "known_hosts"
        empty.write_text("")
        run = run_ssh(self.program, ssh=f"{SERVER.ssh_command} -o UserKnownHostsFile={empty}"
                                        f" -o ControlPath={self.scratch}/%C")
        self.assert_fails(run, "connect once with 'ssh libc-probe-test'")

    def test_a_refused_login_never_asks_for_a_password(self):
        run = run_ssh(self.program, ssh=f"{SERVER.ssh_command} -l nobody-here")
        self.assert_fails(run, "Permission denied", "never asks for a password")

    def test_hostile_host_names_are_refused_or_stay_one_word(self):
        marker = self.scratch / "marker"
        for host in (f"-oProxyCommand=touch {marker}", f"-F{marker}", "-", "",
                     f"libc-probe-test;touch {marker}", f"$(touch {marker})", f"`touch {marker}`",
                     f"x' 'touch {marker}", f"libc-probe-test touch {marker}"):
            with self.subTest(host=host):
                run = subprocess.run([RUN_SSH, f"--ssh={SERVER.ssh_command}", host, self.program],
                                     capture_output=True, timeout=RUN_TIMEOUT)
                self.assertEqual(run.returncode, 125, run.stderr)
                if host.startswith("-"):
                    self.assertIn(b"refusing host", run.stderr)
                self.assertFalse(marker.exists(), f"host {host!r} ran a command")
        # The remote folder's parent and the ssh command are data too.
        run = subprocess.run([RUN_SSH, f"--ssh={SERVER.ssh_command}", f"--tmpdir=/tmp/none; touch {marker}",
                              SERVER.host, self.program], capture_output=True, timeout=RUN_TIMEOUT)
        self.assert_fails(run, "cannot make a folder under /tmp/none; touch")
        self.assertFalse(marker.exists())

    def test_bad_arguments(self):
        cases = [([], "no HOST given"), ([SERVER.host], "no PROGRAM given"),
                 ([SERVER.host, str(self.scratch / "missing")], "cannot read the program"),
                 (["--bogus", SERVER.host], "unknown option '--bogus'"),
                 (["--ssh= ", SERVER.host, str(self.program)], "empty ssh command")]
        for arguments, phrase in cases:
            with self.subTest(arguments=arguments):
                run = subprocess.run([RUN_SSH, *arguments], capture_output=True, timeout=RUN_TIMEOUT)
                self.assert_fails(run, phrase)


class LibraryBuildOnTheHost(unittest.TestCase):
    """A library build configured with LIBC_PROBE_REMOTE runs its tests through run-ssh."""

    def test_remote_library_build_passes_its_tests(self):
        library = "musl-x86_64"
        detect = subprocess.run(["cmake", "-P", SOURCE / "cmake" / f"toolchain-{library}.cmake"],
                                capture_output=True, timeout=RUN_TIMEOUT)
        if detect.returncode != 0:
            self.skipTest(f"{library}'s toolchain is missing")
        with tempfile.TemporaryDirectory(prefix="libc-probe-remote-build.") as build:
            environment = dict(os.environ)
            environment.pop("LIBC_PROBE_SSH", None)
            configure = subprocess.run(
                ["cmake", "--preset", library, "-B", build, f"-DLIBC_PROBE_REMOTE={SERVER.host}",
                 f"-DLIBC_PROBE_SSH={SERVER.ssh_command}", f"-DLIBC_PROBE_HOST_TESTS={PROBE_TESTS}"],
                cwd=SOURCE, env=environment, capture_output=True, text=True, timeout=300)
            self.assertEqual(configure.returncode, 0, configure.stdout + configure.stderr)
            built = subprocess.run(["cmake", "--build", build], env=environment, capture_output=True,
                                   text=True, timeout=300)
            self.assertEqual(built.returncode, 0, built.stdout + built.stderr)
            # ctest with no LIBC_PROBE_SSH in its environment: configure recorded it.
            tests = subprocess.run(["ctest", "--output-on-failure", "--no-tests=error"], cwd=build,
                                   env=environment, capture_output=True, text=True, timeout=600)
            self.assertEqual(tests.returncode, 0, tests.stdout + tests.stderr)
            ran = tests.stdout
            for suite in ("Transcript", "ProcessContract", "CloseSshConnection"):
                self.assertIn(f"{library}.{suite}", ran)
            self.assertNotIn(f"{library}.StandIns", ran)
            facts = json.loads((Path(build) / "libc-probe-facts.json").read_text())
            self.assertEqual(Path(facts["emulator"][0]).name, "run-ssh")
            self.assertEqual(facts["emulator"][-1], SERVER.host)
            # The cross-built probe gives the same bytes through the recorded runner as run here.
            local = subprocess.run([facts["probe"]], capture_output=True, timeout=RUN_TIMEOUT)
            remote = subprocess.run(facts["emulator"] + [facts["probe"]], env={}, capture_output=True,
                                    timeout=RUN_TIMEOUT)
            self.assertEqual((remote.returncode, remote.stderr), (0, b""))
            self.assertTrue(remote.stdout == local.stdout and len(local.stdout) > 1000,
                            f"{library}'s transcript through run-ssh differs from a local run")

    def test_a_destination_beginning_with_a_dash_is_refused_at_configure(self):
        with tempfile.TemporaryDirectory(prefix="libc-probe-remote-build.") as build:
            configure = subprocess.run(["cmake", "--preset", "glibc-x86_64", "-B", build,
                                        "-DLIBC_PROBE_REMOTE=-oProxyCommand=x"],
                                       cwd=SOURCE, capture_output=True, text=True, timeout=300)
            self.assertNotEqual(configure.returncode, 0)
            self.assertIn("would be taken by ssh as an option", " ".join((configure.stdout + configure.stderr).split()))


MATRIX_TIMEOUT = 900
RELEASE_ROOTS = Path("/var/cache/libc-probe")


def run_matrix(out, *arguments, ssh, source=None, env=None):
    """scripts/matrix (of the checkout <source>, else this one) with every local library skipped, so only the
    --remote hosts run; <env> adds to the environment."""
    matrix = (source or SOURCE) / "scripts" / "matrix"
    libraries = subprocess.run([sys.executable, matrix, "--list-libraries"],
                               capture_output=True, text=True, timeout=60).stdout.split()
    environment = dict(os.environ, LIBC_PROBE_SSH=ssh, **(env or {}))
    return subprocess.run([sys.executable, matrix, "--out", out, "--build-root", out / "root",
                           "--host-build", PROBE.parent.parent, "--skip", ",".join(libraries), *arguments],
                          env=environment, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          timeout=MATRIX_TIMEOUT)


def copy_of_checkout(folder):
    """A git checkout in <folder> of this checkout's tracked files as they are in the working tree."""
    listed = subprocess.run(["git", "-C", SOURCE, "ls-files", "-z"], capture_output=True, check=True, timeout=60)
    for name in filter(None, listed.stdout.decode().split("\0")):
        if (SOURCE / name).is_file():
            (folder / name).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(SOURCE / name, folder / name)
    for command in (["init", "-q"], ["add", "-A"]):
        subprocess.run(["git", "-C", folder, *command], capture_output=True, check=True, timeout=60)
    return folder


def program_farm(folder, hidden):
    """A folder of links to every program in /usr/bin and /bin but the hidden ones: a host without them."""
    folder.mkdir()
    for bin_folder in ("/usr/bin", "/bin", "/usr/sbin"):
        for entry in os.listdir(bin_folder):
            link = folder / entry
            if entry not in hidden and not link.exists():
                link.symlink_to(os.path.join(bin_folder, entry))
    return folder


def dpkg_upstream_version(root, package):
    """The upstream part of <package>'s version in the release root's dpkg database, or None."""
    status = (root / "var" / "lib" / "dpkg" / "status").read_text(errors="replace")
    for block in status.split("\n\n"):
        if f"Package: {package}\n" in block + "\n" and "Status: install ok installed" in block:
            version = next(l.split(": ", 1)[1] for l in block.splitlines() if l.startswith("Version: "))
            return version.split(":")[-1].split("-")[0].split("+")[0]
    return None


def release_roots():
    """Finished release roots that can hold a confined build (a shell, tar, a C++ compiler), root's alone."""
    if not RELEASE_ROOTS.is_dir():
        return []
    roots = []
    for root in sorted(RELEASE_ROOTS.iterdir()):
        if root.name.endswith(".partial") or not root.is_dir() or root.is_symlink():
            continue
        # sshd confines an account only to a folder that root alone can write, up to /.
        components = [root, *root.parents]
        safe = all(p.stat().st_uid == 0 and not p.stat().st_mode & 0o022 for p in components)
        if safe and all((root / p).exists() for p in ("bin/sh", "usr/bin/tar", "usr/bin/c++", "usr/bin/getconf",
                                                      "var/lib/dpkg/status", "tmp", "dev/null")):
            roots.append(root)
    return roots


class HostReports(unittest.TestCase):
    """How the matrix reads what a remote host says about its C library, and the build script's frames."""

    def test_c_library_version_from_each_way_of_asking(self):
        from matrixlib import remote
        glibc_ldd = b"ldd (Debian GLIBC 2.31-13+deb11u11) 2.31\nCopyright (C) 2020 Free Software Foundation, Inc."
        cases = [({"ldd_version": glibc_ldd, "getconf_gnu_libc_version": b"glibc 2.31"}, ("2.31", "ldd --version")),
                 ({"ldd_version": b"musl libc (x86_64)\nVersion 1.2.5", "getconf_gnu_libc_version": b""},
                  ("1.2.5", "ldd --version")),
                 ({"ldd_version": b"sh: ldd: not found", "getconf_gnu_libc_version": b"glibc 2.41"},
                  ("2.41", "getconf GNU_LIBC_VERSION")),
                 ({"ldd_version": b"ldd: unknown option", "freebsd_version": b"14.1-RELEASE"},
                  ("14.1-RELEASE", "freebsd-version")),
                 ({"ldd_version": b"", "getconf_gnu_libc_version": b"", "freebsd_version": b""}, ("unknown", None))]
        for facts, (version, how) in cases:
            with self.subTest(facts=facts):
                self.assertEqual(remote.c_library_version(facts)[:2], (version, how))

    def test_frames_keep_every_byte(self):
        from matrixlib import remote
        transcript = b"line\x00one\r\n\xff\n" + b"12 34\n"
        data = b"uname 5\nLinux" + b"transcript %d\n" % len(transcript) + transcript + b"exit_status 1\n0"
        self.assertEqual(remote.frames(data), {"uname": b"Linux", "transcript": transcript, "exit_status": b"0"})
        with self.assertRaises(ValueError):
            remote.frames(b"no frame here")


class BuiltThere(Scratch):
    """`scripts/matrix --remote NAME=HOST` against the test server."""

    def assert_reports_the_hosts_cxx(self, record):
        """The record names the host's c++ (this machine's) and its --version line, as the build there found it."""
        cxx = record["compiler"]["cxx"]
        self.assertEqual(Path(cxx["path"]).resolve(), Path(shutil.which("c++")).resolve())
        said = subprocess.run(["c++", "--version"], capture_output=True, text=True, timeout=60).stdout
        self.assertEqual(cxx["version_line"], said.splitlines()[0])

    def test_build_there_gives_the_local_transcript_and_the_hosts_facts(self):
        out = self.scratch / "out"
        run = run_matrix(out, "--remote", f"here={SERVER.host}", ssh=SERVER.ssh_command)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        local = subprocess.run([PROBE], capture_output=True, timeout=RUN_TIMEOUT).stdout
        self.assertTrue((out / "here.txt").read_bytes() == local, "the transcript built there differs")
        record = json.loads((out / "here.json").read_text())
        self.assertEqual(record["status"], "ok")
        self.assertEqual(record["remote"]["build_method"], "cmake")
        self.assertEqual(record["version"], os.confstr("CS_GNU_LIBC_VERSION").split()[1])
        self.assertEqual(record["remote"]["uname"].split()[0], os.uname().sysname)
        self.assertEqual(record["target"]["architecture"], os.uname().machine)
        self.assertIn(subprocess.run(["c++", "-dumpfullversion"], capture_output=True, text=True,
                                     timeout=60).stdout.strip(), record["compiler"]["cxx"]["version_line"])
        self.assert_reports_the_hosts_cxx(record)
        self.assertIsNone(record["routines"])
        self.assertEqual(record["transcript"]["bytes"], len(local))
        self.assertIn("here: ran on libc-probe-test", run.stdout)
        # Nothing is left behind on the host.
        self.assertEqual([p for p in Path("/tmp").glob("libc-probe.*") if p.owner() == SERVER.account], [])

    def test_without_cmake_the_host_compilers_build_it(self):
        farm = program_farm(self.scratch / "bin", {"cmake", "ninja"})
        with ssh_server.SshServer(extra_config=[f"SetEnv PATH={farm}"]) as bare:
            out = self.scratch / "out"
            run = run_matrix(out, "--remote", f"bare={bare.host}", ssh=bare.ssh_command)
            subprocess.run([RUN_SSH, f"--ssh={bare.ssh_command}", "--close", bare.host], timeout=RUN_TIMEOUT)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        record = json.loads((out / "bare.json").read_text())
        self.assertEqual(record["remote"]["build_method"], "cc")
        self.assertIn("-fno-builtin", record["flags"]["compile"])
        local = subprocess.run([PROBE], capture_output=True, timeout=RUN_TIMEOUT).stdout
        self.assertTrue((out / "bare.txt").read_bytes() == local, "the transcript built with cc differs")
        self.assert_reports_the_hosts_cxx(record)

    def test_without_cmake_the_build_takes_the_shipped_list_files(self):
        # A checkout whose lists gain, after a comment and an empty line, a flag and a source file that
        # stops the build when compiled with that flag: the build there must fail on it.
        checkout = copy_of_checkout(self.scratch / "checkout")
        probes = checkout / "probes"
        with open(probes / "probe-flags.txt", "a") as flags:
            flags.write("# a flag the list check needs\n\n-DLIBC_PROBE_LIST_CHECK\n")
        sources = (probes / "libc-probe-sources.txt").read_text()
        (probes / "libc-probe-sources.txt").write_text("# checked first\n\nlist_check.cpp\n" + sources)
        (probes / "list_check.cpp").write_text("#ifdef LIBC_PROBE_LIST_CHECK\n"
                                               "#error compiled from the list, with the listed flag\n#endif\n")
        subprocess.run(["git", "-C", checkout, "add", "probes/list_check.cpp"], check=True, timeout=60)
        farm = program_farm(self.scratch / "bin", {"cmake", "ninja"})
        with ssh_server.SshServer(extra_config=[f"SetEnv PATH={farm}"]) as bare:
            out = self.scratch / "out"
            run = run_matrix(out, "--remote", f"listed={bare.host}", ssh=bare.ssh_command, source=checkout)
            subprocess.run([RUN_SSH, f"--ssh={bare.ssh_command}", "--close", bare.host], timeout=RUN_TIMEOUT)
        self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
        self.assertIn("FAILED listed at remote (the build step failed on libc-probe-test)", run.stderr)
        self.assertIn("compiled from the list, with the listed flag", run.stderr)

    def test_the_remote_folder_is_the_one_the_environment_names(self):
        out = self.scratch / "out"
        run = run_matrix(out, "--remote", f"elsewhere={SERVER.host}", ssh=SERVER.ssh_command,
                         env={"LIBC_PROBE_REMOTE_TMPDIR": "/nonexistent/remote-tmp"})
        self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
        self.assertIn("FAILED elsewhere at remote", run.stderr)
        self.assertIn("cannot make a folder under /nonexistent/remote-tmp", run.stderr)

    def test_a_failed_build_fails_the_run_with_its_output(self):
        farm = program_farm(self.scratch / "bin", {"cmake", "ninja", "c++", "g++", "cc", "gcc"})
        with ssh_server.SshServer(extra_config=[f"SetEnv PATH={farm}"]) as bare:
            out = self.scratch / "out"
            run = run_matrix(out, "--remote", f"nocompiler={bare.host}", ssh=bare.ssh_command)
            subprocess.run([RUN_SSH, f"--ssh={bare.ssh_command}", "--close", bare.host], timeout=RUN_TIMEOUT)
        self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
        self.assertIn("FAILED nocompiler at remote (the build step failed on libc-probe-test)", run.stderr)
        self.assertIn("c++", run.stderr)
        self.assertIn("not found", run.stderr)
        record = json.loads((out / "nocompiler.json").read_text())
        self.assertEqual((record["status"], record["remote"]["host"]), ("failed", bare.host))

    def test_an_unreachable_host_fails_the_run_with_its_output(self):
        port = ssh_server.free_port()
        out = self.scratch / "out"
        run = run_matrix(out, "--remote", f"gone={SERVER.host}", ssh=f"{SERVER.ssh_command} -p {port}")
        self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
        self.assertIn("FAILED gone at remote", run.stderr)
        self.assertIn("Connection refused", run.stderr)
        record = json.loads((out / "gone.json").read_text())
        self.assertEqual(record["status"], "failed")
        self.assertFalse((out / "gone.txt").exists())

    def test_bad_remote_arguments(self):
        cases = [("nohost", "expected NAME=HOST"), ("=host", "expected NAME=HOST"),
                 ("a/b=host", "NAME must be"), ("glibc-x86_64=host", "already taken"),
                 ("x=-oProxyCommand=touch", "beginning with '-'")]
        for value, phrase in cases:
            with self.subTest(value=value):
                run = subprocess.run([sys.executable, SOURCE / "scripts" / "matrix", "--out", self.scratch / "o",
                                      "--remote", value], capture_output=True, text=True, timeout=60)
                self.assertEqual(run.returncode, 2, run.stderr)
                self.assertIn(phrase, run.stderr)

    def test_a_confined_release_root_reports_its_own_glibc_and_compiler(self):
        roots = release_roots()
        if not roots:
            self.skipTest(f"no finished release root under {RELEASE_ROOTS}")
        for root in roots:
            with self.subTest(root=root.name):
                with ssh_server.SshServer(chroot=root) as confined:
                    out = self.scratch / f"out-{root.name}"
                    name = f"chroot-{root.name}"
                    run = run_matrix(out, "--remote", f"{name}={confined.host}", ssh=confined.ssh_command)
                    subprocess.run([RUN_SSH, f"--ssh={confined.ssh_command}", "--close", confined.host],
                                   timeout=RUN_TIMEOUT)
                self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
                record = json.loads((out / f"{name}.json").read_text())
                self.assertEqual(record["version"], dpkg_upstream_version(root, "libc6"))
                expected = subprocess.run(["chroot", root, "c++", "-dumpfullversion"], capture_output=True,
                                          text=True, timeout=60).stdout.strip()
                self.assertIn(expected, record["compiler"]["cxx"]["version_line"])
                self.assertEqual(record["transcript"]["lines"], 350)


if __name__ == "__main__":
    if SOURCE is None:
        print("usage: remote_test.py SOURCE_DIR PROBE PROBE_TESTS", file=sys.stderr)
        sys.exit(2)
    reason = ssh_server.unavailable_reason()
    if reason:
        print(f"remote tests skipped: {reason}")
        sys.exit(77)
    # A stopped test run (ctest's timeout sends SIGTERM first) still stops sshd and removes the account.
    def interrupted(signum, frame):
        raise KeyboardInterrupt
    signal.signal(signal.SIGTERM, interrupted)
    try:
        unittest.main(verbosity=2)
    finally:
        if SERVER:
            SERVER.stop()

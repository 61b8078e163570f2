"""A throwaway OpenSSH server on 127.0.0.1 for the remote tests and the benchmark: own keys, config and account."""

import os
import pwd
import secrets
import shutil
import socket
import subprocess
import tempfile
import time
from pathlib import Path

SSHD = "/usr/sbin/sshd"
# Every wait below is bounded by these.
START_TIMEOUT = 10.0
STOP_TIMEOUT = 5.0


def unavailable_reason():
    """Why the server cannot be started here, or None."""
    if os.geteuid() != 0:
        return "not root (the test creates an account and runs sshd)"
    for program in (SSHD, shutil.which("ssh"), shutil.which("ssh-keygen"), shutil.which("useradd")):
        if not program or not os.access(program, os.X_OK):
            return f"{program or 'ssh/ssh-keygen/useradd'} not found (install openssh-server and openssh-client)"
    return None


def free_port():
    """A port on 127.0.0.1 that nothing listens on at the moment."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def kill_processes_of(account):
    """SIGKILL to each process, by id, whose real user is the throwaway account."""
    try:
        uid = pwd.getpwnam(account).pw_uid
    except KeyError:
        return
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/status") as status:
                line = next((l for l in status if l.startswith("Uid:")), "")
            if line.split()[1:2] == [str(uid)]:
                os.kill(int(entry), 9)
        except (OSError, IndexError):
            continue


def run(argv, **kwargs):
    return subprocess.run(argv, check=True, stdin=subprocess.DEVNULL, capture_output=True, timeout=30, **kwargs)


class SshServer:
    """sshd on 127.0.0.1:<free port> letting one throwaway /bin/sh account in with a throwaway key.

    `chroot` confines the account to that folder (ChrootDirectory). `ssh_command` is the value
    for LIBC_PROBE_SSH; `host` the destination to give with it. `extra_config` lines go at the
    end of sshd_config (Match blocks)."""

    def __init__(self, chroot=None, extra_config=()):
        self.chroot = chroot
        self.extra_config = list(extra_config)
        self.folder = None
        self.account = None
        self.process = None
        self.port = None

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()

    def _start(self):
        self.folder = Path(tempfile.mkdtemp(prefix="libc-probe-sshd."))
        os.chmod(self.folder, 0o755)
        Path("/run/sshd").mkdir(mode=0o755, exist_ok=True)
        for key in ("host_key", "client_key"):
            run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", key, "-f", self.folder / key])
        (self.folder / "authorized_keys").write_text((self.folder / "client_key.pub").read_text())
        # A password field of "*" is no password at all, but unlike useradd's "!" not a locked account,
        # which sshd without PAM refuses even for a key.
        name = "lpssh" + secrets.token_hex(4)
        run(["useradd", "--no-create-home", "--home-dir", "/tmp", "--shell", "/bin/sh",
             "--password", "*", "--user-group", name])
        self.account = name
        self.port = free_port()
        config = [
            f"ListenAddress 127.0.0.1:{self.port}",
            f"HostKey {self.folder / 'host_key'}",
            f"PidFile {self.folder / 'sshd.pid'}",
            f"AuthorizedKeysFile {self.folder / 'authorized_keys'}",
            "StrictModes no",
            "UsePAM no",
            "PasswordAuthentication no",
            "KbdInteractiveAuthentication no",
            "PubkeyAuthentication yes",
            f"AllowUsers {name}",
            "PermitRootLogin no",
            "X11Forwarding no",
            "AllowTcpForwarding no",
            "PrintMotd no",
            "MaxSessions 100",
            "MaxStartups 100:30:200",
            "LogLevel ERROR",
        ]
        if self.chroot:
            config.append(f"ChrootDirectory {self.chroot}")
        config += self.extra_config
        (self.folder / "sshd_config").write_text("\n".join(config) + "\n")
        host_public = (self.folder / "host_key.pub").read_text().split()
        (self.folder / "known_hosts").write_text(f"[127.0.0.1]:{self.port} {host_public[0]} {host_public[1]}\n")
        (self.folder / "ssh_config").write_text("\n".join([
            "Host *",
            "  HostName 127.0.0.1",
            f"  Port {self.port}",
            f"  User {name}",
            f"  IdentityFile {self.folder / 'client_key'}",
            "  IdentitiesOnly yes",
            "  IdentityAgent none",
            f"  UserKnownHostsFile {self.folder / 'known_hosts'}",
            "  GlobalKnownHostsFile /dev/null",
            "  StrictHostKeyChecking yes",
            "  CheckHostIP no",
            "  LogLevel ERROR",
        ]) + "\n")
        self.log = open(self.folder / "sshd.log", "wb")
        self.process = subprocess.Popen([SSHD, "-D", "-e", "-f", self.folder / "sshd_config"],
                                        stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log)
        deadline = time.monotonic() + START_TIMEOUT
        while True:
            if self.process.poll() is not None:
                raise RuntimeError(f"sshd exited with status {self.process.returncode}: {self.log_text()}")
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise RuntimeError(f"sshd did not listen on 127.0.0.1:{self.port} within {START_TIMEOUT} s")
                time.sleep(0.05)

    @property
    def ssh_command(self):
        return f"ssh -F {self.folder / 'ssh_config'}"

    host = "libc-probe-test"

    def connection_processes(self):
        """The ids of the sshd processes serving connections: the listener's sshd descendants."""
        parents, names = {}, {}
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    text = stat.read()
            except OSError:
                continue
            names[int(entry)] = text[text.index("(") + 1:text.rindex(")")]
            parents[int(entry)] = int(text.rsplit(")", 1)[1].split()[1])
        served = {self.process.pid}
        for _ in range(8):
            served |= {pid for pid, parent in parents.items() if parent in served and names[pid] == "sshd"}
        served.discard(self.process.pid)
        return sorted(served)

    def log_text(self):
        try:
            return (self.folder / "sshd.log").read_text(errors="replace")
        except OSError:
            return ""

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=STOP_TIMEOUT)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(timeout=STOP_TIMEOUT)
        if self.account:
            # Sessions still open would make userdel refuse; they belong to this account alone.
            kill_processes_of(self.account)
            subprocess.run(["userdel", self.account], stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
            self.account = None
        if getattr(self, "log", None):
            self.log.close()
        if self.folder:
            shutil.rmtree(self.folder, ignore_errors=True)
            self.folder = None

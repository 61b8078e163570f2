"""Running one command of the matrix as a step: its outcome, its output, a bounded wait; a failed step;
and stopping every running step when the run ends early (a signal, a write error)."""

import os
import signal
import subprocess
import threading
import time

# How long a step that was asked to stop may take to end before its whole group is killed.
STOP_GRACE_SECONDS = 10


class RunStopped(Exception):
    """The run is ending early: a step that was running, or about to start, did not finish."""


class _Run:
    """What every step of this run shares: the descriptors each child inherits (the run's locks,
    so that a child left behind still holds them), the steps running, and why the run stopped."""

    def __init__(self):
        self.inherited_fds = ()
        self.running = set()
        self.stopped = None  # (why, signal to send the steps) once the run stops


RUN = _Run()


def inherit(fds):
    """Every child started from now on gets these descriptors (the locks), open at the same numbers,
    named in LIBC_PROBE_LOCK_FDS so that a runner can keep them from a daemon that is meant to
    outlive the step (cmake/run-wine's Wine server)."""
    RUN.inherited_fds = tuple(fds)
    os.environ["LIBC_PROBE_LOCK_FDS"] = " ".join(str(fd) for fd in fds)


def inherited_fds():
    return RUN.inherited_fds


def stop_run(why, signum=signal.SIGTERM):
    """Stops the run: no step starts any more, and each running one's group gets <signum>, then
    SIGKILL if it has not ended after STOP_GRACE_SECONDS. Safe to call from a signal handler: it
    takes no lock (the GIL orders it against Step's registration) and only the first call counts."""
    if RUN.stopped is not None:
        return
    RUN.stopped = (why, signum)
    signal_steps(signum)
    killer = threading.Timer(STOP_GRACE_SECONDS, signal_steps, (signal.SIGKILL,))
    killer.daemon = True
    killer.start()


def run_stopped():
    """Why the run stopped (None while it runs)."""
    return RUN.stopped[0] if RUN.stopped else None


def signal_steps(signum):
    for process in list(RUN.running):
        if process.returncode is None:
            try:
                os.killpg(process.pid, signum)
            except ProcessLookupError:
                pass


class Step:
    """One command's outcome: what ran, how it ended, what it printed, how long it took.

    The command runs in a session of its own, so that on a timeout, or when the run stops, the
    whole group (a runner script and the emulator it started, say) is signalled, not only the
    first process; a terminal's Ctrl-C reaches the matrix alone, which stops the steps itself.

    A step that is running or would start when the run stops raises RunStopped instead of
    returning an outcome, whatever its command did; <stoppable>=False exempts one (the report,
    made from what the run did write)."""

    def __init__(self, name, argv, cwd=None, timeout=None, binary_stdout=False, env=None, stoppable=True):
        self.name = name
        self.argv = [str(a) for a in argv]
        self.status = None
        self.stdout = b""
        self.stderr = b""
        self.problem = None
        start = time.monotonic()
        if stoppable and RUN.stopped:
            raise RunStopped(RUN.stopped[0])
        try:
            process = subprocess.Popen(self.argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE if binary_stdout else subprocess.STDOUT,
                                       start_new_session=True, pass_fds=RUN.inherited_fds)
        except OSError as error:
            self.stderr = str(error).encode()
            self.problem = str(error)
        else:
            if stoppable:
                RUN.running.add(process)
                # A stop that came between the start and the line above found no process to signal.
                if RUN.stopped:
                    signal_steps(RUN.stopped[1])
            try:
                self.stdout, self.stderr = process.communicate(timeout=timeout)
                self.status = process.returncode
                if process.returncode != 0:
                    self.problem = describe_status(process.returncode)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                try:
                    self.stdout, self.stderr = process.communicate(timeout=10)
                except subprocess.TimeoutExpired:
                    # Something left the group and still holds the pipes; what was read is lost.
                    process.kill()
                    process.wait()
                self.problem = f"no exit after {timeout} s"
            finally:
                RUN.running.discard(process)
            self.stderr = self.stderr or b""
            self.stdout = self.stdout or b""
        self.seconds = time.monotonic() - start
        if stoppable and RUN.stopped:
            raise RunStopped(RUN.stopped[0])

    def ok(self):
        return self.problem is None

    def output(self):
        return (self.stdout + self.stderr).decode(errors="replace")


def describe_status(returncode):
    if returncode < 0:
        try:
            return f"killed by signal {signal.Signals(-returncode).name}"
        except ValueError:
            return f"killed by signal {-returncode}"
    return f"exit status {returncode}"


class Failure(Exception):
    """A present library that failed at one step: the step's name, why, the command and its output."""

    def __init__(self, step, why=None):
        super().__init__(why or step.problem)
        self.step_name = step.name
        self.why = why or step.problem
        self.argv = step.argv
        self.text = step.output()

    @classmethod
    def plain(cls, step_name, why, text=""):
        """A failure found by the matrix itself rather than by a command's status."""
        failure = cls.__new__(cls)
        Exception.__init__(failure, why)
        failure.step_name, failure.why, failure.argv, failure.text = step_name, why, [], text
        return failure

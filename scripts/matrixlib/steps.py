"""Running one command of the matrix as a step: its outcome, its output, a bounded wait; and a failed step."""

import os
import signal
import subprocess
import time


class Step:
    """One command's outcome: what ran, how it ended, what it printed, how long it took.

    With a timeout the command runs in a session of its own, so that on expiry the whole group (a
    runner script and the emulator it started, say) is killed, not only the first process."""

    def __init__(self, name, argv, cwd=None, timeout=None, binary_stdout=False, env=None):
        self.name = name
        self.argv = [str(a) for a in argv]
        self.status = None
        self.stdout = b""
        self.stderr = b""
        self.problem = None
        start = time.monotonic()
        try:
            process = subprocess.Popen(self.argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE if binary_stdout else subprocess.STDOUT,
                                       start_new_session=timeout is not None)
        except OSError as error:
            self.stderr = str(error).encode()
            self.problem = str(error)
        else:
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
            self.stderr = self.stderr or b""
            self.stdout = self.stdout or b""
        self.seconds = time.monotonic() - start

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

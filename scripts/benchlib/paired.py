"""Paired runs for the benchmarks: a command and its peer taken in turn, each pair's ratio summarised."""

import fcntl
import os
import statistics
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass

PAIRS = 21


@dataclass
class Run:
    seconds: float
    peak_kib: int  # the largest resident set of the command, 0 when not measured
    written: int  # bytes it wrote to standard output


# A larger pipe than Linux's 64 KB: fewer reads here, fewer waits for the writer.
PIPE_SIZE = 1 << 20
F_SETPIPE_SZ = 1031


def run(argv, ok_statuses=(0,), env=None, memory=False, stdin=None):
    """Runs argv to its end with standard input from the file `stdin` (else /dev/null) and standard output
    into a pipe that this process drains into one buffer and counts (so that gigabytes of output cost no
    disk, and every command writes the same way); its wall time, bytes written and, with `memory`, peak memory. A status outside
    `ok_statuses` ends the benchmark with the command's standard error.

    Peak memory comes from GNU time, which forks the command from its own small process: a child of
    this one would start its count from this interpreter's resident set, which the kernel carries over
    exec. It adds a process start (about a millisecond) to the time, so runs too short for that to
    vanish are timed without it."""
    drain = memoryview(bytearray(PIPE_SIZE))
    with tempfile.TemporaryFile() as errors, tempfile.NamedTemporaryFile("r") as peak, \
            open(stdin or os.devnull, "rb") as given:
        if memory:
            argv = ["/usr/bin/time", "-f", "%M", "-o", peak.name, *argv]
        # The pipe is made and sized before the command starts, so that its first writes find it large.
        output, into = os.pipe()
        try:
            fcntl.fcntl(output, F_SETPIPE_SZ, PIPE_SIZE)
        except OSError:  # above /proc/sys/fs/pipe-max-size for this user: the default size does
            pass
        started = time.perf_counter()
        try:
            process = subprocess.Popen(argv, stdin=given, stdout=into, stderr=errors, env=env)
        finally:
            os.close(into)
        # Read into one buffer, used again for every read: a fresh bytes object per read cost this
        # process an allocation and its page faults per megabyte, and it, not the command, set the
        # pace of a command that writes gigabytes (0.6 s of 2.6 s at 10,000 inputs).
        written = 0
        while count := os.readv(output, [drain]):
            written += count
        os.close(output)
        _, status = os.waitpid(process.pid, 0)
        seconds = time.perf_counter() - started
        process.returncode = os.waitstatus_to_exitcode(status)
        if process.returncode not in ok_statuses:
            errors.seek(0)
            shown = " ".join(map(str, argv))
            sys.exit(f"{os.path.basename(sys.argv[0])}: {shown[:300]} failed (status "
                     f"{process.returncode}): {errors.read().decode(errors='replace')[-2000:]}")
        peak_kib = int(peak.read().split()[-1]) if memory else 0
    return Run(seconds, peak_kib, written)


def paired(subject, peer, pairs=PAIRS):
    """[(subject's Run, peer's Run)] from `pairs` pairs taken in turn; each is a call that runs once.
    Which of the two goes first alternates, so that neither always finds the caches the other left."""
    results = []
    for number in range(pairs):
        if number % 2 == 0:
            first = subject()
            results.append((first, peer()))
        else:
            second = peer()
            results.append((subject(), second))
    return results


def quartiles(values):
    """(first quartile, median, third quartile)."""
    if len(values) == 1:
        return values[0], values[0], values[0]
    low, middle, high = statistics.quantiles(values, n=4, method="inclusive")
    return low, middle, high


def ratio_line(what, subject_name, peer_name, pairs, goal=None, field="seconds"):
    """One line: the median of each side and the median ratio with its interquartile range, beside the goal
    (the median ratio at most `goal`) when there is one. `field` is "seconds" or "peak_kib"."""
    ratios = [getattr(a, field) / getattr(b, field) for a, b in pairs if getattr(b, field) > 0]
    low, middle, high = quartiles(ratios)
    subject_value = statistics.median(getattr(a, field) for a, _ in pairs)
    peer_value = statistics.median(getattr(b, field) for _, b in pairs)
    verdict = ""
    if goal is not None:
        verdict = f"; goal at most {goal}x: {'met' if middle <= goal else 'not met'}"
    return (f"{what}: {subject_name} {show(subject_value, field)} beside {peer_name} {show(peer_value, field)}: "
            f"{middle:.2f}x (IQR {low:.2f}-{high:.2f}x, {len(ratios)} pairs){verdict}")


def show(value, field):
    if field == "peak_kib":
        return f"{value / 1024:.1f} MB"
    return f"{value * 1000:.1f} ms" if value < 1 else f"{value:.2f} s"


def pairs_argument(parser, default=PAIRS):
    """The --pairs option every benchmark takes."""
    parser.add_argument("--pairs", type=int, default=default, metavar="N",
                        help="paired runs per figure, taken in turn (default: %(default)s)")


def check_pairs(parser, arguments):
    if arguments.pairs < 1:
        parser.error(f"--pairs must be at least 1, not {arguments.pairs}")

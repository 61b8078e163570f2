#!/usr/bin/python3
"""A probe whose line of one label differs from run to run, for the shape tests' unstable lines.

Usage: unstable_probe.py PROBE LABEL

Runs PROBE and writes its transcript with the line that starts with LABEL replaced, as dietlibc's
%#3d on an unsigned-char machine does: the label, then random bytes that hold a line break, in
place of the rest of that line and the whole of the next one. Exits 0 whatever happens, as the
probe does. Started by Debian's own python3, not one found on PATH, whose wrapper (a shell
script, as a version manager installs) could write to standard error, which the tests hold empty.
"""
import os
import random
import subprocess
import sys


def main():
    probe, label = sys.argv[1], sys.argv[2].encode()
    transcript = subprocess.run([probe], stdout=subprocess.PIPE, stdin=subprocess.DEVNULL).stdout
    lines = transcript.split(b"\n")
    for number, line in enumerate(lines):
        if line.startswith(label):
            noise = bytearray(os.urandom(48).replace(b"\n", b""))
            noise.insert(random.randrange(len(noise)), ord("\n"))
            lines[number:number + 2] = [label + bytes(noise)]
            break
    try:
        os.write(1, b"\n".join(lines))
    except OSError:
        pass


main()

"""Edited copies of a transcript for the comparison benchmarks: the base changed the way libraries differ."""

import random


def variant(lines, seed):
    """The base transcript edited the way libraries differ: another true value in the sweep, about 2% of
    lines with another last character, now and then a line missing or a stray one added."""
    rng = random.Random(seed)
    digit = rng.choice(("2048", "4", "1", "8"))
    out = []
    for line in lines:
        line = line.replace("isdigit=2048", "isdigit=" + digit)
        if rng.randrange(50) == 0 and line:
            line = line[:-1] + chr(ord("a") + rng.randrange(26))
        if rng.randrange(400) == 0:
            continue
        out.append(line)
        if rng.randrange(400) == 0:
            out.append(f"stray line {rng.randrange(1 << 32)}")
    return out


def write(path, lines):
    path.write_text("".join(line + "\n" for line in lines), encoding="latin-1")
    return path

"""Two runs of the same probe held against each other: the lines that differ between them, and the
lines the toolchain file says differ."""


def lines(transcript):
    """A transcript's lines without their line ends (LF or CRLF); a last line without one counts."""
    found = transcript.split(b"\n")
    if found and found[-1] == b"":
        found.pop()
    return [line[:-1] if line.endswith(b"\r") else line for line in found]


def text(line):
    """A line as JSON can hold it: UTF-8, with any other byte as a \\xNN escape, so that two
    different bytes never read alike."""
    return line.decode("utf-8", errors="backslashreplace")


def differing_lines(first, second):
    """[{"line": N, "runs": [first run's text, second run's text]}] for each line (N from 1) that the
    two transcripts hold differently; a line past the end of one run's transcript is "" there."""
    if first == second:
        # The usual case, told without splitting either into lines.
        return []
    ones, twos = lines(first), lines(second)
    differ = []
    for number in range(max(len(ones), len(twos))):
        one = ones[number] if number < len(ones) else b""
        two = twos[number] if number < len(twos) else b""
        if one != two or (number < len(ones)) != (number < len(twos)):
            differ.append({"line": number + 1, "runs": [text(one), text(two)]})
    return differ


def stated(entry):
    """What the toolchain file states of lines that differ from run to run (libc_probe_unstable_lines,
    as the registry lists it): {"labels", "because"}, or None when it states none."""
    labels = entry.get("unstable_lines") or []
    return {"labels": list(labels), "because": entry.get("unstable_because") or ""} if labels else None


def unseen_labels(statement, differing):
    """The stated labels that start no line of the first run among the differing ones."""
    if not statement:
        return []
    return [label for label in statement["labels"]
            if not any(entry["runs"][0].startswith(label) for entry in differing)]


def second_run_failed(again):
    """Why a failed second run fails the library, where the first run passed."""
    return (f"the second run: {again.problem or 'the probe wrote to stderr, which it never does'}; "
            "the first run of the same build passed")


def numbers(differing):
    return ", ".join(str(entry["line"]) for entry in differing)


def report(record):
    """The lines of the run's output about a library's unstable lines: those that differed, by probe,
    with the toolchain file's reason; a stated label whose lines did not differ this time."""
    said = []
    statement = record.get("unstable_stated")
    because = f" (stated: {statement['because']})" if statement else ""
    if record["unstable"]:
        said.append(f"lines {numbers(record['unstable'])} differed between its two runs{because}")
    block = record["extended"]
    if block.get("status") == "ok" and block["unstable"]:
        said.append(f"extended: lines {numbers(block['unstable'])} differed between its two runs")
    for label in unseen_labels(statement, record["unstable"]):
        said.append(f"note: the toolchain file states that lines starting {label!r} differ from run to "
                    "run, but the two runs wrote them alike")
    return said

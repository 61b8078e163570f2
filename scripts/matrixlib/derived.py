"""What a run derives from a file a build made (a tool's report on a probe, a linker map's parsed result),
kept beside that file under its identity and the parser's version, so that a warm run reads neither again."""

import functools
import hashlib
import json
import os
import shutil
from pathlib import Path

from .compiler_versions import file_identity
from .results import keep_quietly
from .steps import Failure, Step

# The modules whose code turns a file into what is kept: a change to any of them is a new parser.
PARSERS = ("describe.py", "sizes.py", "derived.py")


@functools.lru_cache(maxsize=None)
def parser_version():
    """The digest of the parsing modules' own source."""
    digest = hashlib.sha256()
    for name in PARSERS:
        digest.update((Path(__file__).parent / name).read_bytes())
    return digest.hexdigest()


def identity(path):
    """(device, inode, size, modification and change times) of <path>; the change time moves with every
    write, rename or touch and cannot be set back. None when it cannot be read."""
    try:
        stat = os.stat(path)
    except OSError:
        return None
    return [stat.st_dev, stat.st_ino, stat.st_size, stat.st_mtime_ns, stat.st_ctime_ns]


def store(path, kind):
    """The file that keeps <kind> of <path>: beside it, <path>.<kind>.json."""
    return Path(f"{path}.{kind}.json")


def kept(path, kind, inputs, compute):
    """compute()'s value (JSON data) for the file <path> and <inputs> (JSON data: everything besides the
    file that the value depends on); what an earlier run kept when the file, the inputs and the parser
    are the same. A file that changed while it was read is not kept."""
    own = identity(path)
    if own is None:
        return compute()
    key = [parser_version(), own, hashlib.sha256(json.dumps(inputs, sort_keys=True).encode()).hexdigest()]
    kept_at = store(path, kind)
    try:
        found = json.loads(kept_at.read_text())
        if found["key"] == key:
            return found["value"]
    except (OSError, ValueError, KeyError, TypeError):
        pass
    value = compute()
    if identity(path) == own:
        keep_quietly(kept_at, json.dumps({"key": key, "value": value}))
    return value


@functools.lru_cache(maxsize=None)
def tool_identity(tool):
    """The identity of the program <tool> names (on PATH unless a path): another binutils reports otherwise."""
    found = shutil.which(tool)
    return file_identity(found) if found else None


def tool_report(step_name, kind, argv, program, timeout):
    """The standard output of <argv> (a tool such as readelf or objdump and its options), run on
    <program>, which ends it; kept beside the program as <program>.<kind>.json."""
    tool = os.path.basename(argv[0])

    def run():
        step = Step(step_name, [*argv, program], timeout=timeout, binary_stdout=True)
        if not step.ok():
            raise Failure(step, f"{tool}: {step.problem}")
        return step.stdout.decode(errors="replace")

    return kept(program, kind, [list(map(str, argv)), tool_identity(argv[0])], run)

"""One library's work, the same sequence for every kind: build, run, describe, the extended probe, and
its files written; a failure at any step is written as its record."""

from .failure_steps import DESCRIBE
from .outcome import FAILED, OK, Outcome
from .results import failure_record, write_failure, write_success
from .steps import Failure


def probe_library(kind, name, found):
    """<kind>: the library's kind (local.LocalKind, local.PrefixKind, remote.RemoteKind); <found>: what
    its detect found. Returns (its Outcome, what writes its files): the writing is left to the caller,
    so that a worker need not wait for the disk before the next library. RunStopped goes to the
    caller, and WriteError from the writing."""
    ctx = kind.ctx
    steps = []
    try:
        built = kind.build(name, found, steps)
        runs = kind.run(name, built, steps)
        record = kind.describe(name, built, runs)
    except kind.FACT_ERRORS as error:
        failure = Failure.plain(DESCRIBE, f"{type(error).__name__}: {error}")
    except Failure as raised:
        failure = raised
    else:
        record["extended"], extended_transcript = kind.extended(name, built, steps)
        return (Outcome(OK, steps, built.reconfigured, record),
                lambda: write_success(ctx.out, name, runs.first, record, extended_transcript))
    record = failure_record(name, failure, ctx.run, ctx.relative) | kind.failure_additions(name)
    return Outcome(FAILED, steps, failure=failure), lambda: write_failure(ctx.out, name, record)

"""What one library's work in the pool came to."""

from dataclasses import dataclass, field
from typing import Optional

OK = "ok"
FAILED = "failed"
# The run stopped before the library was finished; nothing of it was written.
NOT_FINISHED = "not finished"
# Its results could not be written (a WriteError), which stops the run.
UNWRITTEN = "unwritten"


@dataclass
class Outcome:
    status: str
    steps: list = field(default_factory=list)
    # Why its build tree was configured afresh, if it was.
    reconfigured: Optional[str] = None
    record: Optional[dict] = None
    failure: Optional[Exception] = None  # a Failure when failed, the WriteError when unwritten

"""The run's lines about each library: what ran (standard output), what failed or warns (standard error)."""

import sys
from pathlib import Path

from . import extended, unstable


def indent(text):
    return "\n".join("    " + line for line in text.rstrip("\n").splitlines())


def print_libraries(results, remote_hosts):
    for name in results.names:
        entry = results.entries[name]
        record = results.records.get(name)
        if record and name in remote_hosts:
            print(f"matrix: {name}: ran on {remote_hosts[name]}, {record['transcript']['lines']} lines, exit "
                  f"status {record['exit_status']}, C library {record['version']}, built with "
                  f"{record['remote']['build_method']}")
        elif record:
            sources = sorted({Path(o.get("bound_at_run_time_to") or o["defined_in"] or "?").name
                              for o in record["routines"].values()})
            print(f"matrix: {name}: ran, {record['transcript']['lines']} lines, exit status "
                  f"{record['exit_status']}, {record['linkage']}, routines from {', '.join(sources)}")
            if record["extended"]["status"] == "ok":
                print(f"matrix: {name}: {extended.summary(record['extended'])}")
            for line in unstable.report(record):
                print(f"matrix: {name}: {line}")
        elif name in results.skipped:
            print(f"matrix: skipped {results.skipped[name]}")
        elif entry["status"] == "not refreshed":
            earlier = (f"its results are from {entry['earlier_date']}, status {entry['earlier_status']}"
                       if "earlier_status" in entry else "it has no earlier results")
            print(f"matrix: not refreshed: {name} ("
                  + (f"{entry['reason']}; " if "reason" in entry else "") + f"{earlier})")
    for name in results.names:
        block = results.records[name]["extended"] if name in results.records else {}
        if block.get("status") == "failed":
            print(f"matrix: WARNING {name}: the extended probe failed at {block['failure']['step']} "
                  f"({block['failure']['problem']}); its first probe's result stands", file=sys.stderr)
    for name, failure in results.failures.items():
        print(f"matrix: FAILED {name} at {failure.step_name} ({failure.why}): "
              f"{' '.join(failure.argv)}", file=sys.stderr)
        print(indent(failure.text), file=sys.stderr)

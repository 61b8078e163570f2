"""The one builder of a library's ok record (<name>.json): the fields every kind writes, in one order,
with what a kind adds (a --prefix library's folder, a remote host's block)."""

from .results import SCHEMA_VERSION, sha256


def ok_record(name, ctx, transcript, facts, probe_sha256, additions=None):
    """<facts>: the kind's description of its build and program, from `version` to `size`."""
    return {
        "schema_version": SCHEMA_VERSION,
        "library": name,
        "status": "ok",
        **facts,
        "transcript": {"file": f"{name}.txt", "sha256": sha256(transcript),
                       "lines": transcript.count(b"\n"), "bytes": len(transcript)},
        "run": ctx.run | {"probe_sha256": probe_sha256},
        **(additions or {}),
    }

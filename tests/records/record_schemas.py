"""Checks a file the matrix or configure writes against its JSON Schema, the *.schema.json beside its writer."""

import json
from pathlib import Path

try:
    import jsonschema
except ImportError as error:  # pragma: no cover - a machine without scripts/install-libraries' packages
    raise ImportError(f"{error}: the record tests need Debian's python3-jsonschema (scripts/install-libraries) "
                      "and the python3 it belongs to (/usr/bin/python3)") from None

SOURCE = Path(__file__).resolve().parents[2]
# Each file's schema, by the file's name: a library's record is any other <name>.json.
RECORD = SOURCE / "scripts" / "matrixlib" / "record.schema.json"
MANIFEST = SOURCE / "scripts" / "matrixlib" / "matrix.schema.json"
FACTS = SOURCE / "cmake" / "libc-probe-facts.schema.json"
SCHEMA_FILES = (RECORD, MANIFEST, FACTS)


def load_schemas():
    return {path: json.loads(path.read_text()) for path in SCHEMA_FILES}


SCHEMAS = load_schemas()
# The manifest names the record's schema (its hosts, its failure steps): each resolves by its $id.
STORE = {schema["$id"]: schema for schema in SCHEMAS.values()}


def validator(schema_path):
    schema = SCHEMAS[Path(schema_path)]
    resolver = jsonschema.RefResolver.from_schema(schema, store=STORE)
    return jsonschema.Draft202012Validator(schema, resolver=resolver)


def schema_of(path):
    name = Path(path).name
    if name == "matrix.json":
        return MANIFEST
    if name == "libc-probe-facts.json":
        return FACTS
    return RECORD


def problems(value, schema_path):
    """Each way <value> breaks the schema, as "at PATH: MESSAGE" (empty when it matches)."""
    found = sorted(validator(schema_path).iter_errors(value), key=lambda e: list(e.absolute_path))
    return [f"at /{'/'.join(str(p) for p in error.absolute_path)}: {shortened(error.message)}" for error in found]


def shortened(message, most=300):
    """A message that quotes a whole record is cut to its start and end."""
    return message if len(message) <= most else f"{message[:most // 2]} ... {message[-most // 2:]}"


def read_checked(path):
    """The JSON in <path>, which must match its schema (AssertionError naming each mismatch)."""
    value = json.loads(Path(path).read_text())
    found = problems(value, schema_of(path))
    if found:
        raise AssertionError(f"{path} does not match {schema_of(path).relative_to(SOURCE)}:\n  "
                             + "\n  ".join(found))
    return value

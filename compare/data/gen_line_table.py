#!/usr/bin/env python3
"""Turns a line table (a probe's lines.tsv) into C++ data for libc-compare and JSON for the scripts.

The one reader of the table's text: it expands ranged rows, checks every row and writes constant data,
so nothing is parsed when the program starts. A malformed table fails the build with FILE:LINE: why
and exit status 2.

--probe extended reads the extended probe's table (extended-lines.tsv): its groups, its separator
`arrow` (" => "), the classes implementation-defined, recommended and annex-f, and expected texts that
are patterns, checked here (the matcher is compare/src/expected_pattern.cpp):
  alternatives separated by " || ", each optionally opening with conditions on the transcript's facts,
  "[NAME=VALUE,NAME=VALUE] " (NAME as a `fact NAME => VALUE` row of the table has it); in the text,
  {*} is any text, {a|b|...} one of the literal texts, {{ and }} are literal braces; all else is literal.
Its first row is the header line, whose text `libc-probe-extended N` gives the table's version N.
"""
import argparse
import json
import re
import sys
from pathlib import Path

COLUMNS = ["run_order", "group", "code", "label", "call", "results", "separator", "sets",
           "standard", "expected", "clause", "strict_standard", "strict_expected", "strict_clause"]
STANDARDS = {"fixed": "Fixed", "unspecified": "Unspecified", "undefined": "Undefined", "locale": "Locale",
             "implementation-defined": "ImplementationDefined", "recommended": "Recommended",
             "annex-f": "AnnexF"}
# The classes only the extended probe's judgement knows.
EXTENDED_STANDARDS = {"implementation-defined", "recommended", "annex-f"}
# Classes whose row must say what the standard requires; the others may give the fields it still fixes.
NEEDS_PATTERN = {"fixed", "recommended", "annex-f"}
SEPARATORS = {"none": "None", "space": "Space", "equals": "Equals", "colons": "Colons", "arrow": "Arrow"}
PROBES = {"first": "First", "extended": "Extended"}
HEADER_TEXT = re.compile(r"libc-probe-extended ([0-9]+)")
I_BASES = {"dec": 10, "hex": 16}
# {code:%02x}: the row's code as printf writes it with that conversion.
PLACEHOLDER = re.compile(r"\{code:(%[-+ #0]*[0-9]*[dxX])\}")
EXPANDED = ["label", "call", "results", "expected", "clause", "strict_expected", "strict_clause"]
# In the first probe's expected texts: {i} and {i:x}, the cell i; {-1945:x}, an int as %x writes it for the
# target's width of int (compare/src/judgement.cpp), so the value must be an int of 16 bits too.
FIRST_PLACEHOLDER = re.compile(r"\{(?:i|i:x|(-?[0-9]+):x)\}")
INT16 = range(-32768, 32768)


class TableError(Exception):
    pass


def span(text, what, parse):
    """"a" or "a-b" as (first, last); parse reads one bound."""
    first, dash, last = text.partition("-")
    try:
        bounds = (parse(first), parse(last) if dash else parse(first))
    except ValueError:
        raise TableError(f"{what} '{text}' is neither a number nor a range first-last") from None
    if bounds[1] < bounds[0]:
        raise TableError(f"{what} range '{text}' runs backwards")
    return bounds


def expand(text, code, column):
    if code is None:
        if "{code" in text:
            raise TableError(f"{column} names {{code}} but the row has no code")
        return text
    expanded = PLACEHOLDER.sub(lambda m: m.group(1) % code, text)
    if "{code" in expanded:
        raise TableError(f"{column} holds a {{code...}} that is not {{code:%FORMAT}} with d, x or X")
    return expanded


def pattern_alternatives(pattern):
    """The top-level " || " alternatives of a pattern (outside {...}; brackets are the probe's own text)."""
    parts, depth, start, k = [], 0, 0, 0
    while k < len(pattern):
        if pattern.startswith("{{", k) or pattern.startswith("}}", k):
            k += 2
            continue
        ch = pattern[k]
        if ch == "{":
            depth += 1
        elif ch == "}" and depth:
            depth -= 1
        elif depth == 0 and pattern.startswith(" || ", k):
            parts.append(pattern[start:k])
            k += 4
            start = k
            continue
        k += 1
    parts.append(pattern[start:])
    return parts


def check_pattern(pattern, facts, column):
    """Raises TableError where the pattern is not one of the language's; returns the fact names it reads."""
    read = set()
    for alternative in pattern_alternatives(pattern):
        if alternative == "":
            raise TableError(f"{column} '{pattern}' has an empty alternative around ' || '")
        text = alternative
        if text.startswith("["):
            close = text.find("] ")
            if close < 0:
                raise TableError(f"{column} '{pattern}': conditions '[...]' end with '] ' before the text")
            for condition in text[1:close].split(","):
                name, equals, value = condition.partition("=")
                if not equals or not name or not value:
                    raise TableError(f"{column} '{pattern}': condition '{condition}' is not NAME=VALUE")
                if name not in facts:
                    raise TableError(f"{column} '{pattern}': condition on '{name}', which no fact row gives "
                                     f"(facts: {', '.join(sorted(facts)) or 'none'})")
                read.add(name)
            text = text[close + 2:]
        k = 0
        while k < len(text):
            if text.startswith("{{", k) or text.startswith("}}", k):
                k += 2
            elif text[k] == "{":
                close = text.find("}", k)
                inner = text[k + 1:close] if close >= 0 else ""
                if close < 0 or "{" in inner:
                    raise TableError(f"{column} '{pattern}': a '{{' without its '}}' (write {{{{ for a brace)")
                if inner != "*" and "|" not in inner:
                    raise TableError(f"{column} '{pattern}': '{{{inner}}}' is neither {{*}} nor {{a|b}} "
                                     "(write {{ and }} for braces)")
                k = close + 1
            elif text[k] == "}":
                raise TableError(f"{column} '{pattern}': a lone '}}' (write }}}} for a brace)")
            else:
                k += 1
    return read


def pattern_parts(pattern):
    """A checked pattern as libc-compare's matcher parses it (compare/src/expected_pattern.cpp), so that the
    program reads it parsed: per alternative its text after the conditions, its conditions (name, value)
    and its pieces (kind, text): a run of literal bytes; a brace written twice, a literal of its own, the
    one brace; {*}, Any; {a|b}, Choice, its texts with '|' between."""
    alternatives = []
    for text in pattern_alternatives(pattern):
        conditions = []
        if text.startswith("["):
            close = text.find("] ")
            conditions = [tuple(condition.partition("=")[::2]) for condition in text[1:close].split(",")]
            text = text[close + 2:]
        pieces, k = [], 0
        while k < len(text):
            if text[k] not in "{}":
                end = min((at for at in (text.find("{", k), text.find("}", k)) if at >= 0), default=len(text))
                pieces.append(("Literal", text[k:end]))
                k = end
            elif text.startswith("{{", k) or text.startswith("}}", k):
                pieces.append(("Literal", text[k]))
                k += 2
            else:  # a '{' and its '}' (check_pattern refused any other brace)
                close = text.find("}", k)
                inner = text[k + 1:close]
                pieces.append(("Any", "") if inner == "*" else ("Choice", inner))
                k = close + 1
        alternatives.append((text, conditions, pieces))
    return alternatives


def verdict(standard, expected, clause, column, probe):
    if standard not in STANDARDS:
        raise TableError(f"unknown {column} '{standard}' (one of {', '.join(STANDARDS)})")
    if probe == "first" and standard in EXTENDED_STANDARDS:
        raise TableError(f"{column} {standard} is a class of the extended probe's table only")
    if standard == "undefined" and expected:
        raise TableError(f"{column} undefined takes no expectation")
    if expected == "" and (standard in NEEDS_PATTERN if probe == "extended" else standard != "undefined"):
        raise TableError(f"{column} {standard} needs an expectation")
    if not clause:
        raise TableError(f"{column} {standard} needs a clause")
    if probe == "first":
        check_first_placeholders(expected, column)
    return {"standard": standard, "expected": expected, "clause": clause}


def check_first_placeholders(expected, column):
    """Every brace of a first-probe expectation opens {i}, {i:x} or {VALUE:x}, VALUE an int of any width."""
    at = expected.find("{")
    while at >= 0:
        found = FIRST_PLACEHOLDER.match(expected, at)
        if not found:
            raise TableError(f"{column} '{expected}': a brace that opens none of {{i}}, {{i:x}}, {{VALUE:x}}")
        if found.group(1) is not None and int(found.group(1)) not in INT16:
            raise TableError(f"{column} '{expected}': {found.group(0)} is no int of 16 bits "
                             f"({INT16.start} to {INT16.stop - 1})")
        at = expected.find("{", found.end())


def shown_i(results):
    """Where a line shows the cell i and in which base, from its result fields."""
    fields = [f.split(":", 1) for f in results.split()]
    if any(len(f) != 2 or not f[0] or not f[1] for f in fields):
        raise TableError(f"results '{results}' are not name:kind fields")
    kinds = [kind for name, kind in fields if name == "i"]
    if not kinds:
        return {"where": "none", "base": 10}
    if len(kinds) > 1 or kinds[0] not in I_BASES:
        raise TableError(f"results '{results}': the field i is one field, dec or hex")
    return {"where": "result" if len(fields) == 1 else "field", "base": I_BASES[kinds[0]]}


def sets_i(sets, call):
    """The value the call gives i before the library runs; the call's C must say the same."""
    said = re.match(r"i = (-?[0-9]+);", call)
    if not sets:
        if said:
            raise TableError(f"the call sets i ({said.group(0)}) but sets is empty")
        return None
    match = re.fullmatch(r"i=(-?[0-9]+)", sets)
    if not match:
        raise TableError(f"sets '{sets}' is not i=VALUE")
    if not said or said.group(1) != match.group(1):
        raise TableError(f"sets {sets} but the call does not start with i = {match.group(1)};")
    return int(match.group(1))


def rows_of(fields, next_run, probe):
    """The table rows one line of the file stands for."""
    f = dict(zip(COLUMNS, fields))
    first, last = span(f["run_order"], "run_order", int)
    if first != next_run:
        raise TableError(f"run order {f['run_order']} out of sequence (expected {next_run} next)")
    if f["code"]:
        low, high = span(f["code"], "code", lambda t: int(t, 0))
        if high - low != last - first:
            raise TableError(f"code {f['code']} and run_order {f['run_order']} cover different counts")
        codes = range(low, high + 1)
    elif last != first:
        raise TableError(f"run_order {f['run_order']} is a range but the row has no code range")
    else:
        codes = [None]
    if f["separator"] not in SEPARATORS:
        raise TableError(f"unknown separator '{f['separator']}' (one of {', '.join(SEPARATORS)})")
    if probe == "first" and (f["separator"] == "colons") != f["label"].endswith(":"):
        raise TableError("separator colons goes with a label that ends in ':', and only with one")
    if f["separator"] == "colons" and not f["label"].endswith(":"):
        raise TableError("separator colons goes with a label that ends in ':'")
    if not f["group"] or not f["label"] or not f["call"]:
        raise TableError("empty group, label or call")
    rows = []
    for offset, code in enumerate(codes):
        e = {column: expand(f[column], code, column) for column in EXPANDED}
        posix = verdict(f["standard"], e["expected"], e["clause"], "standard", probe)
        if f["strict_standard"]:
            strict = verdict(f["strict_standard"], e["strict_expected"], e["strict_clause"], "strict_standard",
                             probe)
        elif e["strict_expected"] or e["strict_clause"]:
            raise TableError("strict_expected or strict_clause without strict_standard")
        else:
            strict = posix
        rows.append({"run_order": first + offset, "group": f["group"], "code": code, "label": e["label"],
                     "call": e["call"], "results": e["results"], "separator": f["separator"],
                     "i": shown_i(e["results"]), "sets_i": sets_i(f["sets"], e["call"]),
                     "posix": posix, "strict": strict})
    return rows


def fact_name(row):
    """The fact a row of the extended table's facts group gives ("fact CHAR_BIT" gives CHAR_BIT)."""
    return row["label"][len("fact "):] if row["label"].startswith("fact ") else row["label"]


def check_extended(rows, numbers, path):
    """The extended table's own rules: a header row that gives the version, and patterns that parse and
    read only facts the table has. Returns the version."""
    facts = {fact_name(r) for r in rows if r["group"] == "facts"}
    for row in rows:
        try:
            for reading in ("posix", "strict"):
                if row[reading]["expected"]:
                    check_pattern(row[reading]["expected"], facts,
                                  "expected" if reading == "posix" else "strict_expected")
        except TableError as error:
            raise TableError(f"{path}:{numbers[row['run_order']]}: {error}") from None
    # The header row: its expected text the whole line "libc-probe-extended N", or, under the label
    # "libc-probe-extended", the N alone.
    header = rows[0]
    text = header["posix"]["expected"]
    if header["label"] == "libc-probe-extended" and text.isdigit():
        text = "libc-probe-extended " + text
    version = HEADER_TEXT.fullmatch(text) if header["group"] == "header" else None
    if not version or header["posix"]["standard"] != "fixed":
        raise TableError(f"{path}:{numbers[1]}: the first row is the header: group header, fixed, "
                         "expected 'libc-probe-extended N'")
    return int(version.group(1))


def read_table(path, probe="first"):
    rows, header_seen, by_label, numbers = [], False, {}, {}
    with open(path, encoding="utf-8", newline="") as table:
        text = table.read()
    for number, line in enumerate(text.split("\n"), 1):
        if not line or line.startswith("#"):
            continue
        fields = line.rstrip("\r").split("\t")
        try:
            if not header_seen:
                if fields != COLUMNS:
                    raise TableError("the header is not the columns " + " ".join(COLUMNS))
                header_seen = True
                continue
            if len(fields) != len(COLUMNS):
                raise TableError(f"{len(fields)} fields, not {len(COLUMNS)}")
            for row in rows_of(fields, len(rows) + 1, probe):
                numbers[row["run_order"]] = number
                # A line is found by its label, so rows that share one must share what it tells.
                seen = by_label.setdefault(row["label"], row)
                if (seen["group"], seen["separator"]) != (row["group"], row["separator"]):
                    raise TableError(f"label '{row['label']}' of run order {row['run_order']} has another "
                                     f"group or separator than at run order {seen['run_order']}")
                rows.append(row)
        except TableError as error:
            raise TableError(f"{path}:{number}: {error}") from None
    if not rows:
        raise TableError(f"{path}: no rows")
    version = check_extended(rows, numbers, path) if probe == "extended" else 0
    return rows, version


def c_bytes(data):
    """A C string literal of the bytes `data`."""
    out = []
    for byte in data:
        ch = chr(byte)
        if ch in '"\\?':
            out.append("\\" + ch)
        elif 0x20 <= byte < 0x7f:
            out.append(ch)
        else:
            out.append(f"\\{byte:03o}")
    return '"' + "".join(out) + '"'


def c_string(text):
    return c_bytes(text.encode("utf-8"))


def label_ids(rows):
    """Each distinct label's id: 0, 1, ... in the order the labels first appear in the rows. libc-compare
    places lines by these ids (compare/src/placement.cpp), the table's labels first."""
    ids = {}
    for row in rows:
        ids.setdefault(row["label"], len(ids))
    return ids


def label_trie(rows):
    """The labels' trie, its chains of bytes where no label ends and nothing branches drawn into their
    edges, breadth first from the root (node 0): per node the label that ends there (its group and
    separator, from the first row with that label; rows that share a label share both) or None, its
    depth, and its children as (byte, the bytes after it, node) in byte order. A label's end also holds
    its id (label_ids())."""
    children, ends, depths = [{}], [None], [0]
    ids = label_ids(rows)
    for row in rows:
        at = 0
        for byte in row["label"].encode("utf-8"):
            if byte not in children[at]:
                children[at][byte] = len(children)
                children.append({})
                ends.append(None)
                depths.append(depths[at] + 1)
            at = children[at][byte]
        if ends[at] is None:
            ends[at] = (row["group"], row["separator"], ids[row["label"]])
    if max(depths) > 0xffff:
        raise TableError("a label is too long for the label trie's 16-bit depths")

    def kept(at):
        return at == 0 or ends[at] is not None or len(children[at]) != 1

    def edge(byte, child):
        rest = []
        while not kept(child):
            (next_byte, child), = children[child].items()
            rest.append(next_byte)
        return byte, bytes(rest), child

    # Numbered breadth first, so that a node's children are neighbours.
    order, number, edges = [0], {0: 0}, {}
    for at in order:
        edges[at] = [edge(byte, child) for byte, child in sorted(children[at].items())]
        for _, _, child in edges[at]:
            number[child] = len(order)
            order.append(child)
    return [{"end": ends[at], "depth": depths[at],
             "children": [(byte, rest, number[child]) for byte, rest, child in edges[at]]} for at in order]


def label_trie_source(rows, probe):
    """The C++ arrays of the label trie (LabelNode and LabelEdge of table_data.h) and the bytes its edges
    hold after their first, one after another."""
    groups = "" if probe == "first" else f", Probe::{PROBES[probe]}"
    nodes, edges, node_lines, edge_lines, rests = label_trie(rows), 0, [], [], bytearray()
    for node in nodes:
        end = node["end"]
        group = f"group_named({c_string(end[0])}{groups})" if end else "Group::Other"
        separator = f"Separator::{SEPARATORS[end[1]]}" if end else "Separator::None"
        node_lines.append(f"    {{{edges}, {len(node['children'])}, {node['depth']}, {'true' if end else 'false'}, "
                          f"{group}, {separator}, {end[2] if end else 0}}},")
        edges += len(node["children"])
        for byte, rest, child in node["children"]:
            edge_lines.append(f"    {{{byte}, {child}, {{{len(rests)}, {len(rest)}}}}},")
            rests += rest
    return nodes, edges, node_lines, edge_lines, bytes(rests)


def cpp_source(rows, table_name, namespace, name, probe="first", version=0, routines=()):
    strings, pool = {}, []

    def ref(text):
        # Each distinct text once (256 classification rows share a handful of clauses), at its offset in
        # one array of them all: an offset needs no relocation when the program is loaded, and its size
        # no strlen.
        if text not in strings:
            at = sum(len(t.encode("utf-8")) for t in pool[-1:]) + (strings[pool[-1]][0] if pool else 0)
            strings[text] = (at, len(text.encode("utf-8")))
            pool.append(text)
        at, size = strings[text]
        return f"{{{at}, {size}}}"

    def json_ref(text):
        # The text as libc-compare's JSON writes a string (nlohmann's dump(): UTF-8 kept, the controls
        # escaped), so that it is copied, not escaped, at every run.
        return ref(json.dumps(text, ensure_ascii=False))

    alternative_lines, condition_lines, piece_lines, parsed = [], [], [], {}

    def pattern_data(expected):
        # The pattern's parts, appended to the table's arrays of them once (a strict reading most often
        # shares its row's pattern): (its first alternative, how many).
        if probe != "extended" or not expected:
            return 0, 0
        if expected in parsed:
            return parsed[expected]
        first = len(alternative_lines)
        for text, conditions, pieces in pattern_parts(expected):
            alternative_lines.append(f"    {{{ref(text)}, {len(condition_lines)}, {len(conditions)}, "
                                     f"{len(piece_lines)}, {len(pieces)}}},")
            condition_lines.extend(f"    {{{ref(name)}, {ref(value)}}}," for name, value in conditions)
            piece_lines.extend(f"    {{PatternPiece::Kind::{kind}, {ref(text)}}}," for kind, text in pieces)
        parsed[expected] = first, len(alternative_lines) - first
        return parsed[expected]

    def verdict_data(v):
        first, count = pattern_data(v["expected"])
        return (f"{{Standard::{STANDARDS[v['standard']]}, {ref(v['expected'])}, {ref(v['clause'])}, "
                f"{'true' if probe == 'extended' else 'false'}, {json_ref(v['expected'])}, {json_ref(v['clause'])}, "
                f"{first}, {count}}}")

    groups = "" if probe == "first" else f", Probe::{PROBES[probe]}"

    lines, ids = [], label_ids(rows)
    for r in rows:
        sets = r["sets_i"]
        lines.append(
            f"    {{{r['run_order']}, group_named({c_string(r['group'])}{groups}), "
            f"{-1 if r['code'] is None else r['code']}, {ref(r['label'])}, {ref(r['call'])}, "
            f"{ref(r['results'])}, Separator::{SEPARATORS[r['separator']]}, "
            f"ShownI::{ {'none': 'None', 'result': 'Result', 'field': 'Field'}[r['i']['where']] }, "
            f"{r['i']['base']}, {'true' if sets is not None else 'false'}, {sets or 0}, "
            f"{verdict_data(r['posix'])}, {verdict_data(r['strict'])}, {json_ref(r['label'])}, "
            f"{json_ref(r['call'])}, {ids[r['label']]}}},")

    def array(kind, name, entries):
        return [f"constexpr {kind} {name}[{max(len(entries), 1)}] = {{", *entries, "};"]

    patterns = ["// The rows' patterns, parsed: alternatives, their conditions and their pieces.",
                *array("PatternAlternativeData", "kPatternAlternatives", alternative_lines),
                *array("PatternConditionData", "kPatternConditions", condition_lines),
                *array("PatternPieceData", "kPatternPieces", piece_lines)]
    texts = ["// One array of every text, so that rows hold offsets, which need no relocation when the program loads;",
             "// GCC and clang take a literal of any length, beyond the 65,536 bytes the standard asks of them.",
             "#pragma GCC diagnostic push",
             '#pragma GCC diagnostic ignored "-Woverlength-strings"',
             "constexpr char kText[] =", *(f"    {c_string(text)}" for text in pool), '    "";',
             "#pragma GCC diagnostic pop"]
    nodes, edge_count, node_lines, edge_lines, rests = label_trie_source(rows, probe)
    covered_lines, covered_groups = coverage_source(rows, probe, routines)
    return "\n".join([
        f"// Generated by compare/data/gen_line_table.py from {table_name}; edit that file.",
        '#include "table_data.h"',
        "",
        f"namespace {namespace} {{",
        "",
        "using namespace ::libc_compare;  // the form of the data",
        "",
        "namespace {",
        "",
        *texts,
        "",
        "constexpr RowData kRows[] = {",
        *lines,
        "};",
        "",
        *patterns,
        "",
        "// The labels' trie, breadth first: where a line's longest label ends, without building anything.",
        "constexpr LabelNode kLabelNodes[] = {",
        *node_lines,
        "};",
        "",
        f"constexpr LabelEdge kLabelEdges[{max(edge_count, 1)}] = {{",
        *edge_lines,
        "};",
        "",
        f"constexpr char kLabelRests[] = {c_bytes(rests)};",
        "",
        *covered_lines,
        "",
        "}  // namespace",
        "",
        f"extern const TableData {name};",
        f"const TableData {name} = {{kRows, {len(rows)}, Probe::{PROBES[probe]}, {version}, kText, kLabelNodes, "
        f"{len(nodes)}, kLabelEdges, kLabelRests, kCoverage, {covered_groups}, kCoveredNames, kPatternAlternatives, "
        "kPatternConditions, kPatternPieces};",
        "",
        f"}}  // namespace {namespace}",
        ""])


# A word of C source outside string literals: a string literal (to its closing quote, a backslash
# escaping the byte after it), an identifier, or a word that starts with a digit (0x41, 1e5), skipped whole.
C_WORD = re.compile(r'"(?:[^"\\]|\\.)*\\?(?:"|$)|([A-Za-z_][A-Za-z0-9_]*)|[0-9][A-Za-z0-9_]*', re.DOTALL)


def called_names(call):
    """The functions a call names, in order, each once: identifiers directly followed by '('."""
    names = []
    for word in C_WORD.finditer(call):
        name = word.group(1)
        if name and call.startswith("(", word.end()) and name not in names:
            names.append(name)
    return names


def coverage(rows, routines):
    """What the table's calls cover, a group at a time in run order: (group, calls, routines). A call's
    routines are the functions it names that its probe calls from the C library (`routines`; not the
    probe's helpers or compiler builtins), less strcpy (which only fills the input) and less printf where
    it only writes another routine's result."""
    groups = []
    for r in rows:
        if not groups or groups[-1][0] != r["group"]:
            groups.append((r["group"], 0, []))
        group, calls, covered = groups[-1]
        groups[-1] = (group, calls + 1, covered)
        names = [n for n in called_names(r["call"]) if n in routines and n != "strcpy"]
        if len(names) > 1:
            names = [n for n in names if n != "printf"]
        covered.extend(n for n in names if n not in covered)
    return groups


def coverage_source(rows, probe, routines):
    groups = "" if probe == "first" else f", Probe::{PROBES[probe]}"
    names, lines = [], []
    for group, calls, covered in coverage(rows, routines):
        lines.append(f"    {{group_named({c_string(group)}{groups}), {calls}, {len(names)}, {len(covered)}}},")
        names.extend(covered)
    return [
        "// What the calls cover, a group at a time in run order; the routines' names in kCoveredNames.",
        f"constexpr const char* kCoveredNames[{max(len(names), 1)}] = {{{', '.join(map(c_string, names))}}};",
        "constexpr CoveredGroup kCoverage[] = {", *lines, "};"], len(lines)


def write_if_changed(path, text):
    path = Path(path)
    if not path.exists() or path.read_text(encoding="utf-8") != text:
        path.write_text(text, encoding="utf-8")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("table", help="the table, a .tsv file")
    parser.add_argument("--cpp", help="write the C++ data here")
    parser.add_argument("--json", help="write the rows as JSON here")
    parser.add_argument("--namespace", default="libc_compare", help="the C++ namespace of the data")
    parser.add_argument("--name", default="kLineTable", help="the C++ name of the data (a TableData)")
    parser.add_argument("--probe", choices=PROBES, default="first",
                        help="whose table it is: the first probe's or the extended probe's (patterns, arrow)")
    parser.add_argument("--routines", default="", metavar="NAME,...",
                        help="the C library's routines the probe calls: what the coverage may name")
    arguments = parser.parse_args()
    try:
        rows, version = read_table(arguments.table, arguments.probe)
    except (OSError, UnicodeDecodeError) as error:
        print(f"gen_line_table: {arguments.table}: {error}", file=sys.stderr)
        return 2
    except TableError as error:
        print(f"gen_line_table: {error}", file=sys.stderr)
        return 2
    if arguments.cpp:
        write_if_changed(arguments.cpp, cpp_source(rows, Path(arguments.table).name, arguments.namespace,
                                                   arguments.name, arguments.probe, version,
                                                   set(filter(None, arguments.routines.split(",")))))
    if arguments.json:
        document = {"table": Path(arguments.table).name, "rows": rows}
        if arguments.probe == "extended":
            document = {"table": document["table"], "probe": "libc-probe-extended", "version": version,
                        "rows": rows}
        write_if_changed(arguments.json, json.dumps(document, indent=1, ensure_ascii=False) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())

"""A probe binary's size: text, data and bss from its sections, and from its linker map the C library's share."""

import functools
import os
import re
from pathlib import Path

from . import derived
from .describe import cross_reference_entry, readelf

# A GNU ld map's input-section line: " NAME ADDRESS SIZE FILE", or its second line "  ADDRESS SIZE FILE"
# when the section's name is too long for the first.
LD_INPUT = re.compile(r"^ (?P<name>[^\s*]\S*)?\s+0x[0-9a-f]+\s+0x(?P<size>[0-9a-f]+)\s+(?P<file>\S.*?)\s*$")
LD_NAME_ONLY = re.compile(r"^ (?P<name>[^\s*]\S*)\s*$")
# A wasm-ld map's line: address (or "-"), offset, size, then the name, indented by what it is: an output
# section at the first column, an input ("file(member):(symbol)") 8 further, a symbol 16 further.
WASM_LINE = re.compile(r"^\s*(?:-|[0-9a-f]+)\s+[0-9a-f]+\s+(?P<size>[0-9a-f]+) (?P<indent> *)(?P<name>\S.*?)\s*$")
# Sections the linker itself makes for dynamic linking (and the build id), which GNU ld's map lists under
# the first input file: not that file's text.
LINKER_MADE = re.compile(r"^\.(interp|dynsym|dynstr|hash|gnu\.hash|gnu\.version(_[dr])?|dynamic|got(\.plt)?|i?plt|"
                         r"plt\.(got|sec)|igot\.plt|eh_frame_hdr|note\.gnu\.build-id|rel.*)$")
# WebAssembly's section ids for code and data.
WASM_CODE, WASM_DATA = 10, 11


def elf_sections(program, timeout):
    """Each allocated section of an ELF program as name -> (kind, bytes), kind as binutils' size counts
    it: read-only (code and constants) is text, writable with contents is data, without contents bss."""
    sections = {}
    for found in re.finditer(r"^\s*\[\s*\d+\]\s+(\S+)\s+(\S+)\s+[0-9a-f]+\s+[0-9a-f]+\s+([0-9a-f]+)\s+[0-9a-f]+\s+"
                             r"([A-Za-z]*)\s", readelf(program, timeout), re.M):
        name, kind, size, flags = found.groups()
        if "A" not in flags:
            continue
        sections[name] = ("bss" if kind == "NOBITS" else "data" if "W" in flags else "text", int(size, 16))
    return sections


def pe_sections(program, objdump, timeout):
    """Each allocated section of a PE program as name -> (kind, bytes), from the toolchain's objdump -h,
    counted as for ELF: READONLY is text, with CONTENTS data, else bss."""
    sections = {}
    for found in re.finditer(r"^\s*\d+\s+(\S+)\s+([0-9a-f]+)\s.*\n\s+(.*)$",
                             derived.tool_report("objdump", "objdump-h", [objdump, "-h"], program, timeout), re.M):
        name, size, flags = found.group(1), int(found.group(2), 16), found.group(3)
        if "ALLOC" not in flags:
            continue
        sections[name] = ("text" if "READONLY" in flags else "data" if "CONTENTS" in flags else "bss", size)
    return sections


def wasm_sections(data):
    """A WebAssembly module's code and data sections as name -> (kind, bytes); it has no bss."""
    sections, at = {}, 8
    while at < len(data):
        identity, at = data[at], at + 1
        size, shift = 0, 0
        while True:
            if at >= len(data) or shift > 28:
                raise ValueError("a WebAssembly section's size runs past the end of the module")
            byte, at = data[at], at + 1
            size |= (byte & 0x7f) << shift
            shift += 7
            if not byte & 0x80:
                break
        if identity == WASM_CODE:
            sections["CODE"] = ("text", size)
        elif identity == WASM_DATA:
            sections["DATA"] = ("data", size)
        at += size
    return sections


def section_kinds(program, target, timeout, objdump=None):
    """The program's allocated sections, read as its format asks (None for a format this cannot read)."""
    if target["format"] == "ELF":
        return elf_sections(program, timeout)
    if target["format"] == "PE" and objdump:
        return pe_sections(program, objdump, timeout)
    if target["format"] == "WebAssembly":
        return wasm_sections(Path(program).read_bytes())
    return None


@functools.lru_cache(maxsize=None)
def normal_file(name):
    """A map's file name as one spelling: an absolute path with its links and ".." resolved (an
    archive's member kept as "(member)"), a relative one (the probe's objects) as it is.

    A map names the same few archives and objects thousands of times, and resolving a path takes a
    system call per component, so each name is resolved once a run (a run changes none of them)."""
    found = re.match(r"^(.*)\(([^()]*)\)$", name)
    path, member = (found.group(1), found.group(2)) if found else (name, None)
    path = resolved(path)
    return f"{path}({member})" if member is not None else path


@functools.lru_cache(maxsize=None)
def resolved(path):
    """normal_file's spelling of a path without a member: an archive's path is resolved once for all
    its members."""
    return os.path.realpath(path) if os.path.isabs(path) else os.path.normpath(path)


def map_inputs(text):
    """The input sections a linker map lays out, as (output section, file, bytes): GNU ld's "Linker
    script and memory map" part (less what the linker made itself), or a wasm-ld map's input lines."""
    inputs = []
    if text.lstrip().startswith("Addr"):
        output = None
        for found in map(WASM_LINE.match, text.splitlines()):
            if not found:
                continue
            if not found.group("indent"):
                output = found.group("name")
            elif len(found.group("indent")) == 8 and ":(" in found.group("name"):
                inputs.append((output, normal_file(found.group("name").rsplit(":(", 1)[0]),
                               int(found.group("size"), 16)))
        return inputs
    layout = text.split("\nLinker script and memory map\n", 1)
    if len(layout) < 2:
        return inputs
    output, pending = None, None
    for line in layout[1].split("\nCross Reference Table", 1)[0].splitlines():
        if line and not line[0].isspace():
            output, pending = line.split()[0], None
            continue
        # LD_INPUT has two "0x" of its own: a line with fewer (a symbol's) cannot match it.
        if line.count("0x") >= 2 and (found := LD_INPUT.match(line)):
            # A size and file under a name-only line belong to that name; an assignment's line has no size.
            name = found.group("name") or (pending.group("name") if pending else None)
            if name and not LINKER_MADE.match(name):
                inputs.append((output, normal_file(found.group("file")), int(found.group("size"), 16)))
            pending = None
        else:
            pending = LD_NAME_ONLY.match(line)
    return inputs


def references(text):
    """Which files each file refers to, from a GNU ld map's cross-reference table: a file listed under a
    symbol refers to the symbol's definer, the first listed (cross_reference_entry reads its line)."""
    edges, definer = {}, None
    for line in text.split("\nCross Reference Table\n", 1)[-1].splitlines()[1:]:
        if not line.strip():
            continue
        if line[0].isspace():
            if definer:
                edges.setdefault(normal_file(line.strip()), set()).add(definer)
            continue
        file = cross_reference_entry(line)[1]
        definer = normal_file(file) if file else None
    return edges


def library_folders(origins):
    """The folders the probed routines' definitions come from: the C library's own files lie there."""
    return {os.path.dirname(normal_file(origin["defined_in"]).split("(")[0])
            for origin in origins.values() if origin.get("defined_in") and not origin.get("absent")}


def linked_member(origin):
    """The archive member or object that the link copied the routine from, or None when its code is not in
    the program (a shared object's or a DLL's routine, an absent one)."""
    if (origin.get("absent") or not origin.get("defined_in") or "import" in origin
            or "imported_from_dll" in origin or re.search(r"\.(so(\.[0-9]+)*|dll)$", origin["defined_in"], re.I)):
        return None
    return normal_file(origin["defined_in"] + (f"({origin['member']})" if origin.get("member") else ""))


def routine_cost(start, text_bytes, edges, is_library):
    """The text of <start> and of every C library file it refers to, directly or through other C library
    files: a walk through the probe's objects would reach everything, and the compiler's runtime is left
    out of the count, so it is left out of the walk too."""
    seen, todo = {start}, [start]
    while todo:
        for referred in edges.get(todo.pop(), ()):
            if referred not in seen and is_library(referred):
                seen.add(referred)
                todo.append(referred)
    return sum(text_bytes.get(f, 0) for f in seen)


def probe_size(program, target, map_file, origins, timeout, objdump=None):
    """The "size" of a record: the program's text, data and bss; from its map the text its C library's
    files gave, and each routine's cost (None where this build cannot tell)."""
    sections = section_kinds(program, target, timeout, objdump)
    totals = {kind: (None if sections is None else sum(size for k, size in sections.values() if k == kind))
              for kind in ("text", "data", "bss")}
    if target["format"] == "WebAssembly":
        totals["bss"] = None
    map_path = Path(map_file) if map_file else None
    if sections is None or not map_path or not map_path.is_file():
        return totals | {"c_library_text": None, "routines": {routine: None for routine in origins}}
    return totals | map_costs(map_path, sections, origins)


def map_costs(map_path, sections, origins):
    """c_library_text and routines, from the map at <map_path>, given the program's <sections>
    (name -> (kind, bytes)) and where each routine came from (<origins>, as routine_origins gives);
    kept beside the map for the next run."""
    return derived.kept(map_path, "costs", [sections, origins], lambda: read_costs(map_path, sections, origins))


def read_costs(map_path, sections, origins):
    """map_costs, read from the map itself."""
    text = map_path.read_text(errors="replace")
    folders = library_folders(origins)

    def is_library(name):
        return os.path.dirname(name.split("(")[0]) in folders

    if not folders:
        # No routine's definition is named (ld's table leaves out some versioned shared-object symbols).
        return {"c_library_text": None, "routines": {routine: None for routine in origins}}
    text_bytes = {}
    for output, name, length in map_inputs(text):
        if sections.get(output, (None,))[0] == "text" and is_library(name):
            text_bytes[name] = text_bytes.get(name, 0) + length
    edges = references(text) if "\nCross Reference Table\n" in text else None
    routines = {}
    for routine, origin in origins.items():
        start = linked_member(origin)
        routines[routine] = (routine_cost(start, text_bytes, edges, is_library)
                             if start and edges is not None and is_library(start) else None)
    return {"c_library_text": sum(text_bytes.values()), "routines": routines}

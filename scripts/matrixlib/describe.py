"""What a built probe is: its target, linkage, imports, where each routine came from, and its provenance."""

import json
import os
import re
import shlex
import threading
from pathlib import Path

from . import bindings_cache, derived
from .failure_steps import BINDINGS, DESCRIBE, OBJDUMP, READELF
from .steps import Failure, Step

# e_machine: the numbers of <elf.h>; Alpha's toolchain writes the unofficial 0x9026 that binutils and qemu
# read, not EM_ALPHA (41); EM_SPARCV9 is 64-bit SPARC.
ELF_MACHINES = {3: "i386", 4: "m68k", 8: "mips", 15: "hppa", 20: "powerpc", 21: "powerpc64", 22: "s390x", 40: "arm",
                41: "alpha", 43: "sparc64", 62: "x86_64", 83: "avr", 183: "aarch64", 243: "riscv", 0x9026: "alpha"}
PE_MACHINES = {0x14c: "i386", 0x8664: "x86_64", 0xaa64: "aarch64"}
# A glibc loader's file name (ld-linux-*.so.N, ld64.so.N, ld.so.1), for its LD_DEBUG bindings.
GLIBC_LOADER = re.compile(r"/ld(-linux[^/]*|64)?\.so\.[0-9]+$")


def elf_target(program):
    """Format, architecture, word size and byte order, read from the program's own header
    (ELF; PE for Windows, whose header a DOS stub leads; WebAssembly, which is 32-bit)."""
    header = program.read_bytes()[:4096]
    if header[:4] == b"\x7fELF":
        order = "little" if header[5] == 1 else "big"
        machine = int.from_bytes(header[18:20], order)
        return {"format": "ELF", "architecture": ELF_MACHINES.get(machine, f"ELF machine {machine}"),
                "word_size": 32 if header[4] == 1 else 64, "byte_order": order}
    if header[:2] == b"MZ" and len(header) >= 64:
        pe = int.from_bytes(header[60:64], "little")
        if header[pe:pe + 4] == b"PE\0\0" and len(header) >= pe + 26:
            machine = int.from_bytes(header[pe + 4:pe + 6], "little")
            magic = int.from_bytes(header[pe + 24:pe + 26], "little")
            return {"format": "PE", "architecture": PE_MACHINES.get(machine, f"PE machine {machine:#x}"),
                    "word_size": 64 if magic == 0x20b else 32, "byte_order": "little"}
    if header[:4] == b"\0asm":
        return {"format": "WebAssembly", "architecture": "wasm32", "word_size": 32, "byte_order": "little"}
    return {"format": "unknown", "architecture": "unknown", "word_size": None, "byte_order": None}


def pe_imports(program, objdump, timeout):
    """A Windows program's import table as routine -> DLL, from objdump -p."""
    imports, dll = {}, None
    for line in derived.tool_report(OBJDUMP, "objdump-p", [objdump, "-p"], program, timeout).splitlines():
        found = re.match(r"\s*DLL Name: (\S+)", line)
        if found:
            dll = found.group(1)
        elif not line.strip():
            dll = None
        elif dll:
            entry = re.match(r"\s*[0-9a-f]+\s+[0-9]+\s+(\S+)$", line)
            if entry:
                imports.setdefault(entry.group(1), dll)
    return imports


def linked_facts(program, target, timeout, objdump=None):
    """dynamic_facts for an ELF program; for PE the DLLs it imports from (read by the objdump its
    toolchain file names); WebAssembly links statically."""
    if target["format"] == "ELF":
        return dynamic_facts(program, timeout)
    if target["format"] == "PE":
        if not objdump:
            raise Failure.plain(DESCRIBE, "the toolchain file names no objdump (LIBC_PROBE_OBJDUMP) to read "
                                "the import table of a Windows program")
        imports = pe_imports(program, objdump, timeout)
        return {"linkage": "dynamic", "interpreter": None,
                "needed": sorted(set(imports.values()), key=str.lower), "imports": {},
                "dll_imports": imports}
    return {"linkage": "static", "interpreter": None, "needed": [], "imports": {}}


def dynamic_facts(program, timeout):
    """Loader, needed objects and versioned imports, from readelf; linkage is static without a loader."""
    text = readelf(program, timeout)
    interpreter = re.search(r"Requesting program interpreter: ([^\]]+)\]", text)
    imports = {}
    for found in re.finditer(r"\bUND\s+(\S+)", text):
        symbol = found.group(1)
        imports.setdefault(symbol.split("@")[0], symbol)
    facts = {"linkage": "dynamic" if interpreter else "static",
             "interpreter": interpreter.group(1) if interpreter else None,
             "needed": re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", text),
             "imports": imports}
    cpu = dict(re.findall(r"(Tag_CPU_(?:name|arch|arch_profile)): (.+)", text))
    if cpu:
        facts["cpu_attributes"] = cpu
    return facts


def readelf(program, timeout):
    """readelf's report of an ELF program: its program headers, dynamic section, dynamic symbols, ARM
    attributes and section headers, read once for what describe and sizes each take of it (kept beside
    the program for the next run)."""
    return derived.tool_report(READELF, "readelf", ["readelf", "-W", "-l", "-d", "--dyn-syms", "-A", "-S"],
                               program, timeout)


def cross_reference_entry(line):
    """A symbol's line of a GNU ld map's cross-reference table, as (symbol, file or None). ld writes the
    name and a blank, then pads to column 50, where the file starts; a longer name (a demangled C++ one,
    with blanks and parentheses) is followed by one blank, so its file is the last word."""
    if line[48:50] == "  ":
        symbol, file = line[:50].rstrip(), line[50:].strip()
    else:
        symbol, _, file = line.rstrip().rpartition(" ")
        if not symbol:
            symbol, file = file, ""
    return symbol, file or None


def cross_references(map_file):
    """The linker map's cross-reference table: symbol -> (defining file, [referencing files])."""
    table, symbol, inside = {}, None, False
    for line in map_file.read_text(errors="replace").splitlines():
        if not inside:
            inside = line.startswith("Cross Reference Table")
            continue
        if not line.strip() or line.startswith("Symbol "):
            continue
        if not line[0].isspace():
            symbol, file = cross_reference_entry(line)
            table[symbol] = [file] if file else []
        elif symbol is not None:
            table[symbol].append(line.strip())
    return table


def runtime_bindings(program, interpreter, timeout, emulator=(), arguments=()):
    """Which object glibc's loader binds each of the probe's imports to, asked of the loader itself
    (through the build's emulator, which hands the environment to the program, run with <arguments>);
    what an earlier run asked when neither the program nor the loader's files changed since."""
    if not interpreter or not GLIBC_LOADER.search(interpreter):
        return {}
    kept = bindings_cache.read(program, interpreter, emulator, arguments)
    if kept is not None:
        return kept
    environment = dict(os.environ, LD_DEBUG="bindings", LD_BIND_NOW="1")
    step = Step(BINDINGS, [*emulator, program, *arguments], env=environment, timeout=timeout, binary_stdout=True)
    if not step.ok():
        raise Failure(step, f"the run with LD_DEBUG=bindings: {step.problem}")
    bindings, target, resolved = {}, program.resolve(), {}
    for found in re.finditer(r"binding file (\S+) \[\d+\] to (\S+) \[\d+\]: normal symbol `([^']+)'",
                             step.stderr.decode(errors="replace")):
        if found.group(1) not in resolved:
            resolved[found.group(1)] = Path(found.group(1)).resolve()
        if resolved[found.group(1)] == target:
            bindings[found.group(3)] = found.group(2)
    bindings_cache.write(program, interpreter, emulator, arguments, bindings)
    return bindings


def map_definitions(map_file, probe_folder="libc-probe.dir"):
    """A map without a cross-reference table (wasm-ld's): symbol -> [defining file(member)], from
    its "file(member):(symbol)" input-section lines; the probe's own references are not listed."""
    table = {}
    for found in re.finditer(r"^\s+-?\s*[0-9a-f-]+\s+[0-9a-f]+\s+[0-9a-f]+\s+(\S+\)):\(([^()\s]+)\)$",
                             map_file.read_text(errors="replace"), re.M):
        table.setdefault(found.group(2), [found.group(1), f"{probe_folder} (not listed in this map)"])
    return table


def defsyms(link_flags):
    """Symbols the link itself defines as another (--defsym=NAME=OTHER): NAME -> OTHER."""
    return dict(re.findall(r"--defsym[=,]([A-Za-z_][\w.]*)=([A-Za-z_][\w.]*)", link_flags or ""))


def routine_origins(map_file, routines, imports, bindings, link_flags="", dll_imports=None,
                    probe_folder="libc-probe.dir"):
    """Where each probed routine came from: the symbol the probe called and the file that defined it.
    <routines> maps each routine to the names its call may bear, as the facts file lists them;
    <probe_folder> is the folder of the probe's objects, whose references the map lists. Kept beside
    the map for the next run, which would read the same answer from the same map."""
    return derived.kept(map_file, "origins", [routines, imports, bindings, link_flags, dll_imports, probe_folder],
                        lambda: map_origins(map_file, routines, imports, bindings, link_flags, dll_imports,
                                            probe_folder))


def map_origins(map_file, routines, imports, bindings, link_flags, dll_imports, probe_folder):
    """routine_origins, read from the map itself."""
    text = map_file.read_text(errors="replace")
    table = (cross_references(map_file) if "Cross Reference Table" in text
             else map_definitions(map_file, probe_folder))
    aliased = defsyms(link_flags)
    origins = {}
    for routine, names in routines.items():
        origin = {"symbol": None, "defined_in": None, "member": None}
        for alias in names:
            files = table.get(alias, [])
            # A name the link binds to another symbol: the other symbol's definition is the routine.
            if alias in aliased and files and probe_folder in files[0]:
                origin["bound_by_link_option"] = f"--defsym={alias}={aliased[alias]}"
                files = table.get(aliased[alias], [])[:1] + files
            # A name the probe's own objects define is a header's inline wrapper (mingw-w64's
            # snprintf): the routine is the one it calls, a later name.
            if files and probe_folder not in files[0] and any(probe_folder in f for f in files[1:]):
                found = re.match(r"^(.*)\(([^()]*)\)$", files[0])
                origin.update(symbol=alias, defined_in=os.path.normpath(found.group(1) if found else files[0]),
                              member=found.group(2) if found else None)
                break
            # ld leaves some versioned shared-object symbols out of the table (i386 glibc's printf);
            # the import itself still names the symbol.
            if alias in imports:
                origin["symbol"] = alias
                break
        if origin["symbol"] in imports:
            origin["import"] = imports[origin["symbol"]]
        if origin["symbol"] in bindings:
            origin["bound_at_run_time_to"] = bindings[origin["symbol"]]
        imported_name = re.sub(r"^__imp_", "", origin["symbol"] or "")
        if dll_imports and imported_name in dll_imports:
            origin["imported_from_dll"] = dll_imports[imported_name]
        origins[routine] = origin
    return origins


def compile_flags(facts):
    """The probe's compile flags: its main source's entry in compile_commands.json, less compiler, -o and -c."""
    path = Path(facts["compile_commands"])
    try:
        entries = json.loads(path.read_text())
    except (OSError, ValueError) as error:
        raise Failure.plain(DESCRIBE, f"{path}: {error}")
    for entry in entries:
        if Path(entry["directory"], entry["file"]) != Path(facts["probe_source"]):
            continue
        words = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
        flags, rest = [], iter(words[1:])
        for word in rest:
            if word in ("-o", "-c"):
                next(rest, None)
            else:
                flags.append(word)
        return " ".join(flags)
    raise Failure.plain(DESCRIBE, f"{path} has no entry for {facts['probe_source']}")


class PackageVersions:
    """Debian packages' installed versions (None for one not installed, or without dpkg), asked of
    the package database once for the packages every library of the run names, and once more only
    for a package none of them named; shared by the run's workers."""

    def __init__(self, packages):
        self.wanted = set(packages)
        self.known = None
        self.lock = threading.Lock()

    def of(self, packages):
        with self.lock:
            if self.known is None:
                self.known = installed_versions(self.wanted | set(packages))
            unasked = set(packages) - set(self.known)
            if unasked:
                self.known |= installed_versions(unasked)
        return {package: self.known[package] for package in packages}


def foreign_package_versions(foreign):
    """The packages of other architectures a library is built against, unpacked, not installed, by
    scripts/unpack-foreign-packages (the registry's foreign_packages): "package:architecture" -> the version
    its folder's .libc-probe-packages records ("package version" lines), None where it records none."""
    versions = {}
    for wanted in foreign:
        try:
            listed = Path(wanted["root"], ".libc-probe-packages").read_text(errors="replace").splitlines()
        except OSError:
            listed = []
        found = (line.split(" ", 1) for line in listed)
        versions[f"{wanted['package']}:{wanted['architecture']}"] = next(
            (fields[1].strip() or None for fields in found if len(fields) == 2 and fields[0] == wanted["package"]), None)
    return versions


def installed_versions(packages):
    """One dpkg-query for every package given: package -> installed version or None."""
    versions = {package: None for package in packages}
    if not packages:
        return versions
    step = Step("dpkg-query", ["dpkg-query", "-W", "-f=${Package}\\t${db:Status-Abbrev}\\t${Version}\\n",
                               *sorted(packages)], timeout=60)
    for line in step.stdout.decode(errors="replace").splitlines():
        fields = line.split("\t")
        if len(fields) == 3 and fields[0] in versions and fields[1].startswith("ii"):
            versions[fields[0]] = fields[2]
    return versions


def emulator_version(command, timeout, versions):
    """The first line the emulator's version command (the toolchain file's, from the facts file) prints,
    as the run's version answers (compiler_versions.CompilerVersions) keep it."""
    return versions.emulator_line(command, timeout) if command else None


def host_machine():
    """The machine this run ran on: its architecture and the CPU's model name."""
    model = None
    try:
        with open("/proc/cpuinfo", errors="replace") as cpuinfo:
            model = next((line.split(":", 1)[1].strip() for line in cpuinfo if line.startswith("model name")),
                         None)
    except OSError:
        pass
    return {"name": os.uname().nodename, "architecture": os.uname().machine, "cpu": model}


def source_revision(source):
    """`git describe --always --dirty` of the source tree, or "unknown" outside a checkout."""
    step = Step("git", ["git", "-C", source, "describe", "--always", "--dirty"], timeout=60)
    return step.stdout.decode(errors="replace").strip() if step.ok() and step.stdout.strip() else "unknown"


class Relative:
    """Writes paths inside the build root relative to it, and other paths inside the source tree
    relative to that, so two checkouts write the same record; system paths stay as they are."""

    def __init__(self, build_root, source):
        # The longer prefix first: the default build root lies inside the source tree.
        self.prefixes = sorted({str(build_root).rstrip("/") + "/", str(source).rstrip("/") + "/"},
                               key=len, reverse=True)

    def path(self, value):
        if value is None:
            return None
        for prefix in self.prefixes:
            if value.startswith(prefix):
                return value[len(prefix):]
        return value

    def text(self, value):
        if value is None:
            return None
        for prefix in self.prefixes:
            value = value.replace(prefix, "")
        return value

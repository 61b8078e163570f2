"""What a built probe is: its target, linkage, imports, where each routine came from, and its provenance."""

import json
import os
import re
import shlex
from pathlib import Path

from .steps import Failure, Step

ROUTINES = ["printf", "sscanf", "atoi", "strcpy", "isdigit", "iscntrl", "isprint"]
# Names a C library's headers may give a routine at the call site (glibc maps sscanf to these).
ALIASES = ["{}", "__isoc99_{}", "__isoc23_{}"]
ELF_MACHINES = {3: "i386", 40: "arm", 62: "x86_64", 183: "aarch64", 243: "riscv"}


def elf_target(program):
    """Architecture and word size, read from the ELF header of the program itself."""
    header = program.read_bytes()[:20]
    if header[:4] != b"\x7fELF":
        return {"architecture": "not ELF", "word_size": None}
    order = "little" if header[5] == 1 else "big"
    machine = int.from_bytes(header[18:20], order)
    return {"architecture": ELF_MACHINES.get(machine, f"ELF machine {machine}"),
            "word_size": 32 if header[4] == 1 else 64}


def dynamic_facts(program, timeout):
    """Loader, needed objects and versioned imports, from readelf; linkage is static without a loader."""
    step = Step("readelf", ["readelf", "-W", "-l", "-d", "--dyn-syms", "-A", program], timeout=timeout,
                binary_stdout=True)
    if not step.ok():
        raise Failure(step, f"readelf: {step.problem}")
    text = step.stdout.decode(errors="replace")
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
            parts = line.split(None, 1)
            symbol = parts[0]
            table[symbol] = [parts[1].strip()] if len(parts) > 1 else []
        elif symbol is not None:
            table[symbol].append(line.strip())
    return table


def runtime_bindings(program, interpreter, timeout):
    """Which object glibc's loader binds each of the probe's imports to, asked of the loader itself."""
    if not interpreter or "ld-linux" not in interpreter:
        return {}
    environment = dict(os.environ, LD_DEBUG="bindings", LD_BIND_NOW="1")
    step = Step("bindings", [program], env=environment, timeout=timeout, binary_stdout=True)
    if not step.ok():
        raise Failure(step, f"the run with LD_DEBUG=bindings: {step.problem}")
    bindings = {}
    for found in re.finditer(r"binding file (\S+) \[\d+\] to (\S+) \[\d+\]: normal symbol `([^']+)'",
                             step.stderr.decode(errors="replace")):
        if Path(found.group(1)).resolve() == program.resolve():
            bindings[found.group(3)] = found.group(2)
    return bindings


def routine_origins(map_file, imports, bindings):
    """Where each probed routine came from: the symbol the probe called and the file that defined it."""
    table = cross_references(map_file)
    origins = {}
    for routine in ROUTINES:
        origin = {"symbol": None, "defined_in": None, "member": None}
        for alias in (a.format(routine) for a in ALIASES):
            files = table.get(alias, [])
            if files and any("libc-probe.dir" in f for f in files[1:]):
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
        origins[routine] = origin
    return origins


def compile_flags(facts):
    """The probe's compile flags: its main source's entry in compile_commands.json, less compiler, -o and -c."""
    path = Path(facts["compile_commands"])
    try:
        entries = json.loads(path.read_text())
    except (OSError, ValueError) as error:
        raise Failure.plain("describe", f"{path}: {error}")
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
    raise Failure.plain("describe", f"{path} has no entry for {facts['probe_source']}")


def debian_versions(packages):
    """Each Debian package's installed version (None for one not installed, or without dpkg)."""
    versions = {package: None for package in packages}
    if not packages:
        return versions
    step = Step("dpkg-query", ["dpkg-query", "-W", "-f=${Package}\\t${db:Status-Abbrev}\\t${Version}\\n",
                               *packages], timeout=60)
    for line in step.stdout.decode(errors="replace").splitlines():
        fields = line.split("\t")
        if len(fields) == 3 and fields[0] in versions and fields[1].startswith("ii"):
            versions[fields[0]] = fields[2]
    return versions


def emulator_version(emulator, timeout):
    """The first line the emulator prints for --version: its qemu when it is a runner that starts one."""
    if not emulator:
        return None
    program = next((word for word in emulator if Path(word).name.startswith("qemu")), emulator[0])
    step = Step("emulator", [program, "--version"], timeout=timeout)
    return step.output().strip().split("\n", 1)[0] if step.ok() else None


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

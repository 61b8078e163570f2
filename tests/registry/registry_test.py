#!/usr/bin/env python3
"""The library registry: cmake/list-libraries.cmake, the generated presets, and adding a library.

Usage: registry_test.py SOURCE-DIR [unittest arguments]"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SOURCE = Path(sys.argv.pop(1)).resolve()
sys.path.insert(0, str(SOURCE / "scripts"))
from matrixlib import registry  # noqa: E402
CMAKE = shutil.which("cmake")
REGENERATE = "cmake -P cmake/write-presets.cmake"

# A library no machine has: one toolchain file is all it takes to add it.
THROWAWAY = """# Toolchain for the probe against a library that exists only in this test.
set(LIBC_PROBE_DISPLAY_NAME "throwaway, for the registry's test")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)
libc_probe_properties(LINKAGE static INTERPOSABLE OFF BECAUSE "it exists only in a test" %s)
libc_probe_require_program(_cc no-such-compiler-cc no-such-package-cc)
libc_probe_require_file(_libc no-such-package-libc /no/such/libc.a)
libc_probe_packages(no-such-package-extra no-such-package-cc)
set(CMAKE_C_COMPILER "${_cc}")
libc_probe_emulator(no-such-emulator --quiet)
libc_probe_version_from("(.*)" "${_cc}" --version)
"""


def run(argv, cwd=None, env=None):
    return subprocess.run([str(a) for a in argv], cwd=cwd, env=env, capture_output=True, text=True, timeout=300)


def said(completed):
    """A cmake run's standard error with its line breaks and indents undone (CMake wraps messages)."""
    return " ".join(completed.stderr.split())


def list_libraries(source, env=None):
    """The registry's list for the tree at <source>, and the cmake run that wrote it."""
    with tempfile.TemporaryDirectory() as scratch:
        out = Path(scratch) / "libraries.json"
        listed = run([CMAKE, f"-DOUT={out}", "-P", source / "cmake" / "list-libraries.cmake"], env=env)
        return (json.loads(out.read_text()) if listed.returncode == 0 else None), listed


def toolchain_names(source):
    return sorted(p.name[len("toolchain-"):-len(".cmake")] for p in (source / "cmake").glob("toolchain-*.cmake")
                  if p.name not in ("toolchain-common.cmake", "toolchain-prefix.cmake"))


def copy_tree(destination):
    """The files of the source tree a library is made of: the cmake folder and the presets."""
    shutil.copytree(SOURCE / "cmake", destination / "cmake")
    shutil.copy(SOURCE / "CMakePresets.json", destination)
    (destination / "CMakeLists.txt").write_text("cmake_minimum_required(VERSION 3.25)\nproject(x NONE)\n")


def tree_files(root):
    return {str(p.relative_to(root)): p.read_bytes() for p in root.rglob("*") if p.is_file()}


class ListTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.registry, cls.listed = list_libraries(SOURCE)

    def test_lists_every_toolchain_file_once_with_one_reference_first(self):
        self.assertIsNotNone(self.registry, self.listed.stderr)
        libraries = self.registry["libraries"]
        self.assertEqual(sorted(entry["name"] for entry in libraries), toolchain_names(SOURCE))
        self.assertEqual([entry["reference"] for entry in libraries], [True] + [False] * (len(libraries) - 1))
        self.assertEqual([entry["name"] for entry in libraries[1:]], sorted(entry["name"] for entry in libraries[1:]))

    def test_every_checked_package_is_listed_once_and_in_the_right_place(self):
        for entry in self.registry["libraries"]:
            with self.subTest(library=entry["name"]):
                packages = entry["debian_packages"]
                self.assertTrue(packages)
                self.assertEqual(len(packages), len(set(packages)), packages)
                root = entry["release_root"]
                foreign = [f"{p['architecture']}:{p['package']}" for p in entry["foreign_packages"]]
                self.assertEqual(len(foreign), len(set(foreign)), foreign)
                for check in entry["requires"]:
                    if check["kind"] == "root-file":
                        self.assertIn(check["package"], root["packages"], check)
                    elif check["kind"] == "foreign-file":
                        self.assertIn(check["package"], foreign, check)
                    else:
                        self.assertIn(check["package"], packages, check)
                # Each architecture's packages are unpacked into one folder of its own.
                roots = {p["architecture"]: p["root"] for p in entry["foreign_packages"]}
                for p in entry["foreign_packages"]:
                    self.assertEqual(p["root"], roots[p["architecture"]], p)
                    self.assertTrue(p["root"].endswith("/" + p["architecture"]), p)
                self.assertEqual(bool(root), "debootstrap" in packages)
                self.assertTrue(entry["routines"]["sscanf"][0] == "sscanf")
                # A program run to emulate the probe has a way to be asked its version.
                self.assertEqual(bool(entry["emulator"]), bool(entry["emulator_version_command"]), entry["emulator"])

    def test_a_machine_with_no_toolchain_lists_the_same_libraries_and_packages(self):
        # No program at all on PATH: every check fails to find its program, and none may fail the list.
        bare, listed = list_libraries(SOURCE, env=dict(os.environ, PATH="/nonexistent"))
        self.assertIsNotNone(bare, listed.stderr)

        def essentials(registry):
            # Not the paths checked, which the compilers a machine has may name (gcc -print-file-name).
            return [(e["name"], e["reference"], e["debian_packages"], e["release_root"], e["foreign_packages"],
                     e["routines"],
                     [(c["kind"], c["package"]) for c in e["requires"]]) for e in registry["libraries"]]
        self.assertEqual(essentials(bare), essentials(self.registry))

    def test_a_missing_program_names_every_package_of_its_library(self):
        # The first check fails, yet the message lists the packages of the checks after it too.
        with tempfile.TemporaryDirectory() as scratch:
            detected = run([CMAKE, f"-DLIBC_PROBE_TOOLCHAIN={SOURCE}/cmake/toolchain-glibc-aarch64.cmake",
                            f"-DLIBC_PROBE_DETECT_DIR={scratch}", "-P", SOURCE / "cmake" / "detect-toolchain.cmake"],
                           env=dict(os.environ, PATH="/nonexistent"))
            self.assertNotEqual(detected.returncode, 0)
            missing = (Path(scratch) / "missing").read_text()
        entry = next(e for e in self.registry["libraries"] if e["name"] == "glibc-aarch64")
        self.assertIn("the program aarch64-linux-gnu-gcc not found", missing)
        self.assertIn(f"(this library needs: {' '.join(entry['debian_packages'])})", missing)
        self.assertIn("qemu-user-static", missing)


class KeptListTest(unittest.TestCase):
    """scripts/matrix keeps the list in the user's cache; a change to any file in cmake/ lists them again."""

    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.addCleanup(self.scratch.cleanup)
        self.tree = Path(self.scratch.name) / "tree"
        copy_tree(self.tree)
        earlier = os.environ.get("XDG_CACHE_HOME")
        os.environ["XDG_CACHE_HOME"] = str(Path(self.scratch.name) / "cache")
        self.addCleanup(lambda: os.environ.pop("XDG_CACHE_HOME") if earlier is None
                        else os.environ.update(XDG_CACHE_HOME=earlier))

    def names(self):
        registry.libraries.cache_clear()
        return registry.library_names(self.tree)

    def test_the_kept_list_is_read_until_a_file_it_is_made_from_changes(self):
        first = self.names()
        self.assertEqual(first, [e["name"] for e in list_libraries(self.tree)[0]["libraries"]])
        kept = list(Path(os.environ["XDG_CACHE_HOME"], "libc-probe", "registry").glob("*.json"))
        self.assertEqual(len(kept), 1, kept)
        # The kept file is what a second run reads (a mark put into it shows), not a new listing.
        marked = json.loads(kept[0].read_text())
        marked["libraries"][0]["name"] = "kept-mark"
        kept[0].write_text(json.dumps(marked))
        self.assertEqual(self.names()[0], "kept-mark")
        # A new toolchain file, then a changed one, then a change to an included helper: listed again.
        throwaway = self.tree / "cmake" / "toolchain-throwaway-x86_64.cmake"
        throwaway.write_text(THROWAWAY % "")
        self.assertEqual(self.names(), first[:1] + sorted(first[1:] + ["throwaway-x86_64"]))
        reference = self.tree / "cmake" / "toolchain-glibc-x86_64.cmake"
        reference.write_text(reference.read_text().replace(" REFERENCE)", ")"))
        throwaway.write_text(THROWAWAY % "REFERENCE")
        self.assertEqual(self.names()[0], "throwaway-x86_64")
        common = self.tree / "cmake" / "toolchain-common.cmake"
        common.write_text(common.read_text() + "\nset(LIBC_PROBE_DISPLAY_NAME \"renamed by the test\")\n")
        registry.libraries.cache_clear()
        self.assertEqual({e["display_name"] for e in registry.libraries(self.tree)}, {"renamed by the test"})
        # A kept file that is no list is listed again.
        for path in Path(os.environ["XDG_CACHE_HOME"], "libc-probe", "registry").glob("*.json"):
            path.write_text("{")
        self.assertEqual(self.names()[0], "throwaway-x86_64")


class PresetsTest(unittest.TestCase):
    def test_a_new_library_is_one_toolchain_file_and_the_regenerated_presets(self):
        with tempfile.TemporaryDirectory() as scratch:
            tree = Path(scratch) / "tree"
            copy_tree(tree)
            before = tree_files(tree)
            (tree / "cmake" / "toolchain-throwaway-x86_64.cmake").write_text(
                THROWAWAY % ('OPTIONS "-u _printf_float" -DWIDE CONFIGURATION HAS_WIDE=y HAS_HEX=n UNLABELLED "+10% =:" '
                             'INT_BITS 16 EXTENDED_DOES_NOT_FIT "too big" ANNEX_F ON'))

            stale = run([CMAKE, "-DCHECK=ON", "-P", "cmake/write-presets.cmake"], cwd=tree)
            self.assertNotEqual(stale.returncode, 0)
            self.assertIn("cmake/presets/libraries.json is out of date", said(stale))
            self.assertIn(REGENERATE, said(stale))

            regenerated = run(REGENERATE.split(), cwd=tree)
            self.assertEqual(regenerated.returncode, 0, regenerated.stderr)
            self.assertEqual(run([CMAKE, "-DCHECK=ON", "-P", "cmake/write-presets.cmake"], cwd=tree).returncode, 0)
            changed = {name for name, data in tree_files(tree).items() if before.get(name) != data}
            self.assertEqual(changed, {"cmake/toolchain-throwaway-x86_64.cmake", "cmake/presets/libraries.json"})

            for kind in ("configure", "build", "test"):
                presets = run([CMAKE, f"--list-presets={kind}"], cwd=tree)
                self.assertEqual(presets.returncode, 0, presets.stderr)
                self.assertIn('"throwaway-x86_64"', presets.stdout, kind)
                self.assertIn('"glibc-x86_64"', presets.stdout, kind)

            registry, listed = list_libraries(tree)
            self.assertIsNotNone(registry, listed.stderr)
            entry = next(e for e in registry["libraries"] if e["name"] == "throwaway-x86_64")
            self.assertEqual(entry["debian_packages"],
                             ["no-such-package-cc", "no-such-package-libc", "no-such-package-extra"])
            self.assertEqual(entry["emulator"], ["no-such-emulator", "--quiet"])
            self.assertEqual(entry["emulator_version_command"], ["no-such-emulator", "--version"])
            self.assertEqual(entry["display_name"], "throwaway, for the registry's test")
            # Stated build options are listed as given, one switch with its argument an item.
            self.assertEqual(entry["options"], ["-u _printf_float", "-DWIDE"])
            self.assertEqual(next(e for e in registry["libraries"] if e["name"] == "glibc-x86_64")["options"], [])
            self.assertEqual(entry["configuration"], ["HAS_WIDE=y", "HAS_HEX=n"])
            self.assertEqual(entry["unlabelled_lines"], ["+10% =:"])
            self.assertEqual((entry["int_bits"], entry["extended_does_not_fit"]), (16, "too big"))
            glibc = next(e for e in registry["libraries"] if e["name"] == "glibc-x86_64")
            self.assertEqual((glibc["int_bits"], glibc["extended_does_not_fit"]), (32, None))
            # Held to Annex F only where the toolchain file says so: glibc's own promise, not soft-float ARM's.
            held = {e["name"]: e["annex_f"] for e in registry["libraries"]}
            self.assertEqual((held["throwaway-x86_64"], held["glibc-x86_64"], held["glibc-arm"], held["musl-x86_64"]),
                             (True, True, False, False))

    def test_a_configuration_setting_or_int_width_out_of_range_is_refused(self):
        for properties, message in (
                ("CONFIGURATION HAS_WIDE=maybe", "CONFIGURATION takes SETTING=y or SETTING=n, not 'HAS_WIDE=maybe'"),
                ("INT_BITS 8", "INT_BITS must be 16 or 32, not '8'"),
                ("ANNEX_F yes", "ANNEX_F must be ON or OFF, not 'yes'")):
            with self.subTest(properties), tempfile.TemporaryDirectory() as scratch:
                tree = Path(scratch) / "tree"
                copy_tree(tree)
                (tree / "cmake" / "toolchain-throwaway-x86_64.cmake").write_text(THROWAWAY % properties)
                registry, listed = list_libraries(tree)
                self.assertIsNone(registry)
                self.assertIn(message, said(listed))

    def test_two_references_or_none_are_refused(self):
        with tempfile.TemporaryDirectory() as scratch:
            tree = Path(scratch) / "tree"
            copy_tree(tree)
            (tree / "cmake" / "toolchain-throwaway-x86_64.cmake").write_text(THROWAWAY % "REFERENCE")
            registry, listed = list_libraries(tree)
            self.assertIsNone(registry)
            self.assertIn("are stated as REFERENCE", said(listed))
            self.assertIn("throwaway-x86_64", said(listed))

            reference = tree / "cmake" / "toolchain-glibc-x86_64.cmake"
            reference.write_text(reference.read_text().replace(" REFERENCE)", ")"))
            (tree / "cmake" / "toolchain-throwaway-x86_64.cmake").unlink()
            registry, listed = list_libraries(tree)
            self.assertIsNone(registry)
            self.assertIn("no toolchain file states REFERENCE", said(listed))

    def test_a_broken_toolchain_file_fails_the_list_naming_it(self):
        with tempfile.TemporaryDirectory() as scratch:
            tree = Path(scratch) / "tree"
            copy_tree(tree)
            (tree / "cmake" / "toolchain-broken-x86_64.cmake").write_text(
                "include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)\nlibc_probe_properties(LINKAGE sideways)\n")
            registry, listed = list_libraries(tree)
            self.assertIsNone(registry)
            self.assertIn("cmake/toolchain-broken-x86_64.cmake failed in list-only mode", said(listed))
            self.assertIn("LINKAGE must be dynamic or static", said(listed))



class SourceBuildTest(unittest.TestCase):
    @unittest.skipUnless(os.geteuid() == 0, "scripts/make-source-builds runs as root")
    def test_a_missing_source_package_is_skipped_with_one_line_naming_it(self):
        with tempfile.TemporaryDirectory() as scratch:
            # dpkg-query knows no package here, as on a machine without uclibc-source or newlib-source.
            fake = Path(scratch) / "dpkg-query"
            fake.write_text("#!/bin/sh\nexit 1\n")
            fake.chmod(0o755)
            env = dict(os.environ, PATH=f"{scratch}:{os.environ['PATH']}")
            skipped = run([SOURCE / "scripts" / "make-source-builds"], env=env)
            self.assertEqual(skipped.returncode, 0, skipped.stderr)
            # In the registry's order: the libraries by name.
            self.assertEqual(skipped.stdout.splitlines(), [
                "make-source-builds: newlib-c99-riscv64 skipped: the Debian package newlib-source "
                "(/usr/src/newlib/newlib-*.tar.xz) is not installed",
                "make-source-builds: uclibc-ng-x86_64 skipped: the Debian package uclibc-source "
                "(/usr/src/uClibc-ng-*.tar.xz) is not installed"])

    @unittest.skipUnless(os.geteuid() == 0, "scripts/make-source-builds runs as root")
    def test_the_newlib_build_without_its_cross_compiler_is_skipped_naming_it(self):
        if not Path("/usr/src/newlib").is_dir():
            self.skipTest("newlib-source is not installed here")
        with tempfile.TemporaryDirectory() as scratch:
            # A PATH with every program but the RISC-V compiler, as on a machine without gcc-riscv64-unknown-elf.
            farm = Path(scratch) / "bin"
            farm.mkdir()
            for folder in os.environ["PATH"].split(":"):
                if not os.path.isdir(folder):
                    continue
                for entry in os.scandir(folder):
                    target = farm / entry.name
                    if not entry.name.startswith("riscv64-unknown-elf-") and not target.exists():
                        target.symlink_to(entry.path)
            # uClibc-ng's package answers as missing, so that its build is not started either.
            (farm / "dpkg-query").unlink()
            (farm / "dpkg-query").write_text(
                "#!/bin/sh\n[ \"$3\" = newlib-source ] && exec /usr/bin/dpkg-query \"$@\"\nexit 1\n")
            (farm / "dpkg-query").chmod(0o755)
            env = dict(os.environ, PATH=str(farm))
            skipped = run([SOURCE / "scripts" / "make-source-builds"], env=env)
            self.assertEqual(skipped.returncode, 0, skipped.stderr)
            self.assertEqual(skipped.stdout.splitlines(), [
                "make-source-builds: newlib-c99-riscv64 skipped: the program riscv64-unknown-elf-gcc "
                "(Debian package gcc-riscv64-unknown-elf) is not installed",
                "make-source-builds: uclibc-ng-x86_64 skipped: the Debian package uclibc-source "
                "(/usr/src/uClibc-ng-*.tar.xz) is not installed"])

    @unittest.skipUnless(os.geteuid() == 0, "scripts/make-source-builds runs as root")
    def test_the_source_builds_are_the_registrys_and_a_package_without_a_recipe_is_refused(self):
        with tempfile.TemporaryDirectory() as scratch:
            tree = Path(scratch) / "tree"
            (tree / "scripts").mkdir(parents=True)
            shutil.copytree(SOURCE / "cmake", tree / "cmake")
            shutil.copy(SOURCE / "scripts" / "make-source-builds", tree / "scripts")
            source_build = THROWAWAY.replace("libc_probe_emulator", "libc_probe_source_build(_root %s)\nlibc_probe_emulator")
            (tree / "cmake" / "toolchain-throwaway-source.cmake").write_text(source_build % ("", "uclibc-source"))
            fake = Path(scratch) / "dpkg-query"
            fake.write_text("#!/bin/sh\nexit 1\n")
            fake.chmod(0o755)
            env = dict(os.environ, PATH=f"{scratch}:{os.environ['PATH']}")
            skipped = run([tree / "scripts" / "make-source-builds"], env=env)
            self.assertEqual(skipped.returncode, 0, skipped.stderr)
            self.assertIn("make-source-builds: throwaway-source skipped: the Debian package uclibc-source "
                          "(/usr/src/uClibc-ng-*.tar.xz) is not installed", skipped.stdout.splitlines())
            (tree / "cmake" / "toolchain-throwaway-source.cmake").write_text(source_build % ("", "no-such-source"))
            refused = run([tree / "scripts" / "make-source-builds"], env=env)
            self.assertEqual(refused.returncode, 2, refused.stdout + refused.stderr)
            self.assertIn("make-source-builds: throwaway-source: no recipe for its source package no-such-source",
                          refused.stderr)


if __name__ == "__main__":
    unittest.main()

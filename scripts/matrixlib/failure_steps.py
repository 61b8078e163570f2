"""The steps at which a library can fail: its record's failure.step and the manifest's failed_step, and
those at which its extended probe alone can (the record's extended.failure.step)."""

# Each is a Step's name or a Failure.plain's; record.schema.json's enums of them are checked against
# FAILURE_STEPS and EXTENDED_FAILURE_STEPS by the tests (tests/records).

DETECT = "detect"          # the toolchain file's own checks (cmake/detect-toolchain.cmake)
COMPILER = "compiler"      # a compiler the build tree was configured with, asked its version again
CONFIGURE = "configure"
BUILD = "build"
RUN = "run"                # the probe's run, on its emulator or runner
READELF = "readelf"        # an ELF probe's loader, needed objects and imports
OBJDUMP = "objdump"        # a Windows probe's import table
BINDINGS = "bindings"      # the loader asked where it binds each import (LD_DEBUG=bindings)
DESCRIBE = "describe"      # the record made from the facts file, the linker map and the above
SOURCES = "sources"        # a remote library: the checkout's tracked files, which are sent
REMOTE = "remote"          # a remote library: the build and run on its host through cmake/run-ssh
WRITE = "write"            # the library's files in the output folder
FAILURE_STEPS = (DETECT, COMPILER, CONFIGURE, BUILD, RUN, READELF, OBJDUMP, BINDINGS, DESCRIBE, SOURCES, REMOTE,
                 WRITE)

# The extended probe's own steps; it is described with the first probe's readelf, objdump and bindings.
BUILD_EXTENDED = "build-extended"        # the extended probe's build, in the library's tree
RUN_EXTENDED = "run-extended"            # its runs through cmake/run-extended and the build's runner
DESCRIBE_EXTENDED = "describe-extended"  # its record's block from the facts file, its linker map and the above
EXTENDED_FAILURE_STEPS = (BUILD_EXTENDED, RUN_EXTENDED, READELF, OBJDUMP, BINDINGS, DESCRIBE_EXTENDED)

# Toolchain for the probe against LLVM libc 22 of Debian trixie (13) in overlay mode ahead of the
# root's glibc, in a trixie root.
set(LIBC_PROBE_DISPLAY_NAME "LLVM libc 22 of Debian trixie overlay ahead of its glibc, 64-bit x86, in a trixie root")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)
libc_probe_properties(LINKAGE dynamic INTERPOSABLE OFF
    BECAUSE "the probed routines come from the overlay archive, linked into the program"
    MACHINE "this CPU, in a Debian trixie root")

libc_probe_release_root(trixie)
libc_probe_require_root_file(_archive libllvmlibc-22-dev /usr/lib/llvm-22/lib/libllvmlibc.a)
libc_probe_llvmlibc_overlay("${_archive}")

# The archive carries no version of its own; its package's upstream version stands in.
libc_probe_version_from("^([^\n]+)"
    ${CMAKE_CROSSCOMPILING_EMULATOR} /usr/bin/dpkg-query -W -f=\${source:Upstream-Version} libllvmlibc-22-dev)

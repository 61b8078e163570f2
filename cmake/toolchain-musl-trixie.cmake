# Toolchain for the probe against musl of Debian trixie (13), dynamic through musl's loader, in a trixie root.
set(LIBC_PROBE_DISPLAY_NAME "musl of Debian trixie, 64-bit x86, dynamic, in a trixie root")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)
libc_probe_properties(LINKAGE dynamic INTERPOSABLE ON MACHINE "this CPU, in a Debian trixie root")

libc_probe_musl_in_release_root(trixie)

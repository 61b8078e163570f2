# Toolchain for the probe against musl of Debian sid (unstable), dynamic through musl's loader, in a sid root.
set(LIBC_PROBE_DISPLAY_NAME "musl of Debian sid, 64-bit x86, dynamic, in a sid root")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)
libc_probe_properties(LINKAGE dynamic INTERPOSABLE ON MACHINE "this CPU, in a Debian sid root")

libc_probe_musl_in_release_root(sid)

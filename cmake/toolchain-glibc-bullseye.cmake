# Toolchain for the probe against glibc of Debian bullseye (11), dynamic, compiled and run in a bullseye root.
set(LIBC_PROBE_DISPLAY_NAME "glibc of Debian bullseye, 64-bit x86, dynamic, in a bullseye root")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)
libc_probe_properties(LINKAGE dynamic INTERPOSABLE ON POSIX_LINES ON ANNEX_F ON MACHINE "this CPU, in a Debian bullseye root")

libc_probe_release_root(bullseye)
libc_probe_glibc_version(${CMAKE_CROSSCOMPILING_EMULATOR} /lib/x86_64-linux-gnu/libc.so.6)

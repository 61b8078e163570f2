# Toolchain for the probe against glibc of Debian trixie (13), dynamic, compiled and run in a trixie root.
set(LIBC_PROBE_DEBIAN_PACKAGES debootstrap util-linux coreutils)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)
libc_probe_properties(LINKAGE dynamic INTERPOSABLE ON POSIX_LINES ON MACHINE "this CPU, in a Debian trixie root")

libc_probe_release_root(trixie)
# glibc's libc.so.6, run as a program, prints its release.
libc_probe_version_from("release version ([0-9]+(\\.[0-9]+)+)"
    ${CMAKE_CROSSCOMPILING_EMULATOR} /lib/x86_64-linux-gnu/libc.so.6)

# Toolchain for the probe against musl of Debian sid (unstable), dynamic through musl's loader, in a sid root.
set(LIBC_PROBE_DISPLAY_NAME "musl of Debian sid, 64-bit x86, dynamic, in a sid root")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)
libc_probe_properties(LINKAGE dynamic INTERPOSABLE ON MACHINE "this CPU, in a Debian sid root")

libc_probe_release_root(sid)
# The root's specs file swaps glibc's headers, start files, libraries and loader for musl's.
libc_probe_require_root_file(_specs musl-dev /usr/lib/x86_64-linux-musl/musl-gcc.specs)
set(CMAKE_C_FLAGS_INIT "-specs=${_specs}")
set(CMAKE_CXX_FLAGS_INIT "-specs=${_specs}")
# The tests' stand-ins are preloaded into the host shell that enters the root as well as into the
# probe; linked with no libc.so of their own (a linker script on the host, not a library), they load
# in both and take printf and the rest from whichever C library the process runs on.
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-nostdlib")
# g++ would link glibc's libstdc++ into the check programs; compile them without linking instead.
libc_probe_checks_compile_only()

# The loader run with no program prints its version (on stderr, with status 1).
libc_probe_version_from("Version ([0-9.]+)" ${CMAKE_CROSSCOMPILING_EMULATOR} /lib/ld-musl-x86_64.so.1)

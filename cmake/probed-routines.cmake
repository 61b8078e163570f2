# The routines the probe calls, for the toolchain files (every library is expected to supply them) and the tests.
#
# LIBC_PROBE_ROUTINES, and the other names a C library's headers may
# give one at the call site (LIBC_PROBE_HEADER_NAMES_<routine>): glibc maps sscanf to its C99 variant
# (C23's from 2.38); mingw-w64's inline printf and sscanf call __mingw_vfprintf and __mingw_vsscanf.
# A routine the headers declare dllimport is called through its import slot, __imp_<routine>, too.
set(LIBC_PROBE_ROUTINES printf sscanf atoi strcpy isdigit iscntrl isprint)
set(LIBC_PROBE_HEADER_NAMES_printf __mingw_vfprintf)
set(LIBC_PROBE_HEADER_NAMES_sscanf __isoc99_sscanf __isoc23_sscanf __mingw_vsscanf)

# libc_probe_routine_names(<var> <routine>): every name a call of <routine> may bear, its own first.
function(libc_probe_routine_names var routine)
    set(${var} ${routine} ${LIBC_PROBE_HEADER_NAMES_${routine}} __imp_${routine} PARENT_SCOPE)
endfunction()

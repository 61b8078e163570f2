# The routines the probe calls, for the toolchain files (every library is expected to supply them) and the tests.
#
# LIBC_PROBE_ROUTINES, and the other names a C library's headers may
# give one at the call site (LIBC_PROBE_HEADER_NAMES_<routine>): glibc maps sscanf to its C99 variant
# (C23's from 2.38); mingw-w64's inline printf and sscanf call __mingw_vfprintf and __mingw_vsscanf.
# A routine the headers declare dllimport is called through its import slot, __imp_<routine>, too.
set(LIBC_PROBE_ROUTINES printf sscanf atoi strcpy isdigit iscntrl isprint)
set(LIBC_PROBE_HEADER_NAMES_printf __mingw_vfprintf)
set(LIBC_PROBE_HEADER_NAMES_sscanf __isoc99_sscanf __isoc23_sscanf __mingw_vsscanf)
# The extended probe's routines (probes/extended/CMakeLists.txt): glibc 2.38's headers call the strto*
# family of integers by their C23 names; mingw-w64's inline snprintf and sprintf call its own
# libmingwex's (__ms_ with msvcrt.dll's formats, __mingw_ with its own), its strtod and strtof call
# __mingw_strtod and __mingw_strtof.
foreach(_routine strtol strtoul strtoll strtoull strtoimax strtoumax)
    set(LIBC_PROBE_HEADER_NAMES_${_routine} __isoc23_${_routine})
endforeach()
set(LIBC_PROBE_HEADER_NAMES_snprintf __ms_vsnprintf __mingw_vsnprintf)
set(LIBC_PROBE_HEADER_NAMES_sprintf __ms_vsprintf __mingw_vsprintf)
set(LIBC_PROBE_HEADER_NAMES_strtod __mingw_strtod)
set(LIBC_PROBE_HEADER_NAMES_strtof __mingw_strtof)
set(LIBC_PROBE_HEADER_NAMES_strtold __mingw_strtold)

# libc_probe_routine_names(<var> <routine>): every name a call of <routine> may bear, its own first.
function(libc_probe_routine_names var routine)
    set(${var} ${routine} ${LIBC_PROBE_HEADER_NAMES_${routine}} __imp_${routine} PARENT_SCOPE)
endfunction()

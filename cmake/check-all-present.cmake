# One try-compile that tells whether every routine and header of a list is present at once.
#
# libc_probe_check_all_present(<result> ROUTINES "<routine> <header>"... HEADERS <header>...)
# sets <result> to TRUE when they all are. Each routine and each header is compiled in a source of
# its own that includes only its header, as check_symbol_exists and check_include_file compile it
# (the same reference to the routine, the same flags and CMAKE_REQUIRED_* settings), and all of
# them are linked into one program (one archive where the toolchain's checks build no executables).
# A library that has them all is so known from one try-compile instead of one each; when one is
# missing the build fails, and the caller asks each one by one to find which.

function(libc_probe_check_all_present result)
    cmake_parse_arguments(PARSE_ARGV 1 _arg "" "" "ROUTINES;HEADERS")
    set(_sources "")
    set(_calls "")
    set(_index 0)
    foreach(_entry IN LISTS _arg_ROUTINES)
        separate_arguments(_entry)
        list(GET _entry 0 _routine)
        list(GET _entry 1 _header)
        # CheckSymbolExists' own test of the symbol, in a function rather than in main.
        # Held in variables: a source's semicolons would split a list of contents.
        string(CONCAT _routine_${_index} "#include <${_header}>\nint libc_probe_check_${_index}(int argc)\n{\n"
            "#ifndef ${_routine}\n  return ((int*)(&${_routine}))[argc];\n#else\n  (void)argc;\n"
            "  return 0;\n#endif\n}\n")
        list(APPEND _sources SOURCE_FROM_VAR "routine_${_index}.c" _routine_${_index})
        string(APPEND _calls "int libc_probe_check_${_index}(int);\n")
        math(EXPR _index "${_index} + 1")
    endforeach()
    set(_header_index 0)
    foreach(_header IN LISTS _arg_HEADERS)
        set(_header_${_header_index} "#include <${_header}>\nint libc_probe_header_${_header_index};\n")
        list(APPEND _sources SOURCE_FROM_VAR "header_${_header_index}.c" _header_${_header_index})
        math(EXPR _header_index "${_header_index} + 1")
    endforeach()
    set(_main "${_calls}int main(int argc, char** argv)\n{\n  int sum = 0;\n  (void)argv;\n")
    math(EXPR _last "${_index} - 1")
    if(_index GREATER 0)
        foreach(_each RANGE ${_last})
            string(APPEND _main "  sum += libc_probe_check_${_each}(argc);\n")
        endforeach()
    endif()
    string(APPEND _main "  return sum;\n}\n")
    set(_options "")
    if(CMAKE_REQUIRED_LINK_OPTIONS)
        list(APPEND _options LINK_OPTIONS ${CMAKE_REQUIRED_LINK_OPTIONS})
    endif()
    if(CMAKE_REQUIRED_LIBRARIES)
        list(APPEND _options LINK_LIBRARIES ${CMAKE_REQUIRED_LIBRARIES})
    endif()
    set(_includes "")
    if(CMAKE_REQUIRED_INCLUDES)
        set(_includes "-DINCLUDE_DIRECTORIES:STRING=${CMAKE_REQUIRED_INCLUDES}")
    endif()
    message(CHECK_START "Looking for every routine and header at once")
    try_compile(_present ${_sources} SOURCE_FROM_VAR main.c _main NO_CACHE
        COMPILE_DEFINITIONS ${CMAKE_REQUIRED_DEFINITIONS}
        ${_options}
        CMAKE_FLAGS -DCOMPILE_DEFINITIONS:STRING=${CMAKE_REQUIRED_FLAGS} "${_includes}"
        OUTPUT_VARIABLE _output)
    if(_present)
        message(CHECK_PASS "all present")
    else()
        message(CHECK_FAIL "not all; checking each")
    endif()
    set(${result} ${_present} PARENT_SCOPE)
endfunction()

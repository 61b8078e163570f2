# One try-compile that tells whether every routine and header of a list is present at once.
#
# libc_probe_check_all_present(<result> ROUTINES "<routine> <header>"... HEADERS <header>...)
# sets <result> to TRUE when they all are. Each routine is compiled in a source that includes only
# its own header, as check_symbol_exists compiles it (the same reference to the routine, the same
# flags and CMAKE_REQUIRED_* settings; the routines of one header share its source), each header as
# check_include_file does, and all of them are linked into one program (one archive where the
# toolchain's checks build no executables). A library that has them all is so known from one
# try-compile instead of one each; when one is missing the build fails, and the caller checks each
# one by one to find which.

function(libc_probe_check_all_present result)
    cmake_parse_arguments(PARSE_ARGV 1 _arg "" "" "ROUTINES;HEADERS")
    # One source per header, which includes that header alone and references each routine it is
    # given for: every routine is still checked with only its own header.
    set(_headers "")
    set(_calls "")
    set(_index 0)
    foreach(_entry IN LISTS _arg_ROUTINES)
        separate_arguments(_entry)
        list(GET _entry 0 _routine)
        list(GET _entry 1 _header)
        list(FIND _headers "${_header}" _at)
        if(_at EQUAL -1)
            list(LENGTH _headers _at)
            list(APPEND _headers "${_header}")
            set(_source_${_at} "#include <${_header}>\n")
        endif()
        # CheckSymbolExists' own test of the symbol, in a function rather than in main.
        string(APPEND _source_${_at} "int libc_probe_check_${_index}(int argc)\n{\n#ifndef ${_routine}\n"
            "  return ((int*)(&${_routine}))[argc];\n#else\n  (void)argc;\n  return 0;\n#endif\n}\n")
        string(APPEND _calls "int libc_probe_check_${_index}(int);\n")
        math(EXPR _index "${_index} + 1")
    endforeach()
    foreach(_header IN LISTS _arg_HEADERS)
        list(FIND _headers "${_header}" _at)
        if(_at EQUAL -1)
            list(LENGTH _headers _at)
            list(APPEND _headers "${_header}")
            set(_source_${_at} "#include <${_header}>\nint libc_probe_header_${_at};\n")
        endif()
    endforeach()
    # Held in variables: a source's semicolons would split a list of contents.
    set(_sources "")
    list(LENGTH _headers _count)
    if(_count GREATER 0)
        math(EXPR _last "${_count} - 1")
        foreach(_at RANGE ${_last})
            list(APPEND _sources SOURCE_FROM_VAR "header_${_at}.c" _source_${_at})
        endforeach()
    endif()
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
    list(LENGTH _arg_ROUTINES _routine_count)
    list(JOIN _headers ", " _named)
    message(CHECK_START "Looking for ${_routine_count} routines and their headers at once (${_named})")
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

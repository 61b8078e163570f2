# The facts a toolchain file states about its library, as JSON: one writer for the build's facts file
# (cmake/library-facts.cmake) and for the list of every library (cmake/list-libraries.cmake).

# A JSON string literal of <value>.
function(libc_probe_quote var value)
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "\"" "\\\"" value "${value}")
    string(REPLACE "\n" "\\n" value "${value}")
    string(REPLACE "\t" "\\t" value "${value}")
    set(${var} "\"${value}\"" PARENT_SCOPE)
endfunction()

# A JSON array of strings from a CMake list.
function(libc_probe_quote_list var)
    set(_items)
    foreach(_item IN LISTS ARGN)
        libc_probe_quote(_q "${_item}")
        list(APPEND _items "${_q}")
    endforeach()
    list(JOIN _items ", " _items)
    set(${var} "[${_items}]" PARENT_SCOPE)
endfunction()

# libc_probe_registry_values(): _q_<fact>, the JSON of each fact the toolchain file read in this scope
# states (a macro, so they land in the caller's scope).
macro(libc_probe_registry_values)
    foreach(_fact TOOLCHAIN_NAME DISPLAY_NAME LINKAGE NOT_INTERPOSABLE_BECAUSE MACHINE UNSTABLE_BECAUSE)
        libc_probe_quote(_q_${_fact} "${LIBC_PROBE_${_fact}}")
    endforeach()
    foreach(_fact REFERENCE INTERPOSABLE POSIX_LINES ANNEX_F)
        if(LIBC_PROBE_${_fact})
            set(_q_${_fact} true)
        else()
            set(_q_${_fact} false)
        endif()
    endforeach()
    libc_probe_quote_list(_q_packages ${LIBC_PROBE_DEBIAN_PACKAGES})
    libc_probe_quote_list(_q_options ${LIBC_PROBE_OPTIONS})
    libc_probe_quote_list(_q_unstable_lines ${LIBC_PROBE_UNSTABLE_LINES})
    libc_probe_quote_list(_q_configuration ${LIBC_PROBE_CONFIGURATION})
    libc_probe_quote_list(_q_unlabelled ${LIBC_PROBE_UNLABELLED})
    set(_q_int_bits "${LIBC_PROBE_INT_BITS}")
    if(LIBC_PROBE_EXTENDED_DOES_NOT_FIT)
        libc_probe_quote(_q_extended_does_not_fit "${LIBC_PROBE_EXTENDED_DOES_NOT_FIT}")
    else()
        set(_q_extended_does_not_fit null)
    endif()
    if(LIBC_PROBE_RELEASE)
        libc_probe_quote(_q_release "${LIBC_PROBE_RELEASE}")
        libc_probe_quote_list(_q_release_packages ${LIBC_PROBE_RELEASE_PACKAGES})
        set(_q_release_root "{\"release\": ${_q_release}, \"packages\": ${_q_release_packages}}")
    else()
        set(_q_release_root null)
    endif()
    libc_probe_quote_list(_q_emulator ${CMAKE_CROSSCOMPILING_EMULATOR})
    libc_probe_quote_list(_q_emulator_version ${LIBC_PROBE_EMULATOR_VERSION_COMMAND})
    if(LIBC_PROBE_OBJDUMP)
        libc_probe_quote(_q_objdump "${LIBC_PROBE_OBJDUMP}")
    else()
        set(_q_objdump null)
    endif()
    # Each package of another architecture unpacked for the library: architecture, package, folder.
    set(_foreign)
    foreach(_entry IN LISTS LIBC_PROBE_FOREIGN_PACKAGES)
        string(REGEX MATCH "^([^:]*):(.*)$" _ "${_entry}")
        libc_probe_quote(_q_arch "${CMAKE_MATCH_1}")
        libc_probe_quote(_q_package "${CMAKE_MATCH_2}")
        libc_probe_quote(_q_root "${LIBC_PROBE_FOREIGN_CACHE}/${CMAKE_MATCH_1}")
        list(APPEND _foreign "{\"architecture\": ${_q_arch}, \"package\": ${_q_package}, \"root\": ${_q_root}}")
    endforeach()
    list(JOIN _foreign ", " _foreign)
    # Each routine with the names its call may bear, its own first.
    set(_routines)
    foreach(_routine IN LISTS LIBC_PROBE_ROUTINES)
        libc_probe_routine_names(_names ${_routine})
        libc_probe_quote_list(_q_names ${_names})
        list(APPEND _routines "\"${_routine}\": ${_q_names}")
    endforeach()
    list(JOIN _routines ", " _routines)
    # A Windows build's map of each routine to the DLL and entry it is imported from.
    if(LIBC_PROBE_PE_IMPORTS)
        set(_pe_imports)
        foreach(_entry IN LISTS LIBC_PROBE_PE_IMPORTS)
            string(REGEX MATCH "^([^=]*)=([^:]*):(.*)$" _ "${_entry}")
            libc_probe_quote(_q_dll "${CMAKE_MATCH_2}")
            libc_probe_quote(_q_entry "${CMAKE_MATCH_3}")
            list(APPEND _pe_imports "\"${CMAKE_MATCH_1}\": {\"dll\": ${_q_dll}, \"entry\": ${_q_entry}}")
        endforeach()
        list(JOIN _pe_imports ", " _pe_imports)
        set(_q_pe_imports "{${_pe_imports}}")
    else()
        set(_q_pe_imports null)
    endif()
    # Each check: what it looks for and the package that brings it.
    set(_requires)
    foreach(_entry IN LISTS LIBC_PROBE_REQUIRES)
        string(REGEX MATCH "^([^=]*)=(.*)=([^=]*)$" _ "${_entry}")
        libc_probe_quote(_q_kind "${CMAKE_MATCH_1}")
        libc_probe_quote(_q_what "${CMAKE_MATCH_2}")
        libc_probe_quote(_q_package "${CMAKE_MATCH_3}")
        list(APPEND _requires "{\"kind\": ${_q_kind}, \"what\": ${_q_what}, \"package\": ${_q_package}}")
    endforeach()
    list(JOIN _requires ", " _requires)
endmacro()

# libc_probe_registry_json(<var> <indent>): the members (no braces) that describe the library, one a
# line, each line indented as <indent>.
function(libc_probe_registry_json var indent)
    libc_probe_registry_values()
    set(${var} "${indent}\"name\": ${_q_TOOLCHAIN_NAME},
${indent}\"display_name\": ${_q_DISPLAY_NAME},
${indent}\"reference\": ${_q_REFERENCE},
${indent}\"debian_packages\": ${_q_packages},
${indent}\"release_root\": ${_q_release_root},
${indent}\"foreign_packages\": [${_foreign}],
${indent}\"linkage\": ${_q_LINKAGE},
${indent}\"interposable\": ${_q_INTERPOSABLE},
${indent}\"not_interposable_because\": ${_q_NOT_INTERPOSABLE_BECAUSE},
${indent}\"posix_lines\": ${_q_POSIX_LINES},
${indent}\"annex_f\": ${_q_ANNEX_F},
${indent}\"options\": ${_q_options},
${indent}\"unstable_lines\": ${_q_unstable_lines},
${indent}\"unstable_because\": ${_q_UNSTABLE_BECAUSE},
${indent}\"configuration\": ${_q_configuration},
${indent}\"unlabelled_lines\": ${_q_unlabelled},
${indent}\"int_bits\": ${_q_int_bits},
${indent}\"extended_does_not_fit\": ${_q_extended_does_not_fit},
${indent}\"machine\": ${_q_MACHINE},
${indent}\"emulator\": ${_q_emulator},
${indent}\"emulator_version_command\": ${_q_emulator_version},
${indent}\"objdump\": ${_q_objdump},
${indent}\"routines\": {${_routines}},
${indent}\"pe_imports\": ${_q_pe_imports},
${indent}\"requires\": [${_requires}]" PARENT_SCOPE)
endfunction()

# libc_probe_wasi_node([OPTIONS <link switch>...]): wasi-libc on 32-bit WebAssembly, built by clang for
# wasm32-wasi, linked by wasm-ld and run by Node's node:wasi through cmake/run-wasi.mjs.
# OPTIONS: link switches of the build's own (wasi-libc's long double printf and scanf), stated as its OPTIONS.
macro(libc_probe_wasi_node)
    cmake_parse_arguments(_wasi "" "" "OPTIONS" ${ARGN})
    if(_wasi_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "libc_probe_wasi_node: unknown arguments ${_wasi_UNPARSED_ARGUMENTS}")
    endif()
    libc_probe_properties(LINKAGE static INTERPOSABLE OFF
        BECAUSE "a WebAssembly module links its C library in: nothing is imported but WASI's system calls"
        MACHINE "Node's WebAssembly engine with node:wasi (preview1)" OPTIONS ${_wasi_OPTIONS})

    libc_probe_require_program(_cc clang clang)
    libc_probe_require_program(_cxx clang++ clang)
    libc_probe_require_program(_wasm_ld wasm-ld-14 lld-14)
    libc_probe_require_file(_libc wasi-libc /usr/lib/wasm32-wasi/libc.a)
    # The compiler's own runtime (long arithmetic and the like) for this target; clang names its path.
    execute_process(COMMAND "${_cc}" --target=wasm32-wasi -print-libgcc-file-name
        OUTPUT_VARIABLE _builtins OUTPUT_STRIP_TRAILING_WHITESPACE)
    libc_probe_require_file(_builtins libclang-rt-14-dev-wasm32 "${_builtins}")
    libc_probe_require_program(_node node nodejs)

    set(CMAKE_SYSTEM_NAME Generic)
    set(CMAKE_SYSTEM_PROCESSOR wasm32)
    set(CMAKE_C_COMPILER "${_cc}")
    set(CMAKE_CXX_COMPILER "${_cxx}")
    set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
    set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
    # There is no C++ runtime for wasi here; the probe links as C, and the checks only compile.
    libc_probe_checks_compile_only()
    # That wasm-ld by its path: clang would otherwise take whichever wasm-ld comes first on PATH, or none.
    list(JOIN _wasi_OPTIONS " " _wasi_options)
    string(STRIP "--ld-path=${_wasm_ld} ${_wasi_options}" CMAKE_EXE_LINKER_FLAGS_INIT)
    # wasm-ld writes a link map but has no cross-reference table.
    set(LIBC_PROBE_LINKER_NO_CREF ON)
    # --no-warnings: node:wasi's experimental-feature warning would land on the probe's stderr.
    libc_probe_emulator("${_node}" --no-warnings "${CMAKE_CURRENT_LIST_DIR}/run-wasi.mjs")

    # wasi-libc carries no version of its own; its package does.
    libc_probe_version_from("^([^\n]+)" dpkg-query -W -f=\${Version} wasi-libc)
endmacro()

#!/bin/sh
# Runs on a remote host for `scripts/matrix --remote`: unpacks the probe's sources appended to this
# file, builds them with the host's own compiler, runs the probe and prints what it found, framed.
#
# Arguments: OFFSET (where the tar stream starts, for `tail -c +OFFSET`), COUNT, COUNT compile flags,
# then the probe's source files (both read from probes/CMakeLists.txt by the matrix, for a build
# without CMake). cmake/run-ssh runs it in a fresh folder of its own and removes that folder.
#
# Standard output is a series of frames, "NAME BYTES\n" then BYTES bytes: the probe's transcript
# exactly as written, and the facts. Exit status 0 when the probe ran; 10 when a step failed (the
# frame "failed_step" names it and its output is on standard error).
set -u
here=$(cd "${0%/*}" && pwd) || exit 3
offset=$1
count=$2
shift 2
flags=
while [ "$count" -gt 0 ]; do
    flags="$flags $1"
    shift
    count=$((count - 1))
done
out=$here/out
src=$here/src
mkdir "$out" "$src" || exit 3

frame() {
    printf '%s %s\n' "$1" "$(wc -c <"$2" | tr -d ' ')"
    cat "$2"
}
fact() {
    printf '%s' "$2" >"$out/$1"
}
finish() {
    for file in "$out"/*; do
        [ -f "$file" ] && frame "${file##*/}" "$file"
    done
}
failed() {
    fact failed_step "$1"
    [ ! -f "$here/log" ] || cat "$here/log" >&2
    finish
    exit 10
}

tail -c +"$offset" "$0" | tar -xof - -C "$src" >"$here/log" 2>&1 || failed unpack

fact uname "$(uname -a 2>&1)"
fact machine "$(uname -m 2>&1)"
# CMake and Ninja with the probe's preset where the host has them (CMake 3.25 or later), else the
# compilers directly: the probe is a handful of files whose flags are known.
method=cc
if command -v cmake >/dev/null 2>&1 && command -v ninja >/dev/null 2>&1; then
    version=$(cmake --version 2>/dev/null | sed -n '1s/^cmake version \([0-9][0-9]*\)\.\([0-9][0-9]*\).*/\1 \2/p')
    major=${version% *}
    minor=${version#* }
    if [ -n "$version" ] && { [ "$major" -gt 3 ] || { [ "$major" -eq 3 ] && [ "$minor" -ge 25 ]; }; }; then
        method=cmake
    fi
fi
fact build_method "$method"
if [ "$method" = cmake ]; then
    (cd "$src" && cmake --preset probe && cmake --build --preset probe) >"$here/log" 2>&1 || failed build
    program=$src/build/probe/probes/libc-probe
    cxx=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$src/build/probe/CMakeCache.txt")
    fact build_type Release
else
    cxx=${CXX:-c++}
    cc=${CC:-cc}
    mkdir "$here/objects" || failed build
    : >"$here/log"
    objects=
    for file in "$@"; do
        object=$here/objects/$(printf '%s' "$file" | tr '/' '_').o
        # shellcheck disable=SC2086
        "$cxx" -std=c++17 -O2 $flags -c "$src/$file" -o "$object" >>"$here/log" 2>&1 || failed build
        objects="$objects $object"
    done
    program=$here/libc-probe
    # Linked by the C driver, as the CMake build does, so the C library is the only dependency.
    # shellcheck disable=SC2086
    "$cc" -o "$program" $objects >>"$here/log" 2>&1 || failed build
    fact compile_flags "-std=c++17 -O2$flags"
fi
fact compiler_path "$cxx"
fact compiler "$("$cxx" --version 2>&1 | head -n 1)"

"$program" >"$out/transcript" 2>"$here/log" </dev/null
fact exit_status "$?"
[ ! -s "$here/log" ] || cp "$here/log" "$out/probe_stderr"

# How the host names its C library's version; the matrix picks the first that answers.
fact getconf_gnu_libc_version "$(getconf GNU_LIBC_VERSION 2>/dev/null)"
fact ldd_version "$(ldd --version 2>&1 | head -n 2)"
fact freebsd_version "$(freebsd-version 2>/dev/null)"
finish
exit 0

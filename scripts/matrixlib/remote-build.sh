#!/bin/sh
# Runs on a remote host for `scripts/matrix --remote`: unpacks the probe's sources appended to this
# file, builds them with the host's own compiler, runs the probe and prints what it found, framed.
#
# Argument: OFFSET, where the tar stream starts (for `tail -c +OFFSET`). cmake/run-ssh runs it in a
# fresh folder of its own and removes that folder. Without CMake it compiles the probe from the
# list files that probes/CMakeLists.txt reads too: probes/probe-flags.txt and
# probes/libc-probe-sources.txt (one entry a line; lines that are empty or begin with # skipped).
#
# Standard output is a series of frames, "NAME BYTES\n" then BYTES bytes: the probe's transcript
# exactly as written, and the facts. Exit status 0 when the probe ran; 10 when a step failed (the
# frame "failed_step" names it and its output is on standard error).
set -u
here=$(cd "${0%/*}" && pwd) || exit 3
offset=$1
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
    set +f
    unset IFS
    for file in "$out"/*; do
        [ -f "$file" ] && frame "${file##*/}" "$file"
    done
}
# entries FILE: the list file's entries, one a line, as probes/CMakeLists.txt reads them.
entries() {
    [ -r "$1" ] || { printf 'cannot read %s\n' "${1#"$src"/}" >>"$here/log"; return 1; }
    while IFS= read -r entry || [ -n "$entry" ]; do
        case $entry in
            '' | '#'*) ;;
            *) printf '%s\n' "$entry" ;;
        esac
    done <"$1"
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
# compilers directly, with the flags and sources of the list files.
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
# The compilers are chosen here, for both ways of building (CMake takes CXX and CC as its first
# choice), so this script knows which one it asks for its version.
cxx=${CXX:-c++}
cc=${CC:-cc}
if [ "$method" = cmake ]; then
    (cd "$src" && CXX=$cxx CC=$cc cmake --preset probe && cmake --build --preset probe) >"$here/log" 2>&1 ||
        failed build
    program=$src/build/probe/probes/libc-probe
    fact build_type Release
else
    mkdir "$here/objects" || failed build
    : >"$here/log"
    flags=$(entries "$src/probes/probe-flags.txt") || failed build
    sources=$(entries "$src/probes/libc-probe-sources.txt") || failed build
    # One flag a line: split at newlines only, with no file name expansion.
    set -f
    IFS='
'
    # shellcheck disable=SC2086
    set -- $flags
    objects=
    for file in $sources; do
        object=$here/objects/$(printf '%s' "$file" | tr '/' '_').o
        "$cxx" -std=c++17 -O2 "$@" -c "$src/probes/$file" -o "$object" >>"$here/log" 2>&1 || failed build
        objects="$objects$IFS$object"
    done
    program=$here/libc-probe
    # Linked by the C driver, as the CMake build does, so the C library is the only dependency.
    # shellcheck disable=SC2086
    "$cc" -o "$program" $objects >>"$here/log" 2>&1 || failed build
    unset IFS
    set +f
    fact compile_flags "-std=c++17 -O2 $*"
fi
fact compiler_path "$(command -v "$cxx" || printf '%s' "$cxx")"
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

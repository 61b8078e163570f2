#!/bin/sh
# Checks cmake/run-wine's shared prefix: made once when two ask at the same time, made again when
# removed, and never made over a folder that is no prefix; and that a server kept for runs starts
# no more of Wine than a console program needs.
# Usage: wine_prefix_test.sh RUN_WINE WINE64 WINESERVER PROGRAM
set -u
run_wine=$1 wine=$2 wineserver=$3 program=$4
scratch=$(mktemp -d "${TMPDIR:-/tmp}/wine-prefix-test.XXXXXX")
trap 'WINEPREFIX="$scratch/shared" "$wineserver" -k 2>/dev/null; rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Two builds configured at once: both succeed, one prefix, no temporary one left.
prefix=$scratch/shared
"$run_wine" --create "$wine" "$wineserver" "$prefix" >"$scratch/a.log" 2>&1 &
first=$!
"$run_wine" --create "$wine" "$wineserver" "$prefix" >"$scratch/b.log" 2>&1
second=$?
wait "$first" || fail "the first of two concurrent --create failed: $(cat "$scratch/a.log")"
[ "$second" -eq 0 ] || fail "the second of two concurrent --create failed: $(cat "$scratch/b.log")"
[ -f "$prefix/system.reg" ] || fail "no prefix at $prefix after --create"
for left in "$prefix".tmp*; do
    [ -e "$left" ] && fail "a temporary prefix was left: $left"
done

# The prefix removed (a reset): a run makes it again, and the program's output is its own alone.
"$run_wine" "$wine" "$wineserver" "$prefix" "$program" >"$scratch/kept.out" 2>"$scratch/kept.err" ||
    fail "a run in the made prefix failed: $(cat "$scratch/kept.err")"
WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null
WINEPREFIX=$prefix "$wineserver" -w 2>/dev/null
rm -rf "$prefix"
"$run_wine" "$wine" "$wineserver" "$prefix" "$program" >"$scratch/again.out" 2>"$scratch/again.err" ||
    fail "a run after the prefix was removed failed: $(cat "$scratch/again.err")"
[ -s "$scratch/again.err" ] && fail "the run that made the prefix again wrote to stderr: $(head -5 "$scratch/again.err")"
cmp -s "$scratch/kept.out" "$scratch/again.out" ||
    fail "the run that made the prefix again wrote other output than a run in a made prefix"
[ -s "$scratch/again.out" ] || fail "the probe wrote nothing"

# A kept server runs services.exe and none of the programs a server's boot starts by default (the
# desktop, the menu refresh, the services' own), and the probe's output under it is the same.
in_prefix() {
    for environ in /proc/[0-9]*/environ; do
        if tr '\0' '\n' 2>/dev/null <"$environ" | grep -qxF "WINEPREFIX=$prefix"; then
            cat "${environ%/environ}/comm" 2>/dev/null
        fi
    done
}
# The last run's server (it stays 30 s) ended first, so that --keep-server starts one.
WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null
WINEPREFIX=$prefix "$wineserver" -w 2>/dev/null
if "$run_wine" --keep-server "$wine" "$wineserver" "$prefix" 2>"$scratch/keep.err"; then
    # The services a default boot starts come up within a second of it.
    sleep 1
    in_prefix >"$scratch/kept-processes"
    grep -qx "services.exe" "$scratch/kept-processes" || fail "no services.exe beside the kept server"
    for unwanted in explorer.exe winemenubuilder winedevice.exe plugplay.exe svchost.exe rpcss.exe; do
        grep -qx "$unwanted" "$scratch/kept-processes" && fail "the kept server started $unwanted"
    done
    "$run_wine" "$wine" "$wineserver" "$prefix" "$program" >"$scratch/under-kept.out" 2>"$scratch/under-kept.err" ||
        fail "a run under the kept server failed: $(cat "$scratch/under-kept.err")"
    cmp -s "$scratch/kept.out" "$scratch/under-kept.out" ||
        fail "a run under the kept server wrote other output than a run that started its own"
    "$run_wine" --stop-server "$wine" "$wineserver" "$prefix"
else
    fail "--keep-server in a made prefix failed: $(cat "$scratch/keep.err")"
fi

# A folder that is no prefix is left alone, with a message naming it and status 2.
mkdir -p "$scratch/other/keep"
"$run_wine" --create "$wine" "$wineserver" "$scratch/other" 2>"$scratch/other.err"
status=$?
[ "$status" -eq 2 ] || fail "--create over a folder that is no prefix exited $status, not 2"
grep -q "$scratch/other" "$scratch/other.err" || fail "the message does not name the folder: $(cat "$scratch/other.err")"
[ -d "$scratch/other/keep" ] || fail "the folder that is no prefix was changed"

[ "$failures" -eq 0 ] && echo "run-wine's shared prefix: all checks passed"
[ "$failures" -eq 0 ]

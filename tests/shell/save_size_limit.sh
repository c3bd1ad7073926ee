#!/usr/bin/env bash
# File > Save of the shipped program under a file-size limit (ulimit -f) smaller than the data file:
# the limit's signal must not end the program in the middle of the save, losing every reading not
# yet saved and leaving a temporary beside the file. The save fails the usual way instead: the
# program goes on, says that the file would pass the file-size limit, and leaves no file and no
# temporary behind.
# Arguments: the vantrel executable, the probe library, an output folder (the report lands there).
set -u
source "$(dirname "$0")/../support/require_tools.sh"
require_tools save_size_limit timeout
app=$1 probe=$2 out=$3
export HOME=$(mktemp -d)
unset XDG_DATA_HOME
trap 'rm -rf "$HOME"' EXIT
mkdir -p "$out"
report=$out/save-size-limit.txt log=$out/save-size-limit.log
rm -f "$report" "$log"
fail() { echo "FAIL: $*"; echo "--- report:"; cat "$report" 2>/dev/null; echo "--- log:"; cat "$log"; exit 1; }

# A long description makes the data file some 8 KiB, twice the limit below; the report and the log
# stay far below it.
settings="$HOME/.local/share/Kelvara/Vantrel"
mkdir -p "$settings" "$HOME/data"
printf '[Info]\nDescription=%s\n' "$(head -c 6000 /dev/zero | tr '\0' 'd')" >"$settings/01 Settings.ini"
target=$HOME/data/morning.xml

# The probe goes into the program only: a sanitized probe in the timeout tool would report the
# tool's own leaks as its exit status.
( ulimit -f 4
  exec timeout 60 env LD_PRELOAD="$probe" VANTREL_PROBE_REPORT="$report" VANTREL_PROBE_SAVE="$target" \
    VANTREL_PROBE_HOLD=1 "$app" ) >"$log" 2>&1
code=$?
[ "$code" -ne 124 ] || fail "the program did not end"
[ "$code" -eq 0 ] || fail "the program ended with status $code (153: killed by the file-size limit)"
grep -q '^saved$' "$report" || fail "the probe never saved"
grep -q "^question The normalization data could not be saved to $target" "$report" \
  || fail "the failed save was not reported"
grep -q '^detail .*file-size limit' "$report" || fail "the message does not name the file-size limit"
[ -z "$(ls -A "$HOME/data")" ] || fail "left in the folder: $(ls -A "$HOME/data")"
cat "$report"
echo "PASS"

#!/usr/bin/env bash
# The shipped program end to end, on the display of the test run, with a temporary home:
#   it starts and shows "Vantrel"; a second start says "Another instance is already running.
#   Aborting" and shows no window; with the simulated instrument preloaded the status bar reads
#   "Device is connected" and a timed reading completes on page 1; closing ends the process
#   promptly with no pool worker left.
# Arguments: the vantrel executable, the preloadable simulator, the probe library, an output folder
# (the screenshot end-to-end.png and the reports land there).
set -u
source "$(dirname "$0")/../support/require_tools.sh"
require_tools end_to_end xwininfo timeout
app=$1 hidsim=$2 probe=$3 out=$4
export HOME=$(mktemp -d)
unset XDG_DATA_HOME
first=""
trap '[ -n "$first" ] && kill "$first" 2>/dev/null; rm -rf "$HOME"' EXIT
fail() { echo "FAIL: $*"; echo "--- first report:"; cat "$report" 2>/dev/null; echo "--- log:"; cat "$out/end-to-end.log"; exit 1; }

mkdir -p "$out"
report=$out/end-to-end-first.txt second=$out/end-to-end-second.txt
rm -f "$report" "$second" "$out/end-to-end.png"
# Chamber 1 counts down 2 s and averages over the last second.
settings="$HOME/.local/share/Kelvara/Vantrel"
mkdir -p "$settings"
printf 'delayTime=2\nonlineAverageTime=1\n' >"$settings/01 Settings.ini"

LD_PRELOAD="$hidsim $probe" VANTREL_HIDSIM_FAMILY=zelk VANTREL_HIDSIM_FORCES=2.5,1,1,1 \
  VANTREL_PROBE_REPORT=$report VANTREL_PROBE_SHOT=$out/end-to-end.png VANTREL_PROBE_READING=1 \
  VANTREL_PROBE_HOLD=1 "$app" >"$out/end-to-end.log" 2>&1 &
first=$!

for _ in $(seq 300); do grep -q '^shown' "$report" 2>/dev/null && break; sleep 0.1; done
grep -q '^title Vantrel$' "$report" || fail "no window titled Vantrel"
windows=$(xwininfo -root -tree) || fail "xwininfo could not list the windows of display ${DISPLAY:-(none)}"
grep -q '"Vantrel"' <<<"$windows" || fail "the display shows no window named Vantrel"

# The second start: no window, the message, and it ends by itself.
LD_PRELOAD="$probe" VANTREL_PROBE_REPORT=$second timeout 60 "$app" >"$out/end-to-end-second.log" 2>&1
status=$?
[ "$status" -ne 124 ] || fail "the second start did not end"
grep -q "Another instance is already running. Aborting" "$second" "$out/end-to-end-second.log" \
  || fail "the second start did not say that another instance runs"
! grep -q '^shown' "$second" 2>/dev/null || fail "the second start showed a window"
kill -0 "$first" 2>/dev/null || fail "the first instance ended"

for _ in $(seq 600); do grep -q '^rss-end' "$report" 2>/dev/null && break; sleep 0.1; done
grep -q '^status Device is connected$' "$report" || fail "the status bar never said the instrument is connected"
grep -q '^reading 1000 (X0)' "$report" || fail "no timed reading on page 1"
grep -q '^rss-end' "$report" || fail "the probe never closed the window"

# Closing (the unsaved reading's question answered Yes) ends the process promptly.
for _ in $(seq 50); do kill -0 "$first" 2>/dev/null || break; sleep 0.1; done
kill -0 "$first" 2>/dev/null && fail "the process did not end within 5 s of closing"
wait "$first"; code=$?; first=""
[ "$code" -eq 0 ] || fail "exit code $code"
grep -q '^question Vantrel will be closed without saving data' "$report" || fail "closing asked nothing"
grep -q '^exit-workers 0$' "$report" || fail "pool workers left at exit: $(grep exit-workers "$report")"
[ -s "$out/end-to-end.png" ] || fail "no screenshot"
cat "$report"
echo "PASS"

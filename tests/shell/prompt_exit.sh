#!/usr/bin/env bash
# Closing the shipped program while a reading waits on a silent instrument: the reading waited its
# whole 5 s before the process could end, and the process kept the single-instance lock meanwhile,
# so a start in that time was refused. With a Zelk that says who it is and then answers no force
# request, Add Point (no delay) waits on it; the window is closed 300 ms later. The process must
# end within a second, with no pool worker left, and a new start must then show its window.
# Arguments: the vantrel executable, the preloadable simulator, the probe library, an output folder
# (the reports land there).
set -u
source "$(dirname "$0")/../support/require_tools.sh"
require_tools prompt_exit timeout
app=$1 hidsim=$2 probe=$3 out=$4
export HOME=$(mktemp -d)
unset XDG_DATA_HOME
first=""
trap '[ -n "$first" ] && kill "$first" 2>/dev/null; rm -rf "$HOME"' EXIT
mkdir -p "$out"
report=$out/prompt-exit-first.txt again=$out/prompt-exit-again.txt log=$out/prompt-exit.log
rm -f "$report" "$again" "$log"
fail() {
  echo "FAIL: $*"
  echo "--- first:"; cat "$report" 2>/dev/null
  echo "--- again:"; cat "$again" 2>/dev/null
  echo "--- log:"; cat "$log"
  exit 1
}
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

settings="$HOME/.local/share/Kelvara/Vantrel"
mkdir -p "$settings"
printf 'delayTime=0\n' >"$settings/01 Settings.ini"

LD_PRELOAD="$hidsim $probe" VANTREL_HIDSIM_FAMILY=zelk VANTREL_HIDSIM_UNANSWERED=0x7000 \
  VANTREL_PROBE_REPORT=$report VANTREL_PROBE_READING=press "$app" >"$log" 2>&1 &
first=$!
for _ in $(seq 3000); do grep -q '^closing' "$report" 2>/dev/null && break; sleep 0.01; done
closed=$(now_ms)
grep -q '^closing' "$report" || fail "the probe never pressed Add Point and closed the window"
grep -qx 'add-point-enabled 0' "$report" || fail "no reading was waiting when the window closed"

while kill -0 "$first" 2>/dev/null && [ $(( $(now_ms) - closed )) -lt 10000 ]; do sleep 0.01; done
ended=$(( $(now_ms) - closed ))
kill -0 "$first" 2>/dev/null && fail "the process still runs 10 s after its window was closed"
wait "$first"; code=$?; first=""
inside=$(( $(sed -n 's/^exit //p' "$report") - $(sed -n 's/^closing //p' "$report") ))
echo "the process ended ${ended} ms after the window was closed (${inside} ms from Close to the end of the pool)"
[ "$code" -eq 0 ] || fail "exit code $code"
grep -qx 'exit-workers 0' "$report" || fail "pool workers left at exit: $(grep exit-workers "$report")"
[ "$ended" -lt 1000 ] || fail "the process took ${ended} ms to end"

# The lock is free again: a new start shows its window.
# (The probe is preloaded into the program only: a sanitized probe would make timeout report leaks.)
timeout 60 env LD_PRELOAD="$probe" VANTREL_PROBE_REPORT=$again VANTREL_PROBE_HOLD=0 "$app" >>"$log" 2>&1
status=$?
[ "$status" -eq 0 ] || fail "the new start ended with status $status"
grep -q '^title Vantrel$' "$again" || fail "the new start showed no window"
grep -q "Another instance is already running" "$log" && fail "the new start was refused"
cat "$report"
echo "PASS"

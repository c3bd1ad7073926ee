#!/usr/bin/env bash
# Closing the shipped program while it waits on a silent instrument. The process must end within a
# second of its window closing, with no pool worker left, and a new start must then show its window:
# a process that lives on keeps the single-instance lock, so a start meanwhile is refused.
#   zelk: a Zelk that says who it is and then answers no force request; Add Point (no delay) waits
#         on it and the window is closed 300 ms later. The reading waited its whole 5 s.
#   quib: a Quib that answers nothing; the window is closed while the program waits for the reply
#         to its first identity request. Its two identity waits of 1 s each could not be cut short.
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
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

settings="$HOME/.local/share/Kelvara/Vantrel"
mkdir -p "$settings"
printf 'delayTime=0\n' >"$settings/01 Settings.ini"

# run_case NAME: starts the program with the case's instrument, closes its window as the case says,
# and checks the end and the new start.
run_case() {
  local name=$1
  local report=$out/prompt-exit-$name-first.txt again=$out/prompt-exit-$name-again.txt
  local log=$out/prompt-exit-$name.log requests=$out/prompt-exit-$name-requests.txt close=$HOME/close-$name
  rm -f "$report" "$again" "$log" "$requests" "$close"
  fail() {
    echo "FAIL ($name): $*"
    echo "--- first:"; cat "$report" 2>/dev/null
    echo "--- again:"; cat "$again" 2>/dev/null
    echo "--- requests:"; tail -5 "$requests" 2>/dev/null
    echo "--- log:"; cat "$log"
    exit 1
  }
  local closing
  case $name in
    zelk)
      LD_PRELOAD="$hidsim $probe" VANTREL_HIDSIM_FAMILY=zelk VANTREL_HIDSIM_UNANSWERED=0x7000 \
        VANTREL_PROBE_REPORT=$report VANTREL_PROBE_READING=press "$app" >"$log" 2>&1 &
      first=$!
      closing='^closing'
      ;;
    quib)
      LD_PRELOAD="$hidsim $probe" VANTREL_HIDSIM_FAMILY=quib VANTREL_HIDSIM_UNANSWERED=0x6002,0x6028,0x6000 \
        VANTREL_HIDSIM_LOG=$requests VANTREL_PROBE_REPORT=$report VANTREL_PROBE_HOLD=600 \
        VANTREL_PROBE_CLOSE=$close "$app" >"$log" 2>&1 &
      first=$!
      for _ in $(seq 3000); do grep -q 'request quib 0x6002' "$requests" 2>/dev/null && break; sleep 0.01; done
      grep -q 'request quib 0x6002' "$requests" || fail "the program never asked the Quib who it is"
      # The held program looks for the file once a second: it closes within the first identity
      # request's wait or the second's.
      touch "$close"
      closing='^cpu-hold'
      ;;
  esac
  for _ in $(seq 3000); do grep -q "$closing" "$report" 2>/dev/null && break; sleep 0.01; done
  local closed=$(now_ms)
  grep -q "$closing" "$report" || fail "the probe never closed the window"
  if [ "$name" = zelk ]; then
    grep -qx 'add-point-enabled 0' "$report" || fail "no reading was waiting when the window closed"
  fi

  while kill -0 "$first" 2>/dev/null && [ $(( $(now_ms) - closed )) -lt 10000 ]; do sleep 0.01; done
  local ended=$(( $(now_ms) - closed ))
  kill -0 "$first" 2>/dev/null && fail "the process still runs 10 s after its window was closed"
  wait "$first"; local code=$?; first=""
  echo "$name: the process ended ${ended} ms after the window was closed"
  [ "$code" -eq 0 ] || fail "exit code $code"
  grep -qx 'exit-workers 0' "$report" || fail "pool workers left at exit: $(grep exit-workers "$report")"
  [ "$ended" -lt 1000 ] || fail "the process took ${ended} ms to end"

  # The lock is free again: a new start shows its window.
  # (The probe is preloaded into the program only: a sanitized probe would make timeout report leaks.)
  timeout 60 env LD_PRELOAD="$probe" VANTREL_PROBE_REPORT=$again VANTREL_PROBE_HOLD=0 "$app" >>"$log" 2>&1
  local status=$?
  [ "$status" -eq 0 ] || fail "the new start ended with status $status"
  grep -q '^title Vantrel$' "$again" || fail "the new start showed no window"
  grep -q "Another instance is already running" "$log" && fail "the new start was refused"
  cat "$report"
}

run_case zelk
run_case quib
echo "PASS"

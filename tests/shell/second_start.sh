#!/usr/bin/env bash
# The shipped program started a second time for the same user, on a desktop with a window manager
# (run it through tests/support/under_wm.sh), as a user sees it:
#   the second start shows exactly one box, "Vantrel Error" with "Another instance is already
#   running. Aborting", and no window of its own titled "Vantrel"; it does not look for the
#   instrument nor start a worker; a real Return key answers the box, and the process then ends by
#   itself within a few seconds with status 255; it leaves the first instance's lock and
#   files as they were, and the first instance goes on and closes normally.
# Arguments: the vantrel executable, the preloadable simulator, the probe library, an output folder
# (the screenshot second-start.png and the probes' reports land there).
set -u
app=$1 hidsim=$2 probe=$3 out=$4
export HOME=$(mktemp -d)
unset XDG_DATA_HOME
work=$(mktemp -d)
first="" second=""
trap '[ -n "$second" ] && kill "$second" 2>/dev/null; [ -n "$first" ] && kill "$first" 2>/dev/null; rm -rf "$HOME" "$work"' EXIT
mkdir -p "$out"
report=$out/second-start-first.txt boxes=$out/second-start-second.txt log=$out/second-start-second.log
rm -f "$report" "$boxes" "$log" "$out/second-start.png"
fail() {
  echo "FAIL: $*"
  echo "--- first:"; cat "$report" 2>/dev/null
  echo "--- second:"; cat "$boxes" 2>/dev/null; cat "$log" 2>/dev/null
  echo "--- display:"; xwininfo -root -tree | grep '"'
  exit 1
}
# Windows titled exactly so anywhere on the display.
titled() { xwininfo -root -tree | grep -c "^ *0x[0-9a-f]* \"$1\":"; }
# Everything in the home folder with its size and time, the first instance's lock among it.
home_state() { find "$HOME" -printf '%p %s %T@ %i\n' | sort; }

LD_PRELOAD="$hidsim $probe" VANTREL_HIDSIM_FAMILY=zelk VANTREL_PROBE_REPORT=$report \
  VANTREL_PROBE_HOLD=600 VANTREL_PROBE_CLOSE=$work/close "$app" >"$out/second-start-first.log" 2>&1 &
first=$!
for _ in $(seq 300); do grep -q '^shown' "$report" 2>/dev/null && break; sleep 0.1; done
grep -q '^title Vantrel$' "$report" || fail "the first instance shows no window titled Vantrel"
lock=$(compgen -G "$HOME/vantrel-*") || fail "the first instance holds no lock in the home folder"
[ "$(tr -d '\0' <"$lock")" = "$first" ] || fail "the lock does not name the first instance $first"
[ "$(titled Vantrel)" -eq 1 ] || fail "expected one window titled Vantrel before the second start"
before=$(home_state)

# The second start, with the instrument there as well: it must not even look for it.
LD_PRELOAD="$hidsim $probe" VANTREL_HIDSIM_FAMILY=zelk VANTREL_PROBE_REPORT=$boxes \
  VANTREL_PROBE_ANSWER=$work/answer "$app" >"$log" 2>&1 &
second=$!
for _ in $(seq 300); do grep -q '^box-shown' "$boxes" 2>/dev/null && break; sleep 0.1; done
grep -q '^box-shown' "$boxes" || fail "the second start never showed a box with the focus"
sleep 0.5 # anything else it would show comes now
import -window root "$out/second-start.png" 2>/dev/null
[ "$(grep -c '^box ' "$boxes")" -eq 1 ] || fail "the second start showed $(grep -c '^box ' "$boxes") boxes"
grep -qx 'box Vantrel Error: Another instance is already running. Aborting' "$boxes" \
  || fail "the box is not the error box that says another instance runs"
[ "$(grep -c '^toplevel ' "$boxes")" -eq 1 ] || fail "the second start shows more than its box"
[ "$(titled 'Vantrel Error')" -eq 1 ] || fail "the display shows $(titled 'Vantrel Error') error boxes"
[ "$(titled Vantrel)" -eq 1 ] || fail "a second window titled Vantrel appeared"
kill -0 "$second" 2>/dev/null || fail "the second start ended before its box was answered"

# A real Return key answers the box; the process then ends by itself.
touch "$work/answer"
for _ in $(seq 50); do kill -0 "$second" 2>/dev/null || break; sleep 0.1; done
kill -0 "$second" 2>/dev/null && fail "the second start did not end within 5 s of its box being answered"
wait "$second"; status=$?; second=""
echo "second start: exit status $status"
# The toolkit's own status for a start refused in OnInit (anything else: a crash, or a sanitizer's report).
[ "$status" -eq 255 ] || fail "the second start ended with status $status, not 255"
grep -q '^box-answered' "$boxes" && grep -q '^box-closed' "$boxes" || fail "the box was not closed by Return"
grep -qx 'exit-workers 0' "$boxes" || fail "the second start ran workers: $(grep exit-workers "$boxes")"
grep -q 'hidsim:' "$log" && fail "the second start looked for the instrument"
! grep -q '^shown' "$boxes" || fail "the second start showed a main window"
[ "$(titled 'Vantrel Error')" -eq 0 ] || fail "the error box is still on the display"

# The first instance goes on as before, with its lock and files untouched.
kill -0 "$first" 2>/dev/null || fail "the first instance ended"
[ "$(home_state)" = "$before" ] || fail "the home folder changed: $(diff <(echo "$before") <(home_state))"
[ "$(titled Vantrel)" -eq 1 ] || fail "the first instance's window is gone"
touch "$work/close"
for _ in $(seq 100); do kill -0 "$first" 2>/dev/null || break; sleep 0.1; done
kill -0 "$first" 2>/dev/null && fail "the first instance did not close within 10 s"
wait "$first"; code=$?; first=""
[ "$code" -eq 0 ] || fail "the first instance ended with status $code"
grep -qx 'exit-workers 0' "$report" || fail "the first instance left workers: $(grep exit-workers "$report")"
[ ! -e "$lock" ] || fail "the first instance's lock outlived it"
cat "$boxes"
echo "PASS"

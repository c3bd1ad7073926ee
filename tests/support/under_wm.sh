#!/usr/bin/env bash
# Runs a command on a virtual display of its own under the openbox window manager, as a user's
# desktop has one: the manager places, decorates and sizes windows as it sees fit, which a bare
# virtual display never does. The display's number is taken from Xvfb itself, so several of these
# may start at once. Exits with the command's status.
#   usage: under_wm.sh COMMAND [ARG ...]
set -uo pipefail
source "$(dirname "$0")/require_tools.sh"
require_tools under_wm Xvfb openbox xprop
work=$(mktemp -d)
xvfb=""; wm=""
cleanup() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Starts a display and its window manager; false when either did not come up. A display can be
# lost just after it started (seen on a machine loaded with sanitized tests: the manager could not
# open it), so the caller tries again on a new one.
start_desktop() {
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  [ -s "$work/display" ] || { echo "under_wm: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; return 1; }
  export DISPLAY=":$(head -1 "$work/display")"

  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm=$!
  for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
    kill -0 "$wm" 2>/dev/null || break
    sleep 0.05
  done
  echo "under_wm: openbox did not start on $DISPLAY" >&2
  cat "$work/openbox.log" "$work/xvfb.log" >&2
  return 1
}

started=""
for attempt in 1 2 3; do
  if start_desktop; then
    started=1
    break
  fi
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  wm=""; xvfb=""
done
[ -n "$started" ] || exit 2

"$@"

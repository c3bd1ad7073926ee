#!/usr/bin/env bash
# A second start for the same user says so and ends; the first goes on running.
set -u
source "$(dirname "$0")/../support/require_tools.sh"
require_tools single_instance timeout
app=$1
export HOME=$(mktemp -d)
trap 'kill "$first" 2>/dev/null; rm -rf "$HOME"' EXIT

"$app" & first=$!
# The first instance holds its lock once the lock file is there.
for _ in $(seq 200); do
  compgen -G "$HOME/$(basename "$app")-*" >/dev/null && break
  sleep 0.1
done

output=$(timeout 60 "$app" 2>&1); status=$?
echo "second start: exit $status: $output"
[ "$status" -ne 0 ] && [ "$status" -ne 124 ] || { echo "FAIL: the second start did not end by itself with a failure"; exit 1; }
grep -q "Another instance is already running. Aborting" <<<"$output" || { echo "FAIL: message missing"; exit 1; }
kill -0 "$first" 2>/dev/null || { echo "FAIL: the first instance ended"; exit 1; }
echo "PASS"

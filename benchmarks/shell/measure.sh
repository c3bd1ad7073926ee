#!/usr/bin/env bash
# Start-up time, memory and CPU of the application against a bare toolkit frame, each started the
# same way on a virtual display, watched from inside by the preloaded probe of the end-to-end test.
# Usage: benchmarks/shell/measure.sh [build folder] (after building vantrel, bare_frame,
# vantrel_app_probe and vantrel_hidsim_preload there).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home
unset XDG_DATA_HOME
mkdir -p "$HOME"

# Four chambers of 15 readings each.
data=$work/full.xml
{
  echo '<?xml version="1.0" encoding="UTF-8"?>'
  echo '<Normalization DateTime="2024-01-01 10:00:00">'
  for c in 1 2 3 4; do
    echo "  <Chamber Chamber=\"$c\"><Settings><Description>rat $c</Description><User>lab</User><DelayTime>3</DelayTime>"
    echo "  <EyePiece>2.00</EyePiece><IC>0.90</IC><WireOrPinDiameter>40.00</WireOrPinDiameter><TargetPressure>13.30</TargetPressure></Settings><Readings>"
    for i in $(seq 0 15); do
      printf '  <Reading><Micrometer>%d</Micrometer><Force>%.2f</Force><ERTP>0</ERTP><IC>0</IC><RestingWallTension>0</RestingWallTension></Reading>\n' \
        $((1000 + 60 * i)) "$(echo "0.1 + 0.02 * $i * $i * $c" | bc -l)"
    done
    echo "  </Readings></Chamber>"
  done
  echo '</Normalization>'
} >"$data"

probe=$build/lib/libvantrel_app_probe.so hidsim=$build/lib/libvantrel_hidsim_preload.so
run() { # report file, program, extra environment...
  local report=$1 program=$2; shift 2
  rm -f "$report"
  env "$@" LD_PRELOAD="${PRELOAD:-$probe}" VANTREL_PROBE_REPORT="$report" "$program" >/dev/null 2>&1
}
value() { grep "^$2 " "$1" | head -1 | cut -d' ' -f2; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

for name in bare vantrel; do
  program=$build/bin/bare_frame; [ $name = vantrel ] && program=$build/bin/vantrel
  for i in $(seq "$runs"); do
    run "$work/$name-$i.txt" "$program"
    echo "$(value "$work/$name-$i.txt" shown) $(value "$work/$name-$i.txt" rss-shown)"
  done >"$work/$name.txt"
  echo "$name: start to window shown $(cut -d' ' -f1 "$work/$name.txt" | median) ms (median of $runs)," \
       "resident after start $(cut -d' ' -f2 "$work/$name.txt" | median) kB"
done

# Four full chambers, then 30 s with an instrument streaming and chamber 1's graph in view.
PRELOAD="$hidsim $probe" run "$work/full.txt" "$build/bin/vantrel" VANTREL_PROBE_OPEN="$data" \
  VANTREL_PROBE_HOLD="${HOLD:-30}" VANTREL_HIDSIM_FAMILY=zelk VANTREL_HIDSIM_FORCES=2.5,1,1,1
echo "vantrel with four chambers of 15 readings: resident $(value "$work/full.txt" rss-loaded) kB"
read -r cpu wall < <(grep '^cpu-hold ' "$work/full.txt" | cut -d' ' -f2-)
echo "streaming for $((wall / 1000)) s with the graph in view: CPU $cpu ms = $(echo "scale=2; 100 * $cpu / $wall" | bc) % of one core"

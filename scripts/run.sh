#!/usr/bin/env bash
# Installs what is missing, builds Vantrel and starts it. Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target vantrel
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Vantrel is a desktop program and there is no display here (DISPLAY is not set)." >&2
  echo "Start it on a virtual display instead:  xvfb-run -a scripts/run.sh" >&2
  exit 1
fi
exec build/bin/vantrel "$@"

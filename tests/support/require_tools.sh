# Sourced by the test scripts: require_tools WHO TOOL... ends the script (status 2) naming the first
# tool that is not installed, so that a missing tool reads as the cause and not as a failed check.
require_tools() {
  local who=$1 tool
  shift
  for tool in "$@"; do
    command -v "$tool" >/dev/null ||
      { echo "$who: $tool is not installed (scripts/setup.sh installs it)" >&2; exit 2; }
  done
}

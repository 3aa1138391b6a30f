# Sourced by every test of the installed tree.
set -euo pipefail
PREFIX="$WPG_INSTALL_ROOT/prefix"
EXAMPLES="$WPG_SOURCE_DIR/examples"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A scratch directory outside the build and source trees, removed on exit.
scratch() {
  SCRATCH=$(mktemp -d)
  trap 'rm -rf "$SCRATCH"' EXIT
}

# WIDTH HEIGHT of a PNG, from its IHDR chunk.
png_size() {
  local bytes
  bytes=$(od -An -tu1 -j12 -N12 "$1" | tr -s ' \n' ' ')
  read -r c1 c2 c3 c4 w1 w2 w3 w4 h1 h2 h3 h4 <<<"$bytes"
  [ "$c1 $c2 $c3 $c4" = "73 72 68 82" ] || fail "$1 is not a PNG"
  echo "$(((w1 << 24) | (w2 << 16) | (w3 << 8) | w4)) $(((h1 << 24) | (h2 << 16) | (h3 << 8) | h4))"
}

# Checks a picture fitted to LONGER pixels on its longer side whose extent is
# about 4:3 (pen widths add a little to a gallery picture's extent).
expect_four_by_three() { # "WIDTH HEIGHT" LONGER WHAT
  local w h
  read -r w h <<<"$1"
  [ "$w" = "$2" ] || fail "$3: width $w, expected $2"
  [ $((4 * h)) -ge $((3 * $2 - 8)) ] && [ $((4 * h)) -le $((3 * $2 + 8)) ] || fail "$3: height $h is not about 3/4 of $2"
}

# Runs a program of the system that loads the installed libraries (Python,
# the GdkPixbuf tools); with a sanitized build, under its preloaded runtime,
# not looking for the program's own leaks.
host_run() {
  if [ -n "${WPG_HOST_PRELOAD:-}" ]; then
    LD_PRELOAD="$WPG_HOST_PRELOAD" ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" "$@"
  else
    "$@"
  fi
}

expect_eq() { # ACTUAL EXPECTED WHAT
  [ "$1" = "$2" ] || fail "$3: got '$1', expected '$2'"
}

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

# The prefix-relative folder the install put the Python package in, from the
# manifest of the setup install.
python_dir() {
  sed -n "s|^$PREFIX/\(.*\)/wpg/__init__.py\$|\1|p" "$WPG_INSTALL_ROOT/prefix-manifest.txt"
}

# The build's records of its last install, which a test's own install
# replaces: kept in SAVED and put back by restore_install_records.
INSTALL_RECORDS=(install_manifest.txt install_folders.txt)
save_install_records() { # SAVED
  mkdir -p "$1"
  local f
  for f in "${INSTALL_RECORDS[@]}"; do
    if [ -f "$WPG_BINARY_DIR/$f" ]; then cp -p "$WPG_BINARY_DIR/$f" "$1/$f"; fi
  done
}
restore_install_records() { # SAVED
  local f
  for f in "${INSTALL_RECORDS[@]}"; do
    if [ -f "$1/$f" ]; then cp -p "$1/$f" "$WPG_BINARY_DIR/$f"; else rm -f "$WPG_BINARY_DIR/$f"; fi
  done
}

# Installs the build as `make install PREFIX=P DESTDIR=D` does and keeps
# that install's records in RECORDS (for uninstall_from), leaving the build's
# own as they were.
staged_install() { # DESTDIR PREFIX RECORDS
  local saved
  saved=$(mktemp -d)
  save_install_records "$saved"
  DESTDIR="$1" cmake --install "$WPG_BINARY_DIR" --prefix "$2" >/dev/null
  mkdir -p "$3"
  cp "$WPG_BINARY_DIR/install_manifest.txt" "$WPG_BINARY_DIR/install_folders.txt" "$3/"
  restore_install_records "$saved"
  rm -rf "$saved"
}

# What `make uninstall` runs, on the records of one install (DESTDIR as the
# caller's environment has it).
uninstall_from() { # RECORDS
  cmake -DWPG_BINARY_DIR="$1" -P "$WPG_SOURCE_DIR/packaging/uninstall.cmake"
}

# The pictures the record builders write (a bitmap-only WPG1, a WordPerfect
# document...), into FOLDER.
make_pictures() { # FOLDER
  mkdir -p "$1"
  "$WPG_PICTURE_FIXTURES" "$1"
}

# A thumbnailer entry's Exec line with %i, %s and %o filled as a file manager
# fills them, word by word, into the array THUMBNAILER_ARGV.
thumbnailer_argv() { # EXEC-LINE INPUT SIZE OUTPUT
  local words=() word
  read -r -a words <<<"$1"
  THUMBNAILER_ARGV=()
  for word in "${words[@]}"; do
    case $word in
    %i) THUMBNAILER_ARGV+=("$2") ;;
    %s) THUMBNAILER_ARGV+=("$3") ;;
    %o) THUMBNAILER_ARGV+=("$4") ;;
    *) THUMBNAILER_ARGV+=("$word") ;;
    esac
  done
}

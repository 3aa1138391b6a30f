# No program or library of the build tree or the installed prefix looks for
# libraries in the current folder: every run path entry is absolute or starts
# at the file's own place ($ORIGIN). An empty entry, or one like "lib", makes
# the loader search relative to wherever the program is started from.
source "$(dirname "$0")/common.sh"

checked=0
check_file() { # ELF
  local paths entry
  paths=$(readelf -d "$1" | sed -n 's/.*(\(RPATH\|RUNPATH\)).*\[\(.*\)\]$/\2/p')
  checked=$((checked + 1))
  [ -n "$(readelf -d "$1" | grep -E '\((RPATH|RUNPATH)\)')" ] || return 0
  # A trailing or doubled colon is an empty entry; the loop below would not
  # see it, since word splitting drops empty fields.
  case ":$paths:" in *::*) fail "$1: empty run path entry in '$paths'" ;; esac
  IFS=: read -ra entries <<<"$paths"
  for entry in "${entries[@]}"; do
    case "$entry" in
    /* | '$ORIGIN' | '$ORIGIN/'*) ;;
    *) fail "$1: relative run path entry '$entry' in '$paths'" ;;
    esac
  done
}

# The whole build tree (the prefix lies inside it) but CMake's own probes.
while IFS= read -r -d '' file; do
  [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
  check_file "$file"
done < <(find "$WPG_BINARY_DIR" -path "$WPG_BINARY_DIR/CMakeFiles" -prune -o -type f ! -name '*.o' -print0)
[ -x "$PREFIX/bin/wpg" ] || fail "no installed wpg under $PREFIX"
# The tool and the libraries at least were looked at, in both trees.
[ "$checked" -ge 8 ] || fail "only $checked ELF files found under the build tree and the prefix"
[ -n "$(readelf -d "$WPG_BINARY_DIR/bin/wpg" | grep -E '\((RPATH|RUNPATH)\)')" ] ||
  fail "the build tree's wpg has no run path to find its libraries"

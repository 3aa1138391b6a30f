# `make uninstall` after a staged install (DESTDIR) removes every file the
# install wrote.
source "$(dirname "$0")/common.sh"
scratch
manifest="$WPG_BINARY_DIR/install_manifest.txt"
[ -f "$manifest" ] && cp -p "$manifest" "$SCRATCH/manifest.saved"
restore() {
  if [ -f "$SCRATCH/manifest.saved" ]; then cp -p "$SCRATCH/manifest.saved" "$manifest"; else rm -f "$manifest"; fi
  rm -rf "$SCRATCH"
}
trap restore EXIT
DESTDIR="$SCRATCH/stage" cmake --install "$WPG_BINARY_DIR" --prefix /opt/wpg >/dev/null
[ -x "$SCRATCH/stage/opt/wpg/bin/wpg" ] || fail "staged install has no tool"
grep -q '/opt/wpg/bin/wpg' "$SCRATCH/stage/opt/wpg/share/thumbnailers/wpg.thumbnailer" ||
  fail "the staged thumbnailer entry does not name the final path"
installed=$(find "$SCRATCH/stage" \( -type f -o -type l \) | wc -l)
[ "$installed" -gt 20 ] || fail "only $installed files installed"
# What the uninstall target runs, without asking the build system to check
# itself while other tests run.
DESTDIR="$SCRATCH/stage" cmake -DWPG_BINARY_DIR="$WPG_BINARY_DIR" -P "$WPG_SOURCE_DIR/packaging/uninstall.cmake" >/dev/null
left=$(find "$SCRATCH/stage" \( -type f -o -type l \) | head -5)
[ -z "$left" ] || fail "left after uninstall: $left"

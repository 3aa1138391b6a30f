# The installed tool runs from any directory, without LD_LIBRARY_PATH, and
# still runs once the whole prefix has moved.
source "$(dirname "$0")/common.sh"
scratch
unset LD_LIBRARY_PATH
cd "$SCRATCH"
grep -q 'WPG version 2' <<<"$("$PREFIX/bin/wpg" info "$EXAMPLES/first.wpg")" || fail "installed wpg info"
"$PREFIX/bin/wpg" render "$EXAMPLES/wpg1_text.wpg" -o text.png
expect_four_by_three "$(png_size text.png)" 1024 "render by the installed tool"
# Every library it loads comes from the prefix, none from the build tree. Output
# is captured before grep -q reads it: an early exit of grep would otherwise
# fail the writer under pipefail.
grep -q "$WPG_BINARY_DIR/lib/" <<<"$(ldd "$PREFIX/bin/wpg")" && fail "the installed wpg loads libraries of the build tree"
cp -a "$PREFIX" moved
"$SCRATCH/moved/bin/wpg" info "$EXAMPLES/first.wpg" >/dev/null || fail "wpg of a moved prefix"
grep -q "$SCRATCH/moved/bin/../$WPG_LIBDIR/libwpgfilter.so.0" <<<"$(ldd "$SCRATCH/moved/bin/wpg")" ||
  fail "the moved wpg does not load its own libraries: $(ldd "$SCRATCH/moved/bin/wpg")"

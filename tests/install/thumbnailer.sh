# The installed thumbnailer entry, run as a file manager runs it: %i the
# input, %o the output PNG, %s the size of the longer side.
source "$(dirname "$0")/common.sh"
scratch
entry="$PREFIX/share/thumbnailers/wpg.thumbnailer"
grep -qx 'MimeType=application/x-wpg;image/x-wpg;' "$entry" || fail "MimeType line"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[ -n "$exec_line" ] || fail "no Exec line"
try_exec=$(sed -n 's/^TryExec=//p' "$entry")
[ -x "$try_exec" ] || fail "TryExec $try_exec is not an installed program"

thumbnail() { # INPUT SIZE OUTPUT
  thumbnailer_argv "$exec_line" "$1" "$2" "$3"
  (cd / && env -i PATH=/usr/bin:/bin "${THUMBNAILER_ARGV[@]}")
}
# A picture about 4:3 wide, in a file name with a space in it.
cp "$EXAMPLES/curves.wpg" "$SCRATCH/wide picture.wpg"
thumbnail "$SCRATCH/wide picture.wpg" 128 "$SCRATCH/wide.png"
expect_four_by_three "$(png_size "$SCRATCH/wide.png")" 128 "thumbnail of curves.wpg"
# The longer side is the size asked for, whichever side it is.
thumbnail "$EXAMPLES/first.wpg" 64 "$SCRATCH/square.png"
read -r w h <<<"$(png_size "$SCRATCH/square.png")"
[ "$w" -le 64 ] && [ "$h" -le 64 ] && { [ "$w" = 64 ] || [ "$h" = 64 ]; } || fail "first.wpg at 64: ${w}x$h"
thumbnail "$EXAMPLES/wpg1_bitmap.wpg" 256 "$SCRATCH/bitmap.png"
read -r w h <<<"$(png_size "$SCRATCH/bitmap.png")"
expect_eq "$w" 256 "longer side of the WPG1 thumbnail"
[ "$h" -ge 190 ] && [ "$h" -le 200 ] || fail "shorter side of the WPG1 thumbnail: $h (its extent is 3800 x 2900)"
# A file that is no picture fails without leaving a thumbnail.
echo "not a picture" >"$SCRATCH/bad.wpg"
if thumbnail "$SCRATCH/bad.wpg" 128 "$SCRATCH/bad.png" 2>/dev/null; then fail "a bad file gave success"; fi
[ ! -e "$SCRATCH/bad.png" ] || fail "a bad file left a thumbnail"

# The GdkPixbuf loader module, registered in a loaders.cache of its own:
# opened as an image viewer opens it, at the size the viewer asks, and by
# gdk-pixbuf-thumbnailer.
source "$(dirname "$0")/common.sh"
scratch
module="$PREFIX/$WPG_PIXBUF_MODULE_DIR/libpixbufloader-wpg.so"
[ -f "$module" ] || fail "loader module not installed at $module"

# Only the module's two entry points are exported: none of the kernels'
# img* and vec* names, nor the filter's, reach the viewer's process.
exported=$(nm -D --defined-only "$module" | awk '{ print $NF }' | sort | tr '\n' ' ')
expect_eq "$exported" "fill_info fill_vtable " "symbols exported by the module"

host_run "$WPG_PIXBUF_QUERY_LOADERS" "$module" >"$SCRATCH/loaders.cache"
grep -q '"application/x-wpg"' "$SCRATCH/loaders.cache" || fail "loaders.cache lacks the WPG format"
export GDK_PIXBUF_MODULE_FILE="$SCRATCH/loaders.cache"

# first.wpg asked at 100 x 100: red upper-left quarter, empty upper-right.
out=$("$WPG_PIXBUF_PROBE" "$EXAMPLES/first.wpg" 100 100 25,25 75,25) || fail "probe: $out"
expect_eq "$out" $'100x100\n25,25 255 0 0 255\n75,25 0 0 0 0' "first.wpg through GdkPixbuf"
# The viewer's size wins over the picture's own, keeping its aspect ratio.
out=$("$WPG_PIXBUF_PROBE" "$EXAMPLES/curves.wpg" 200 200) || fail "probe: $out"
expect_four_by_three "${out/x/ }" 200 "curves.wpg at 200 x 200"
# Recognised by its bytes, whatever its name.
cp "$EXAMPLES/wpg1_shapes.wpg" "$SCRATCH/picture.bin"
out=$("$WPG_PIXBUF_PROBE" "$SCRATCH/picture.bin" 64 64) || fail "probe: $out"
expect_four_by_three "${out/x/ }" 64 "a WPG1 picture without its extension"
# A broken file is an error with the filter's result code, not a crash.
head -c 40 "$EXAMPLES/first.wpg" >"$SCRATCH/short.wpg"
if out=$("$WPG_PIXBUF_PROBE" "$SCRATCH/short.wpg" 64 64 2>&1); then fail "a cut file loaded: $out"; fi
grep -q 'FLT_ERR_' <<<"$out" || fail "no result code in: $out"

host_run gdk-pixbuf-thumbnailer -s 128 "$EXAMPLES/wpg1_text.wpg" "$SCRATCH/thumb.png"
expect_four_by_three "$(png_size "$SCRATCH/thumb.png")" 128 "gdk-pixbuf-thumbnailer"

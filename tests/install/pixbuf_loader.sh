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

# Registered as the README says: the system's loaders and ours in one cache,
# so every other format still loads.
system_loaders=("$WPG_PIXBUF_SYSTEM_MODULE_DIR"/*.so)
host_run "$WPG_PIXBUF_QUERY_LOADERS" "${system_loaders[@]}" "$module" >"$SCRATCH/loaders.cache"
grep -q '"image/x-wpg"' "$SCRATCH/loaders.cache" || fail "loaders.cache lacks the WPG format"
grep -q '"image/gif"' "$SCRATCH/loaders.cache" || fail "loaders.cache lost the system's GIF loader"
! grep -q 'vnd.wordperfect' "$SCRATCH/loaders.cache" || fail "the loader claims WordPerfect documents"
export GDK_PIXBUF_MODULE_FILE="$SCRATCH/loaders.cache"
# The MIME description, as update-mime-database installs it beside the
# system's (GdkPixbuf picks a loader by the type shared-mime-info sniffs).
mkdir -p "$SCRATCH/share/mime/packages"
cp "$PREFIX/share/mime/packages/wpg-mime.xml" "$SCRATCH/share/mime/packages/"
update-mime-database "$SCRATCH/share/mime" 2>/dev/null
export XDG_DATA_DIRS="$SCRATCH/share:/usr/share"
make_pictures "$SCRATCH/built"

# first.wpg asked at 100 x 100: red upper-left quarter, empty upper-right.
out=$("$WPG_PIXBUF_PROBE" "$EXAMPLES/first.wpg" 100 100 25,25 75,25 2>&1) || fail "probe: $out"
expect_eq "$out" $'100x100\n25,25 255 0 0 255\n75,25 0 0 0 0' "first.wpg through GdkPixbuf"
# The viewer's size wins over the picture's own, keeping its aspect ratio.
out=$("$WPG_PIXBUF_PROBE" "$EXAMPLES/curves.wpg" 200 200) || fail "probe: $out"
expect_four_by_three "${out/x/ }" 200 "curves.wpg at 200 x 200"
# Recognised by its bytes, whatever its name: the MIME magic at work.
cp "$EXAMPLES/wpg1_shapes.wpg" "$SCRATCH/picture.bin"
out=$("$WPG_PIXBUF_PROBE" "$SCRATCH/picture.bin" 64 64) || fail "probe: $out"
expect_four_by_three "${out/x/ }" 64 "a WPG1 picture without its extension"
cp "$EXAMPLES/curves.wpg" "$SCRATCH/BUSPIC"
expect_eq "$("$WPG_PIXBUF_PROBE" --loader "$SCRATCH/BUSPIC")" wpg "loader of a WPG2 picture named BUSPIC"
# A WordPerfect document, named as one or as a picture, never reaches the
# loader: GdkPixbuf finds no loader for it.
cp "$SCRATCH/built/letter.wpd" "$SCRATCH/letter.wpg"
for document in "$SCRATCH/built/letter.wpd" "$SCRATCH/letter.wpg"; do
  if out=$("$WPG_PIXBUF_PROBE" "$document" 64 64 2>&1); then fail "a document loaded: $out"; fi
  grep -q 'gdk-pixbuf-error-quark 3)$' <<<"$out" || fail "$document was handed to a loader: $out"
  ! grep -q 'FLT_ERR_' <<<"$out" || fail "$document reached the WPG loader: $out"
done
# A WPG1 picture of bitmaps alone: its 4 x 3 pixels enlarged to the size asked.
out=$("$WPG_PIXBUF_PROBE" "$SCRATCH/built/wpg1_bitmap_only.wpg" 40 40 1,1) || fail "probe: $out"
expect_eq "$(head -1 <<<"$out")" 40x30 "a bitmap-only WPG1 picture through GdkPixbuf"
[ "$(awk 'NR == 2 { print $5 }' <<<"$out")" = 255 ] || fail "the bitmap is not opaque: $out"
# A viewer zoomed far in asks for 20000 x 15000 pixels (1.2 GB as RGBA):
# refused in words, as over the loader's share of the pixel budget (2^25
# pixels), before anything that size is made; a size within it renders.
if out=$("$WPG_PIXBUF_PROBE" "$EXAMPLES/curves.wpg" 20000 15000 2>&1); then fail "a huge size loaded: $out"; fi
grep -q 'over the 33554432 a viewer' <<<"$out" || fail "no words for a huge size: $out"
grep -q 'gdk-pixbuf-error-quark 1)$' <<<"$out" || fail "a huge size is not an out-of-memory error: $out"
out=$("$WPG_PIXBUF_PROBE" "$EXAMPLES/curves.wpg" 4000 3000) || fail "probe: $out"
expect_eq "$out" 4000x3000 "a large size within the budget"
# A broken file is an error with the filter's result code, not a crash.
head -c 40 "$EXAMPLES/first.wpg" >"$SCRATCH/short.wpg"
if out=$("$WPG_PIXBUF_PROBE" "$SCRATCH/short.wpg" 64 64 2>&1); then fail "a cut file loaded: $out"; fi
grep -q 'FLT_ERR_' <<<"$out" || fail "no result code in: $out"
[ "$(grep -o 'FLT_ERR_[A-Z_]*' <<<"$out" | wc -l)" = 1 ] || fail "the result code said more than once: $out"

host_run gdk-pixbuf-thumbnailer -s 128 "$EXAMPLES/wpg1_text.wpg" "$SCRATCH/thumb.png"
expect_four_by_three "$(png_size "$SCRATCH/thumb.png")" 128 "gdk-pixbuf-thumbnailer"
# gdk-pixbuf-thumbnailer on the two the issue of desktops is about: a
# bitmap-only WPG1 and a WPG2 picture named without an extension.
host_run gdk-pixbuf-thumbnailer -s 64 "$SCRATCH/built/wpg1_bitmap_only.wpg" "$SCRATCH/scan.png"
expect_eq "$(png_size "$SCRATCH/scan.png")" "64 48" "thumbnail of a bitmap-only WPG1"
host_run gdk-pixbuf-thumbnailer -s 128 "$SCRATCH/BUSPIC" "$SCRATCH/buspic.png"
expect_four_by_three "$(png_size "$SCRATCH/buspic.png")" 128 "thumbnail of BUSPIC"

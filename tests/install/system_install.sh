# `make install PREFIX=/usr DESTDIR=stage` puts the loader, the Python
# package, the MIME description and the thumbnailer where a Debian system
# looks for them. A file manager's sandbox that shows only /usr (the
# system's with the install over it, registered as the README says) and the
# system's font configuration makes thumbnails with them. `make uninstall`
# then leaves nothing of ours, not even a folder.
source "$(dirname "$0")/common.sh"
scratch
stage="$SCRATCH/stage"
records="$SCRATCH/records"
staged_install "$stage" /usr "$records"

# Where Debian looks: Python's dist-packages of the system, GdkPixbuf's
# module folder, shared-mime-info's packages, the thumbnailers.
for f in lib/python3/dist-packages/wpg/__init__.py lib/python3/dist-packages/wpg/py.typed \
  share/mime/packages/wpg-mime.xml share/thumbnailers/wpg.thumbnailer bin/wpg; do
  [ -e "$stage/usr/$f" ] || fail "not installed where Debian looks: /usr/$f"
done
module="$WPG_PIXBUF_SYSTEM_MODULE_DIR/libpixbufloader-wpg.so"
[ -f "$stage$module" ] || fail "the loader is not in GdkPixbuf's folder $WPG_PIXBUF_SYSTEM_MODULE_DIR"
grep -qx 'TryExec=/usr/bin/wpg' "$stage/usr/share/thumbnailers/wpg.thumbnailer" || fail "TryExec"
# The installed package finds its library relative to itself.
version=$(PYTHONPATH="$stage/usr/lib/python3/dist-packages" host_run "$WPG_TEST_PYTHON" -c \
  'import sys, wpg; print(wpg.info(sys.argv[1]).version)' "$EXAMPLES/curves.wpg") || fail "import from the stage"
expect_eq "$version" 2 "version through the staged package"

# Registered: the MIME database of the system's types and ours, and a
# loaders.cache of the system's loaders and ours, at the final paths.
registered="$SCRATCH/registered"
mkdir -p "$SCRATCH/mime/packages" "$registered/share"
cp /usr/share/mime/packages/*.xml "$stage/usr/share/mime/packages/wpg-mime.xml" "$SCRATCH/mime/packages/"
update-mime-database "$SCRATCH/mime" 2>/dev/null
cp -r "$SCRATCH/mime" "$registered/share/mime"
cache_dir="$registered${WPG_PIXBUF_SYSTEM_MODULE_DIR#/usr}/.."
mkdir -p "$cache_dir"
host_run "$WPG_PIXBUF_QUERY_LOADERS" "$WPG_PIXBUF_SYSTEM_MODULE_DIR"/libpixbufloader-*.so "$stage$module" |
  sed "s|$stage||" >"$cache_dir/loaders.cache"
grep -q "\"$module\"" "$cache_dir/loaders.cache" || fail "the cache does not name the module's final path"

# The pictures, and the sandbox: /usr and nothing else of the system but
# the dynamic linker's cache and the font configuration; the input bound
# read-only, a fresh /tmp, no network, no variables.
make_pictures "$SCRATCH/in"
cp "$EXAMPLES/curves.wpg" "$SCRATCH/in/BUSPIC"
cp "$EXAMPLES/wpg1_text.wpg" "$SCRATCH/in/text.wpg"
mkdir -p "$SCRATCH/out"
sandboxed() { # INPUT NAME-INSIDE COMMAND...
  local input=$1 inside=$2
  shift 2
  bwrap --overlay-src /usr --overlay-src "$stage/usr" --overlay-src "$registered" --ro-overlay /usr \
    --symlink usr/lib /lib --symlink usr/lib64 /lib64 --symlink usr/bin /bin --symlink usr/sbin /sbin \
    --ro-bind /etc/ld.so.cache /etc/ld.so.cache --ro-bind /etc/fonts /etc/fonts \
    --proc /proc --dev /dev --tmpfs /tmp --ro-bind "$input" "/tmp/$inside" --bind "$SCRATCH/out" /tmp/out \
    --chdir / --unshare-all --die-with-parent --clearenv --setenv PATH /usr/bin --setenv GIO_USE_VFS local \
    ${WPG_HOST_PRELOAD:+--setenv LD_PRELOAD "$WPG_HOST_PRELOAD" --setenv ASAN_OPTIONS detect_leaks=0} "$@"
}
# The entry's own command line, %i %o %s filled as a file manager fills them.
exec_line=$(sed -n 's/^Exec=//p' "$stage/usr/share/thumbnailers/wpg.thumbnailer")
entry_thumbnail() { # INPUT NAME-INSIDE SIZE OUTPUT-NAME
  thumbnailer_argv "$exec_line" "/tmp/$2" "$3" "/tmp/out/$4"
  sandboxed "$1" "$2" "${THUMBNAILER_ARGV[@]}"
}
entry_thumbnail "$SCRATCH/in/BUSPIC" gnome-desktop-file-to-thumbnail 128 buspic.png ||
  fail "the thumbnailer entry in the sandbox"
expect_four_by_three "$(png_size "$SCRATCH/out/buspic.png")" 128 "the entry's thumbnail of BUSPIC"
entry_thumbnail "$SCRATCH/in/wpg1_bitmap_only.wpg" scan.wpg 64 scan.png || fail "the entry on a bitmap-only WPG1"
# The installed tool's modules from /usr's library folder: a slide show's
# pictures listed, the thumbnail converted back to WPG.
listing=$(sandboxed "$SCRATCH/in/slides.shw" slides.shw /usr/bin/wpg info /tmp/slides.shw) ||
  fail "wpg info of a slide show in the sandbox: $listing"
grep -q '1 picture' <<<"$listing" || fail "wpg info of a slide show in the sandbox: $listing"
sandboxed "$SCRATCH/out/buspic.png" buspic.png /usr/bin/wpg convert -q /tmp/buspic.png /tmp/out/buspic.wpg ||
  fail "wpg convert of a PNG in the sandbox"
[ -s "$SCRATCH/out/buspic.wpg" ] || fail "no WPG converted in the sandbox"
expect_eq "$(png_size "$SCRATCH/out/scan.png")" "64 48" "the entry's thumbnail of a bitmap-only WPG1"
# gdk-pixbuf-thumbnailer, with our loader found through the registered
# cache and the type through the MIME database (the file has no extension).
sandboxed "$SCRATCH/in/BUSPIC" gnome-desktop-file-to-thumbnail /usr/bin/gdk-pixbuf-thumbnailer -s 96 \
  /tmp/gnome-desktop-file-to-thumbnail /tmp/out/pixbuf.png || fail "gdk-pixbuf-thumbnailer in the sandbox"
expect_four_by_three "$(png_size "$SCRATCH/out/pixbuf.png")" 96 "gdk-pixbuf-thumbnailer's thumbnail of BUSPIC"
sandboxed "$SCRATCH/in/wpg1_bitmap_only.wpg" scan.wpg /usr/bin/gdk-pixbuf-thumbnailer -s 64 /tmp/scan.wpg \
  /tmp/out/pixbuf-scan.png || fail "gdk-pixbuf-thumbnailer on a bitmap-only WPG1 in the sandbox"
expect_eq "$(png_size "$SCRATCH/out/pixbuf-scan.png")" "64 48" "gdk-pixbuf-thumbnailer on a bitmap-only WPG1"
# Fonts are found: the text picture's thumbnail is the one the same tool
# makes outside with the system's fonts.
entry_thumbnail "$SCRATCH/in/text.wpg" text.wpg 256 text.png || fail "the entry on a text picture"
(unset FONTCONFIG_FILE && host_run "$WPG_BINARY_DIR/bin/wpg" render -q --format png -w 256 -h 256 \
  -o "$SCRATCH/text-outside.png" "$SCRATCH/in/text.wpg")
cmp -s "$SCRATCH/out/text.png" "$SCRATCH/text-outside.png" || fail "the text thumbnail differs inside the sandbox"
font=$(sandboxed "$SCRATCH/in/text.wpg" text.wpg /usr/bin/fc-match -f '%{file}' sans)
[[ $font == /usr/share/fonts/* ]] || fail "no font found in the sandbox: '$font'"

# Uninstalled as `make uninstall` does after this install: nothing is left.
uninstall_from "$records" >/dev/null || fail "uninstall"
left=$(cd "$stage" && find . -mindepth 1 | head -5)
[ -z "$left" ] || fail "left after uninstall: $left"

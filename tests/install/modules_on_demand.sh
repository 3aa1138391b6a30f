# The image import (librsvg, libxml2, libjpeg) and the container readers
# (libgsf, GIO) are modules a program opens on first use, beside
# libwpgkernel: the tool, libwpgeasy and the GdkPixbuf loader load none of
# those libraries to start or to draw a WPG picture, every door still
# imports pictures and reads containers, and a missing or foreign module is
# said in words.
source "$(dirname "$0")/common.sh"
scratch
unset LD_LIBRARY_PATH
cd "$SCRATCH"
heavy='lib(rsvg-2|xml2|gsf-1|gio-2\.0|jpeg)\.so'
lib="$PREFIX/$WPG_LIBDIR"

# What each one loads at start. A viewer's process has GIO and libjpeg from
# GdkPixbuf itself; the loader adds none of the others.
starters=("$WPG_BINARY_DIR/bin/wpg" "$WPG_BINARY_DIR/lib/libwpgeasy.so.0" "$PREFIX/bin/wpg" "$lib/libwpgeasy.so.0")
loaders=()
[ -d "$WPG_BINARY_DIR/lib/gdk-pixbuf-loaders" ] && loaders+=("$WPG_BINARY_DIR"/lib/gdk-pixbuf-loaders/*.so)
[ -n "${WPG_PIXBUF_MODULE_DIR:-}" ] && loaders+=("$PREFIX/$WPG_PIXBUF_MODULE_DIR/libpixbufloader-wpg.so")
for starter in "${starters[@]}" "${loaders[@]}"; do
  [ -f "$starter" ] || fail "no $starter"
  loads=$(ldd "$starter")
  pattern=$heavy
  [[ " ${loaders[*]} " == *" $starter "* ]] && pattern='lib(rsvg-2|xml2|gsf-1)\.so'
  if grep -E "$pattern" <<<"$loads"; then fail "$starter loads the libraries above at start"; fi
done
for module in libwpg_import.so.0 libwpg_container.so.0; do
  [ -f "$WPG_BINARY_DIR/lib/$module" ] || fail "the build made no $module"
  [ -f "$lib/$module" ] || fail "$module is not installed beside libwpgkernel"
done

# The files a run opened, from the dynamic loader's own account.
opened_by() { # OUTPUT-NAME COMMAND...
  local name=$1
  shift
  rm -f "$SCRATCH/$name".*
  LD_DEBUG=files LD_DEBUG_OUTPUT="$SCRATCH/$name" "$@" >/dev/null
  cat "$SCRATCH/$name".*
}
make_pictures pictures
for run in "--version" "render -q -w 256 -h 256 -o thumb.png $EXAMPLES/curves.wpg" "info $EXAMPLES/first.wpg"; do
  # shellcheck disable=SC2086 # the run's words
  files=$(opened_by start "$PREFIX/bin/wpg" $run)
  if grep -E "$heavy|libwpg_(import|container)" <<<"$files"; then fail "wpg $run opened the files above"; fi
done
[ -f thumb.png ] || fail "no thumbnail drawn"

# The installed tool imports and reads containers through the installed
# modules.
"$PREFIX/bin/wpg" convert -q thumb.png imported.wpg
grep -q 'WPG version 2' <<<"$("$PREFIX/bin/wpg" info imported.wpg)" || fail "the converted PNG is no WPG2 picture"
files=$(opened_by convert "$PREFIX/bin/wpg" convert -q thumb.png again.wpg)
grep -q "file=$PREFIX/bin/../$WPG_LIBDIR/libwpg_import.so.0 " <<<"$files" ||
  fail "the import module was not opened from the prefix: $(grep libwpg_import <<<"$files")"
for container in pictures/document_with_picture.wpd pictures/slides.shw; do
  listing=$("$PREFIX/bin/wpg" info "$container")
  grep -q '1 picture' <<<"$listing" || fail "wpg info $container: $listing"
done

# A prefix without its modules still draws WPG pictures; what needs a
# module fails, naming it, and writes nothing.
cp -a "$PREFIX" broken
rm "broken/$WPG_LIBDIR/libwpg_import.so.0" "broken/$WPG_LIBDIR/libwpg_container.so.0"
broken/bin/wpg render -q -o drawn.png "$EXAMPLES/first.wpg" || fail "a prefix without modules cannot draw a WPG"
if broken/bin/wpg convert thumb.png lost.wpg 2>convert.err; then fail "convert without the import module succeeded"; fi
grep -q 'image import module.*libwpg_import.so.0' convert.err || fail "convert without the module said: $(cat convert.err)"
[ ! -e lost.wpg ] || fail "a failed import left lost.wpg"
if broken/bin/wpg info pictures/slides.shw 2>info.err; then fail "info without the container module succeeded"; fi
grep -q 'FLT_ERR_FILE_OPEN.*container module.*libwpg_container.so.0' info.err ||
  fail "info without the module said: $(cat info.err)"

# A module of another version, or of this version with other calls, is
# refused, not called.
version=$("$PREFIX/bin/wpg" --version | sed 's/^wpg //')
foreign_module() { # INTERFACE VERSION
  printf '%s\n' 'struct calls { unsigned interface; const char* version; void* importImage; };' \
    "static const struct calls foreign = {$1, \"$2\", 0};" \
    '__attribute__((visibility("default"))) const struct calls* wpgImportModuleCalls(void) { return &foreign; }' \
    >foreign.c
  # shellcheck disable=SC2086 # the flags' words
  cc -shared -fPIC ${WPG_HOST_FLAGS:-} -o "broken/$WPG_LIBDIR/libwpg_import.so.0" foreign.c
}
for foreign in "1 0.0.0-foreign:of version 0.0.0-foreign, not $version" "99 $version:offers calls of interface 99, not 1"; do
  read -r interface stamp <<<"${foreign%%:*}"
  foreign_module "$interface" "$stamp"
  if broken/bin/wpg convert thumb.png lost.wpg 2>foreign.err; then fail "convert through a foreign module succeeded"; fi
  grep -qF "${foreign#*:}" foreign.err || fail "a foreign module was not refused: $(cat foreign.err)"
  [ ! -e lost.wpg ] || fail "a foreign module left lost.wpg"
done

# Installs the build into a fresh temporary prefix, as `make install` does,
# leaving the build's own install records as they were.
source "$(dirname "$0")/common.sh"
rm -rf "$WPG_INSTALL_ROOT"
mkdir -p "$WPG_INSTALL_ROOT"
save_install_records "$WPG_INSTALL_ROOT/saved"
cmake --install "$WPG_BINARY_DIR" --prefix "$PREFIX" >"$WPG_INSTALL_ROOT/install.log"
cp "$WPG_BINARY_DIR/install_manifest.txt" "$WPG_INSTALL_ROOT/prefix-manifest.txt"
restore_install_records "$WPG_INSTALL_ROOT/saved"

lib="$PREFIX/$WPG_LIBDIR"
for f in bin/wpg include/wpg/filter.h include/wpg/easy.h "$WPG_LIBDIR/pkgconfig/wpg.pc" \
  "$WPG_LIBDIR/cmake/wpg/wpgConfig.cmake" share/man/man1/wpg.1 share/bash-completion/completions/wpg \
  share/thumbnailers/wpg.thumbnailer share/mime/packages/wpg-mime.xml; do
  [ -e "$PREFIX/$f" ] || fail "not installed: $f"
done
# Each shared library as a development link, a soname link and the file.
for name in wpgkernel wpgfilter wpgeasy; do
  [ -L "$lib/lib$name.so" ] && [ -L "$lib/lib$name.so.0" ] && [ -f "$lib/lib$name.so.0.1.0" ] ||
    fail "lib$name is not installed with its version links"
  soname=$(readelf -d "$lib/lib$name.so.0.1.0" | sed -n 's/.*SONAME.*\[\(.*\)\]/\1/p')
  expect_eq "$soname" "lib$name.so.0" "soname of lib$name"
done
# A prefix that is not the system's: the Python package where that Python's
# own scheme puts packages under the prefix, with its type information.
site=$("$WPG_PYTHON" -c 'import sys, sysconfig; print(sysconfig.get_path("purelib", "posix_prefix", vars={"base": sys.argv[1], "platbase": sys.argv[1]}))' "$PREFIX")
for f in __init__.py py.typed _location.py; do
  [ -f "$site/wpg/$f" ] || fail "the Python package is not in $site: no $f"
done
expect_eq "$PREFIX/$(python_dir)" "$site" "the Python package's folder"
if [ -n "${WPG_PIXBUF_MODULE_DIR:-}" ]; then
  [ -f "$PREFIX/$WPG_PIXBUF_MODULE_DIR/libpixbufloader-wpg.so" ] || fail "the loader is not under the prefix"
fi

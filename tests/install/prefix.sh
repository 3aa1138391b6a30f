# Installs the build into a fresh temporary prefix, as `make install` does,
# leaving the build's own install manifest as it was.
source "$(dirname "$0")/common.sh"
rm -rf "$WPG_INSTALL_ROOT"
mkdir -p "$WPG_INSTALL_ROOT"
manifest="$WPG_BINARY_DIR/install_manifest.txt"
[ -f "$manifest" ] && cp -p "$manifest" "$WPG_INSTALL_ROOT/manifest.saved"
cmake --install "$WPG_BINARY_DIR" --prefix "$PREFIX" >"$WPG_INSTALL_ROOT/install.log"
cp "$manifest" "$WPG_INSTALL_ROOT/prefix-manifest.txt"
if [ -f "$WPG_INSTALL_ROOT/manifest.saved" ]; then mv "$WPG_INSTALL_ROOT/manifest.saved" "$manifest"; else rm -f "$manifest"; fi

lib="$PREFIX/$WPG_LIBDIR"
for f in bin/wpg include/wpg/filter.h include/wpg/easy.h "$WPG_LIBDIR/pkgconfig/wpg.pc" \
  "$WPG_LIBDIR/cmake/wpg/wpgConfig.cmake" share/man/man1/wpg.1 share/bash-completion/completions/wpg \
  share/thumbnailers/wpg.thumbnailer "$WPG_PYTHON_DIR/wpg/__init__.py"; do
  [ -e "$PREFIX/$f" ] || fail "not installed: $f"
done
# Each shared library as a development link, a soname link and the file.
for name in wpgkernel wpgfilter wpgeasy; do
  [ -L "$lib/lib$name.so" ] && [ -L "$lib/lib$name.so.0" ] && [ -f "$lib/lib$name.so.0.1.0" ] ||
    fail "lib$name is not installed with its version links"
  soname=$(readelf -d "$lib/lib$name.so.0.1.0" | sed -n 's/.*SONAME.*\[\(.*\)\]/\1/p')
  expect_eq "$soname" "lib$name.so.0" "soname of lib$name"
done

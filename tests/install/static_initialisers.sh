# Loading the libraries runs none of their code before main: every table they
# keep is constant-initialised, so a program that links them (the tool, a
# thumbnailer process per picture) pays no start-up work or page faults for
# tables it may never use. GCC names each translation unit's dynamic
# initialiser _GLOBAL__sub_I_<file>; the build tree is not stripped.
source "$(dirname "$0")/common.sh"

libraries=("$WPG_BINARY_DIR"/lib/libwpgkernel.so.* "$WPG_BINARY_DIR"/lib/libwpgfilter.so.* "$WPG_BINARY_DIR"/lib/libwpgeasy.so.*
  "$WPG_BINARY_DIR"/lib/libwpg_import.so.* "$WPG_BINARY_DIR"/lib/libwpg_container.so.*)
if [ -d "$WPG_BINARY_DIR/lib/gdk-pixbuf-loaders" ]; then
  libraries+=("$WPG_BINARY_DIR"/lib/gdk-pixbuf-loaders/*.so)
fi
seen=0
for library in "${libraries[@]}"; do
  [ -f "$library" ] && [ ! -L "$library" ] || continue
  seen=$((seen + 1))
  symbols=$(nm "$library")
  [ -n "$symbols" ] || fail "$library has no symbol table to check"
  # A sanitized build adds its own, with a priority in the name
  # (_GLOBAL__sub_I_00099_0_<file>): they register the file's globals with
  # the sanitizer and are not the code's.
  # A library linked with its own copy of the C++ runtime (WPG_STATIC_CXX_RUNTIME)
  # also carries the runtime's two, which libstdc++.so would otherwise run:
  # the emergency pool for exceptions thrown when memory is out (eh_alloc.cc)
  # and the error categories (system_error.cc). No file of ours has those names.
  initialisers=$(grep -o '_GLOBAL__sub_I_[A-Za-z0-9_.]*' <<<"$symbols" | grep -Ev '^_GLOBAL__sub_I_[0-9]{5}_' |
    grep -Evx '_GLOBAL__sub_I_(eh_alloc|system_error)\.cc' | sort -u | tr '\n' ' ' || true)
  [ -z "$initialisers" ] || fail "$library runs code before main: $initialisers"
done
[ "$seen" -ge 5 ] || fail "only $seen libraries found under $WPG_BINARY_DIR/lib"

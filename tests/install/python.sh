# The Python package as its users get it: imported from the installed
# prefix, from the source tree with the build's library, `pip install
# ./python` offline in a fresh virtual environment, and the wheel of `make
# wheel` in a fresh virtual environment with no variable set.
source "$(dirname "$0")/common.sh"
scratch
checks="$(dirname "$0")/python_checks.py"
cd "$SCRATCH"
# The variables a host run needs (a sanitized build's runtime), and no other.
clean_env=(env -i PATH=/usr/bin:/bin HOME="$SCRATCH" PIP_DISABLE_PIP_VERSION_CHECK=1 PIP_NO_INDEX=1
  ${WPG_HOST_PRELOAD:+LD_PRELOAD=$WPG_HOST_PRELOAD ASAN_OPTIONS=detect_leaks=0})

# Installed: the package finds its library relative to itself.
(unset WPG_EASY_LIBRARY && PYTHONPATH="$PREFIX/$(python_dir)" host_run "$WPG_TEST_PYTHON" "$checks" "$EXAMPLES" \
  "$PREFIX" "$PREFIX")
# Source tree: the library named by WPG_EASY_LIBRARY.
PYTHONPATH="$WPG_SOURCE_DIR/python" WPG_EASY_LIBRARY="$WPG_BINARY_DIR/lib/libwpgeasy.so" \
  host_run "$WPG_TEST_PYTHON" "$checks" "$EXAMPLES" "$WPG_SOURCE_DIR/python" "$WPG_BINARY_DIR/lib"

# `pip install ./python` in a fresh environment without an index: the
# project's own build backend needs nothing installed first. (From a copy:
# a build writes beside the sources.)
cp -r "$WPG_SOURCE_DIR/python" "$SCRATCH/package"
rm -rf "$SCRATCH/package/tests"
"$WPG_TEST_PYTHON" -m venv "$SCRATCH/source-venv"
"${clean_env[@]}" "$SCRATCH/source-venv/bin/pip" install --quiet "$SCRATCH/package" ||
  fail "pip install ./python in a fresh venv"
"${clean_env[@]}" WPG_EASY_LIBRARY="$PREFIX/$WPG_LIBDIR/libwpgeasy.so.0" \
  "$SCRATCH/source-venv/bin/python" "$checks" "$EXAMPLES" "$SCRATCH/source-venv" "$PREFIX"

# The wheel: the libraries inside the package, found through its folder.
[ -f "$WPG_WHEEL" ] || fail "no wheel at $WPG_WHEEL"
members=$("$WPG_TEST_PYTHON" -m zipfile -l "$WPG_WHEEL")
grep -q '^wpg/_libs/libwpgeasy.so.0 ' <<<"$members" || fail "the wheel holds no libwpgeasy"
"$WPG_TEST_PYTHON" -m venv "$SCRATCH/venv"
"${clean_env[@]}" "$SCRATCH/venv/bin/pip" install --quiet "$WPG_WHEEL" || fail "pip install of the wheel"
cp "$EXAMPLES/curves.wpg" "$SCRATCH/x.wpg"
size=$("${clean_env[@]}" "$SCRATCH/venv/bin/python" -c \
  "import wpg; print(wpg.render(open('x.wpg','rb').read(), width=64).size)") || fail "the wheel's one-liner"
expect_eq "$size" "(64, 48)" "size from the wheel"
"${clean_env[@]}" "$SCRATCH/venv/bin/python" "$checks" "$EXAMPLES" "$SCRATCH/venv" "$SCRATCH/venv"

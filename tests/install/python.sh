# The Python package, imported from the installed prefix, from the source
# tree with the build's library, and as pip installs it, renders and
# converts gallery pictures.
source "$(dirname "$0")/common.sh"
scratch
checks="$(dirname "$0")/python_checks.py"
cd "$SCRATCH"
# Installed: the package finds its library relative to itself.
(unset WPG_EASY_LIBRARY && PYTHONPATH="$PREFIX/$WPG_PYTHON_DIR" host_run "$WPG_TEST_PYTHON" "$checks" "$EXAMPLES" "$PREFIX")
# Source tree: the library named by WPG_EASY_LIBRARY.
PYTHONPATH="$WPG_SOURCE_DIR/python" WPG_EASY_LIBRARY="$WPG_BINARY_DIR/lib/libwpgeasy.so" \
  host_run "$WPG_TEST_PYTHON" "$checks" "$EXAMPLES" "$WPG_SOURCE_DIR/python"
# `pip install ./python`, offline, from a copy (the build writes beside the
# sources); the installed package then finds the library by WPG_EASY_LIBRARY.
cp -r "$WPG_SOURCE_DIR/python" "$SCRATCH/package"
PIP_ROOT_USER_ACTION=ignore "$WPG_TEST_PYTHON" -m pip install --quiet --no-build-isolation --no-deps --no-index \
  --target "$SCRATCH/site" "$SCRATCH/package" || fail "pip install ./python"
PYTHONPATH="$SCRATCH/site" WPG_EASY_LIBRARY="$PREFIX/$WPG_LIBDIR/libwpgeasy.so.0" \
  host_run "$WPG_TEST_PYTHON" "$checks" "$EXAMPLES" "$SCRATCH/site"

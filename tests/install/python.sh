# The Python package, imported from the source tree with the build's library
# and from the installed prefix, renders and converts gallery pictures.
source "$(dirname "$0")/common.sh"
scratch
checks="$(dirname "$0")/python_checks.py"
cd "$SCRATCH"
# Installed: the package finds its library relative to itself.
env -u WPG_EASY_LIBRARY PYTHONPATH="$PREFIX/$WPG_PYTHON_DIR" "$WPG_TEST_PYTHON" "$checks" "$EXAMPLES" "$PREFIX"
# Source tree: the library named by WPG_EASY_LIBRARY.
PYTHONPATH="$WPG_SOURCE_DIR/python" WPG_EASY_LIBRARY="$WPG_BINARY_DIR/lib/libwpgeasy.so" \
  "$WPG_TEST_PYTHON" "$checks" "$EXAMPLES" "$WPG_SOURCE_DIR/python"

# The README's C example, compiled against the installed prefix with nothing
# but what pkg-config says, then run on a gallery picture.
source "$(dirname "$0")/common.sh"
scratch
export PKG_CONFIG_PATH="$PREFIX/$WPG_LIBDIR/pkgconfig"
# The first C block of the README's section on hosts.
awk '/^## How a host calls the library/ { inside = 1 } inside && /^```c$/ { code = 1; next }
     code && /^```$/ { exit } code { print }' "$WPG_SOURCE_DIR/README.md" >"$SCRATCH/example.c"
grep -q 'int main' "$SCRATCH/example.c" || fail "no C example with a main() in the README"
cd "$SCRATCH"
cc -std=c99 -Wall -Wextra -Werror -pedantic ${WPG_HOST_FLAGS:-} example.c $(pkg-config --cflags --libs wpg) \
  -Wl,-rpath,"$(pkg-config --variable=libdir wpg)" -o example
./example "$EXAMPLES/first.wpg" copy.wpg >out.txt || fail "example failed: $(cat out.txt)"
grep -q '^load: 1, 1 layers$' out.txt || fail "unexpected output: $(cat out.txt)"
[ -s copy.wpg ] || fail "the example saved nothing"
# The copy it saved is a WPG2 file the installed tool reads.
grep -q 'WPG version 2' <<<"$("$PREFIX/bin/wpg" info copy.wpg)" || fail "the saved copy is not WPG2"

# The easy interface links on its own name, too.
cat >easy.c <<'C'
#include <stdio.h>
#include <wpg/easy.h>
int main(int argc, char** argv) {
    WpgPictureInfo info;
    int32_t rc = wpgPictureInfo(argv[argc - 1], &info);
    printf("%s %dx%d\n", wpgResultName(rc), info.width, info.height);
    return rc == FLT_SUCCESS ? 0 : 1;
}
C
cc -std=c99 -Wall -Werror ${WPG_HOST_FLAGS:-} easy.c $(pkg-config --cflags --libs wpgeasy) \
  -Wl,-rpath,"$(pkg-config --variable=libdir wpgeasy)" -o easy
out=$(./easy "$EXAMPLES/curves.wpg") || fail "wpgeasy on curves.wpg: $out"
expect_four_by_three "$(sed 's/^FLT_SUCCESS \([0-9]*\)x/\1 /' <<<"$out")" 1024 "wpgeasy on curves.wpg"

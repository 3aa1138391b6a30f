# A project outside the tree that finds the installed package with
# find_package(wpg) and links its imported targets.
source "$(dirname "$0")/common.sh"
scratch
mkdir "$SCRATCH/src"
cat >"$SCRATCH/src/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(consumer C)
find_package(wpg 0.1 REQUIRED)
add_executable(consumer consumer.c)
target_link_libraries(consumer PRIVATE wpg::filter wpg::easy)
CMAKE
cat >"$SCRATCH/src/consumer.c" <<'C'
#include <stdio.h>
#include <string.h>
#include <wpg/easy.h>
#include <wpg/filter.h>
int main(int argc, char** argv) {
    static FilterLoadData load;
    VectorHandle drawing;
    memset(&drawing, 0, sizeof drawing);
    vecInitDrawing(&drawing);
    load.fileName = argv[1];
    load.loadMode = FLT_LOAD_DRAWING;
    load.drawing = &drawing;
    int32_t rc = fltLoad(&load);
    printf("%s %d\n", wpgResultName(rc), vecLayerCount(&drawing));
    vecFreeDrawing(&drawing);
    return rc == FLT_SUCCESS ? 0 : 1;
}
C
cmake -S "$SCRATCH/src" -B "$SCRATCH/build" -DCMAKE_PREFIX_PATH="$PREFIX" \
  -DCMAKE_C_FLAGS="${WPG_HOST_FLAGS:-}" -DCMAKE_EXE_LINKER_FLAGS="${WPG_HOST_FLAGS:-}" >"$SCRATCH/configure.log" ||
  fail "configure: $(cat "$SCRATCH/configure.log")"
cmake --build "$SCRATCH/build" >"$SCRATCH/build.log" || fail "build: $(cat "$SCRATCH/build.log")"
expect_eq "$("$SCRATCH/build/consumer" "$EXAMPLES/wpg1_shapes.wpg")" "FLT_SUCCESS 1" "consumer"

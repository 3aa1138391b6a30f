// A hello-world linked against the same libraries as the wpg tool (every
// shared library it loads):
// what starting any program of those libraries costs, the floor the tool's
// start-up is measured against.
#include <cairo.h>
#include <png.h>

#include <cstdio>

#include "wpg/filter.h"
#include "wpg/imaging.h"

int main() {
    // One symbol of each library, so the linker keeps them all.
    std::printf("hello %d %u %p %p\n", cairo_version(), png_access_version_number(), reinterpret_cast<void*>(&fltInfo),
                reinterpret_cast<void*>(&imgOpenFile));
    return 0;
}

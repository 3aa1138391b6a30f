// A drawing of straight shapes in 16-bit coordinates, plain pens and
// brushes and a raster: what the writer wrote before 32-bit coordinates,
// curves and pen styles were kept. Its saved bytes are pinned in
// tests/save/fixtures/straight_shapes.wpg.
#ifndef WPG_TESTS_SAVE_PINNED_DRAWING_H
#define WPG_TESTS_SAVE_PINNED_DRAWING_H

#include "save/save_support.h"

namespace savetest {

inline void pinnedDrawing(Drawing& d, Bitmap& bitmap) {
    bitmap.putRow(0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    bitmap.putRow(1, {200, 100, 50, 0, 0, 255, 255, 0, 0, 9, 9, 9});
    d.rectangle(pt(0, 0), pt(4000, 3000), solidPen(0x0000FF, 20), solidBrush(0x00FF00));
    d.polyline({pt(10.7, 20.2), pt(2000, 400), pt(3900, 2900)}, solidPen(0xFF0000, 30));
    d.polygon({pt(500, 500), pt(1500, 600), pt(1000, 1500)}, solidPen(0, 10), solidBrush(0x00FFFF));
    d.polygon({pt(2500, 500), pt(3500, 600), pt(3000, 1500)}, solidPen(0x112233, 10), hollowBrush());
    d.line(pt(0, 3000), pt(4000, 0), solidPen(0xFFFFFF, 10));
    d.rectangle(pt(200, 200), pt(800, 800), noPen(), solidBrush(0x804020));
    d.path({pt(1800, 1800), pt(2300, 1800), pt(2300, 2300), pt(1800, 2300), pt(1900, 1900), pt(2200, 1900),
            pt(2200, 2200)},
           {VEC_PT_MOVE, VEC_PT_LINE, VEC_PT_LINE, VEC_PT_CLOSE, VEC_PT_MOVE, VEC_PT_LINE, VEC_PT_CLOSE},
           solidPen(0, 10), solidBrush(0x808080));
    d.path({pt(100, 2500), pt(900, 2600), pt(500, 2900)}, {VEC_PT_MOVE, VEC_PT_LINE, VEC_PT_LINE},
           solidPen(0x00AA00, 15), hollowBrush());
    d.raster(pt(200, 2000), pt(400, 2160), bitmap.get());
}

} // namespace savetest

#endif

// What the doors (the tool, the easy interface) tell of a loaded drawing
// before they size, frame or list it: its objects by kind, and whether it is
// one upright bitmap and nothing else. Such a picture is shown at its own
// pixels and framed by itself, whichever door shows it: a WPG1 bitmap's
// page is not in its pixels' units.
#ifndef WPG_PICTURE_IO_DRAWING_SURVEY_H
#define WPG_PICTURE_IO_DRAWING_SURVEY_H

#include <cstdint>

#include "wpg/vector.h"

namespace wpg::io {

// Room for a count per kind the kernel holds, more than it has.
constexpr int32_t kSurveyedKinds = 32;

struct DrawingSurvey {
    int64_t objects = 0;
    // byKind[i] counts the objects of vecKindAt(i), for the first `kinds`
    // kinds the kernel holds, in its order; any other object is counted in
    // otherKinds.
    int32_t kinds = 0;
    int64_t byKind[kSurveyedKinds] = {};
    int64_t otherKinds = 0;
    // The pixels of the one upright bitmap a drawing holds alone; 0 x 0
    // for any other drawing.
    int32_t loneBitmapWidth = 0;
    int32_t loneBitmapHeight = 0;

    bool isLoneBitmap() const { return loneBitmapWidth > 0 && loneBitmapHeight > 0; }
    // The objects of `kind`; 0 for a value that is no kind the kernel holds.
    int64_t countOf(int32_t kind) const;
};

// Walks every object into `survey`; the walk's first failure, or 1.
int32_t surveyDrawing(VectorHandle* drawing, DrawingSurvey* survey);

// surveyDrawing, then a lone upright bitmap framed by its own extent
// (vecSetFrameChoice VEC_FRAME_DRAWING); any other drawing keeps the frame
// choice it has.
int32_t surveyAndFrame(VectorHandle* drawing, DrawingSurvey* survey);

} // namespace wpg::io

#endif

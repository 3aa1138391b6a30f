/*
 * Counts a drawing's objects by kind in one walk and notes the size of a bitmap that stands alone.
 * surveyDrawing clears the survey and settles how many kinds it holds before the walk starts,
 * because surveyObject bounds its search by that number; surveyAndFrame then picks the frame from
 * the result.
 */
#include "picture_io/drawing_survey.h"

#include <cstring>

namespace wpg::io {

namespace {

int32_t surveyObject(VectorHandle* drawing, const VecObjectHeader* object, void* user) {
    auto* survey = static_cast<DrawingSurvey*>(user);
    ++survey->objects;
    int32_t i = 0;
    while (i < survey->kinds && vecKindAt(i) != object->kind) ++i;
    // A kind that is not found leaves i equal to `kinds`, so byKind is never indexed past its
    // filled part.
    if (i < survey->kinds) ++survey->byKind[i];
    else ++survey->otherKinds;
    // Cleared for each object, so a second one wipes the size the first bitmap left.
    survey->loneBitmapWidth = survey->loneBitmapHeight = 0;
    if (survey->objects != 1 || object->kind != VEC_KIND_RASTER) return FLT_SUCCESS;
    VecRaster raster;
    std::memset(&raster, 0, sizeof raster);
    raster.header.size = static_cast<int32_t>(sizeof raster);
    // A turned, skewed or mirrored bitmap is drawn into its place, not
    // shown at its own pixels.
    if (vecGetObject(drawing, object, VEC_KIND_RASTER, &raster) == FLT_SUCCESS && raster.bitmap.placed == 0 &&
        raster.bitmap.width > 0 && raster.bitmap.height > 0) {
        survey->loneBitmapWidth = raster.bitmap.width;
        survey->loneBitmapHeight = raster.bitmap.height;
    }
    return FLT_SUCCESS;
}

} // namespace

int64_t DrawingSurvey::countOf(int32_t kind) const {
    for (int32_t i = 0; i < kinds; ++i)
        if (vecKindAt(i) == kind) return byKind[i];
    return 0;
}

int32_t surveyDrawing(VectorHandle* drawing, DrawingSurvey* survey) {
    *survey = DrawingSurvey{};
    while (survey->kinds < kSurveyedKinds && vecKindAt(survey->kinds) != 0) ++survey->kinds;
    return vecEnumObjects(drawing, surveyObject, survey, 0);
}

int32_t surveyAndFrame(VectorHandle* drawing, DrawingSurvey* survey) {
    const int32_t surveyed = surveyDrawing(drawing, survey);
    // Counts from a walk that failed may be partial, so they must not decide the frame.
    if (surveyed != FLT_SUCCESS) return surveyed;
    return survey->isLoneBitmap() ? vecSetFrameChoice(drawing, VEC_FRAME_DRAWING) : FLT_SUCCESS;
}

} // namespace wpg::io

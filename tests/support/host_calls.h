// fltLoad in drawing mode and fltSave, called as a host calls them: a
// zero-filled record with only the fields the call needs.
#ifndef WPG_TESTS_SUPPORT_HOST_CALLS_H
#define WPG_TESTS_SUPPORT_HOST_CALLS_H

#include <cstdint>
#include <cstring>
#include <string>

#include "wpg/filter.h"

namespace wpgtest {

inline int32_t loadDrawing(const std::string& path, VectorHandle* drawing) {
    FilterLoadData load;
    std::memset(&load, 0, sizeof load);
    load.fileName = path.c_str();
    load.loadMode = FLT_LOAD_DRAWING;
    load.drawing = drawing;
    return fltLoad(&load);
}

inline int32_t saveDrawing(VectorHandle* drawing, const std::string& path, int32_t format = FLT_SAVE_FORMAT_WPG2) {
    FilterSaveData save;
    std::memset(&save, 0, sizeof save);
    save.fileName = path.c_str();
    save.format = format;
    save.drawing = drawing;
    return fltSave(&save);
}

} // namespace wpgtest

#endif

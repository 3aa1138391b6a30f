// Saving a drawing as a WPG2 file through fltSave, as our surfaces do: to a
// target already checked by the output rules, or to bytes in memory.
#ifndef WPG_PICTURE_IO_PICTURE_SAVE_H
#define WPG_PICTURE_IO_PICTURE_SAVE_H

#include <cstdint>
#include <string>
#include <vector>

#include "picture_io/output_limits.h"
#include "picture_io/output_rules.h"
#include "wpg/filter.h"

namespace wpg::io {

// The WPG files our surfaces write.
constexpr OutputFormatNames kWpgOutput = {"WPG", {"wpg", nullptr, nullptr}};

// fltSave in `format` (FLT_SAVE_FORMAT_*) to `target`, which checkOutput
// accepted with `plan`. 1, or the failure's code with `problem` in words;
// a file that would pass `maxBytes` (0: no limit) stops there with
// FLT_ERR_OUTPUT_LIMIT and the target is left as it was.
int32_t saveWpg(VectorHandle* drawing, int32_t format, const std::string& target, const OutputPlan& plan,
                Problem* problem, int64_t maxBytes = kDefaultOutputByteLimit);
// The file fltSave writes in `format`, as bytes (as saveWpg2Bytes).
int32_t saveWpgBytes(VectorHandle* drawing, int32_t format, std::vector<uint8_t>* bytes, Problem* problem,
                     int64_t maxBytes = kDefaultOutputByteLimit);

// fltSave to `target`, which checkOutput accepted with `plan`. 1, or the
// failure's code with `problem` in words.
int32_t saveWpg2(VectorHandle* drawing, const std::string& target, const OutputPlan& plan, Problem* problem);

// The WPG2 file fltSave writes for the drawing, as bytes: written in a
// private folder of the temporary directory, read back and removed.
int32_t saveWpg2Bytes(VectorHandle* drawing, std::vector<uint8_t>* bytes, Problem* problem);

} // namespace wpg::io

#endif

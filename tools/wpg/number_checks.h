// Checks of numeric options that say what a person typed wrong: CLI11's
// range check answers "Value 1.5 not in range 1 to 32767" for a fraction or
// a word as for a number out of range.
#ifndef WPG_TOOL_NUMBER_CHECKS_H
#define WPG_TOOL_NUMBER_CHECKS_H

#include <cstdint>

#include <CLI/CLI.hpp>

namespace wpgtool {

// A whole number from `lowest` to `highest` (no fraction, no exponent).
CLI::Validator wholeNumberIn(int64_t lowest, int64_t highest);
// A number, fractions allowed, from `lowest` to `highest`.
CLI::Validator numberIn(double lowest, double highest);

} // namespace wpgtool

#endif

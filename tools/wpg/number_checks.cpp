#include "number_checks.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <system_error>

namespace wpgtool {

namespace {

std::string shown(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// `text` read whole as a Number within the bounds, or the words for what
// it is not; the help keeps the range's own description.
template <typename Number>
CLI::Validator checkedNumber(Number lowest, Number highest, const std::string& wanted) {
    return CLI::Validator(
        [lowest, highest, wanted](std::string& text) -> std::string {
            Number value{};
            const char* end = text.data() + text.size();
            const auto [stop, error] = std::from_chars(text.data(), end, value);
            if (error == std::errc() && stop == end && value >= lowest && value <= highest) return {};
            return "takes " + wanted + ", not " + text;
        },
        CLI::Range(lowest, highest).get_description());
}

} // namespace

CLI::Validator wholeNumberIn(int64_t lowest, int64_t highest) {
    const std::string range = highest == INT64_MAX
        ? "of at least " + std::to_string(lowest)
        : "from " + std::to_string(lowest) + " to " + std::to_string(highest);
    return checkedNumber(lowest, highest, "a whole number " + range);
}

CLI::Validator numberIn(double lowest, double highest) {
    return checkedNumber(lowest, highest, "a number from " + shown(lowest) + " to " + shown(highest));
}

} // namespace wpgtool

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

} // namespace

CLI::Validator wholeNumberIn(int64_t lowest, int64_t highest) {
    // The help keeps the range's own description.
    const std::string description = CLI::Range(lowest, highest).get_description();
    return CLI::Validator(
        [lowest, highest](std::string& text) -> std::string {
            int64_t value = 0;
            const char* end = text.data() + text.size();
            const auto [stop, error] = std::from_chars(text.data(), end, value);
            if (error == std::errc() && stop == end && value >= lowest && value <= highest) return {};
            const std::string range = highest == INT64_MAX
                ? "of at least " + std::to_string(lowest)
                : "from " + std::to_string(lowest) + " to " + std::to_string(highest);
            return "takes a whole number " + range + ", not " + text;
        },
        description);
}

CLI::Validator numberIn(double lowest, double highest) {
    const std::string description = CLI::Range(lowest, highest).get_description();
    return CLI::Validator(
        [lowest, highest](std::string& text) -> std::string {
            double value = 0;
            const char* end = text.data() + text.size();
            const auto [stop, error] = std::from_chars(text.data(), end, value);
            if (error == std::errc() && stop == end && value >= lowest && value <= highest) return {};
            return "takes a number from " + shown(lowest) + " to " + shown(highest) + ", not " + text;
        },
        description);
}

} // namespace wpgtool

// The hostile-file table: crafted files, each with the one result fltLoad
// must give for it. Its own test loads each in both load modes; the record
// listing test checks that `wpg dump --records` stops where the load does.
#ifndef WPG_TEST_HARDENING_HOSTILE_CASES_H
#define WPG_TEST_HARDENING_HOSTILE_CASES_H

#include <cstdint>
#include <string>
#include <vector>

#include "support/wpg_builder.h"

namespace wpgtest {

struct HostileCase {
    std::string name;
    Bytes file;
    int32_t expected;
};

std::vector<HostileCase> hostileFileTable();

} // namespace wpgtest

#endif

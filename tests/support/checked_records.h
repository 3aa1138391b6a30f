// kernelRecord for tests: the kind must be one vecInitObject accepts.
#ifndef WPG_TESTS_SUPPORT_CHECKED_RECORDS_H
#define WPG_TESTS_SUPPORT_CHECKED_RECORDS_H

#include <gtest/gtest.h>

#include "support/kernel_records.h"

namespace wpgtest {

template <typename Record>
Record checkedRecord(int32_t kind) {
    int32_t result = 0;
    Record r = kernelRecord<Record>(kind, &result);
    EXPECT_EQ(result, FLT_SUCCESS) << "vecInitObject of kind " << kind;
    return r;
}

} // namespace wpgtest

#endif

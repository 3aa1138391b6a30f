// The tests' main: points the tests at this build and at the project's own
// fonts unless the environment already says otherwise, then runs them.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("WPG_SOURCE_DIR", WPG_TEST_SOURCE_DIR, 0);
    setenv("WPG_BINARY_DIR", WPG_TEST_BINARY_DIR, 0);
    setenv("FONTCONFIG_FILE", WPG_TEST_SOURCE_DIR "/tests/fonts/fonts.conf", 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

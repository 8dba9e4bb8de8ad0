#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    // Tests pin their own regional formats; the process locale must not leak into them.
    setenv("LC_ALL", "C", 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

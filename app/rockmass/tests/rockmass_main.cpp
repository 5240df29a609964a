/*
 * Runs the linked Google Tests inside the application that runWithApplication sets up.
 */
#include "setuptesting.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    return setuptest::runWithApplication(argc, argv, [&] {
        ::testing::InitGoogleTest(&argc, argv);
        return RUN_ALL_TESTS();
    });
}

#include "setuptesting.h"

#include "kernel/kernel.h"

#include <gtest/gtest.h>
#include <mpi.h>

#include <memory>

int main(int argc, char** argv) {
    int provided = 0;
    MPI_Init_thread(nullptr, nullptr, MPI_THREAD_SERIALIZED, &provided);
    const int result = setuptest::runWithApplication(argc, argv, [&] {
        // The merge and the results summary go through the program's one kernel.
        auto kernel = std::make_unique<voduzavavedur::Kernel>();
        ::testing::InitGoogleTest(&argc, argv);
        return RUN_ALL_TESTS();
    });
    MPI_Finalize();
    return result;
}

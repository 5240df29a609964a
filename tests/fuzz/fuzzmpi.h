#pragma once
// MPI start-up for the fuzz targets whose code synchronises processes (here one).
//
// The MPI runtime keeps what it allocates at start-up until the process ends, partly from
// components that it loads, registers and unloads again during MPI_Init: by the time the leak
// checker runs, no suppression can name those frames.  The leak checker is therefore told to
// ignore what this thread allocates inside MPI_Init; the runtime's own threads stay covered by
// the module suppressions of lsan.supp.

#include <mpi.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define FRAXO_FUZZ_LEAK_CHECKER 1
#endif
#endif

namespace fraxofuzz {

// Initialises MPI once at the thread level asked for; later calls do nothing.
inline void startMpi(int* argc, char*** argv, int threadLevel) {
    int initialised = 0;
    MPI_Initialized(&initialised);
    if (initialised) return;
#ifdef FRAXO_FUZZ_LEAK_CHECKER
    __lsan_disable();
#endif
    int provided = 0;
    MPI_Init_thread(argc, argv, threadLevel, &provided);
#ifdef FRAXO_FUZZ_LEAK_CHECKER
    __lsan_enable();
#endif
}

} // namespace fraxofuzz

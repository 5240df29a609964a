// The solver library's own global operator new and delete: every allocation made here goes
// through the process allocator, so blocks may be released by another deliverable.
#include <new>

#include "ostrel005_64/memory.h"

KAVORO_FORWARD_GLOBAL_NEW_DELETE

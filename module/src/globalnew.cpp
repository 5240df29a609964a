// The module's global operator new and delete go through the process allocator.
#include <new>

#include "ostrel005_64/memory.h"

KAVORO_FORWARD_GLOBAL_NEW_DELETE

// The base library's own global operator new and delete.
#include "memory.h"

#include <new>

KAVORO_FORWARD_GLOBAL_NEW_DELETE

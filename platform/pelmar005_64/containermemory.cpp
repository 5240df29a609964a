/*
 * Hands out one heap-made pool, built once even when first calls coincide.
 */
#include "containermemory.h"

namespace kavoro {

BlockMemory& containerHashBlockMemory() {
    static BlockMemory* const pool = new BlockMemory(64 * 1024, "containerHashBlockMemory");
    return *pool;
}

} // namespace kavoro

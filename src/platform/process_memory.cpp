#include "platform/process_memory.h"

#include <malloc.h>

namespace kestal {

void KeepFreedMemory() {
    // Freed memory at the top of the heap goes back only beyond this much; blocks below the second
    // size come from the heap rather than from a mapping of their own, made and unmade each time.
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
}

}  // namespace kestal

#include "core/heap_memory.h"

#include <malloc.h>

namespace veltrane {

void releaseFreedHeap() {
    ::malloc_trim(0);
}

void limitHeapArenas() {
    ::mallopt(M_ARENA_MAX, 2);
}

}  // namespace veltrane

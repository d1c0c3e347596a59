// The process heap after large, short-lived work. An update of a thousand shops allocates its
// records on the fetch threads and frees them on another, and glibc keeps freed memory resident
// in the arena it came from: without these, a process that updates and then pushes holds the
// peak of each phase at once.
#pragma once

namespace veltrane {

// Hands the freed pages of every heap arena back to the system (malloc_trim). Cheap next to an
// update; called after each of its large phases.
void releaseFreedHeap();

// Caps the heap at two arenas for the whole process (mallopt M_ARENA_MAX), so that memory freed
// by one thread is reused by the next instead of staying in a thread's own arena. Called once
// at the start of a process that runs many fetch threads for hours (the watcher).
void limitHeapArenas();

}  // namespace veltrane

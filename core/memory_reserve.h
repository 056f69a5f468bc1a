#pragma once

#include <cstddef>

// Memory held back from the start of the run, so that once an allocation has failed the
// run can still log its last lines and wind up through its finish.

// Takes the reserve; once per process (a later call does nothing).
void holdMemoryReserve(std::size_t bytes);
constexpr std::size_t kMemoryReserveBytes = 8 * 1024 * 1024;

// Notes that memory ran out and lets the reserve go, for whatever must still be done.
// Safe from any thread.
void noteMemoryRanOut();

// Whether memory ran out at some point of the run.
bool memoryRanOut();

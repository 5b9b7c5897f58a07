// allocation_count.h: counts the heap allocations the test process makes while counting is
// on: every form of operator new and the malloc family, in sanitizer and plain builds alike.
#pragma once

#include <cstddef>
#include <cstdint>

// What was counted since the last startCountingAllocations.
struct AllocationCount {
    uint64_t allocations = 0;
    uint64_t bytes = 0;
    // Size of the first allocation counted, to tell a reader where to look.
    size_t firstSize = 0;
};

// Starts counting afresh; returns 0 when this build cannot see its allocations.
int startCountingAllocations();
AllocationCount stopCountingAllocations();

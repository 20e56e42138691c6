#pragma once
// Resident memory of this process: its size now, and its peak, resettable so a phase can be
// measured on its own.

#include <cstdint>

namespace zelvora::bench {

// Starts a new peak from the current resident size (Linux: /proc/self/clear_refs).
void reset_peak_memory();
// Highest resident size since the last reset, in bytes.
std::uint64_t peak_memory_bytes();
// Resident size now (VmRSS), in bytes.
std::uint64_t resident_memory_bytes();

}  // namespace zelvora::bench

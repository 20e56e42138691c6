/*
 * Reads this process's resident memory from the Linux /proc/self/status lines VmRSS and VmHWM, and
 * restarts the peak through /proc/self/clear_refs; both readers share one line parser.
 */
#include "support/peak_memory.hpp"

#include <fstream>
#include <string>
#include <string_view>

namespace zelvora::bench {

void reset_peak_memory() {
    std::ofstream clear("/proc/self/clear_refs");
    // Writing 5 resets the peak that VmHWM reports to the current resident size.
    clear << "5";
}

namespace {

// A "Name:   N kB" line of /proc/self/status, in bytes; 0 when it is missing.
std::uint64_t status_kibibytes_as_bytes(std::string_view name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 && line[name.size()] == ':') {
            // The number is read from just after the colon, so "VmRSS:   2048 kB" gives 2048 ×
            // 1024 = 2,097,152 bytes.
            return std::stoull(line.substr(name.size() + 1)) * 1024;
        }
    }
    return 0;
}

}  // namespace

std::uint64_t peak_memory_bytes() { return status_kibibytes_as_bytes("VmHWM"); }

std::uint64_t resident_memory_bytes() { return status_kibibytes_as_bytes("VmRSS"); }

}  // namespace zelvora::bench

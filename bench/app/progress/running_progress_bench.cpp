// The progress records of a long update as the launcher sends them: each one kept in the
// launcher's state for a page that loads meanwhile, queued as an event, and now and then handed
// to a new page's listener. How much resident memory the process keeps after many of them.
//
//   scripts/bench running_progress [RECORDS]     (default 2,000,000: a day of an update's records
//                                                 at one every 160 ms is about 540,000)
//
// The event sink stands for the shell's queue and drops each payload once it is made, as the
// queue does once the page has it. The resident size (VmRSS) is read after a first round of
// 10,000 records, so the allocators' first pools are not counted, and again at the end. The last
// line reads "running progress: N records, K hand-offs, RSS growth G KiB".

#include "app/commands/progress_events.hpp"
#include "app/state/launcher_state.hpp"
#include "app/state/operation_guard.hpp"
#include "support/peak_memory.hpp"

#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace zelvora;

class DroppingSink final : public EventSink {
public:
    void emit(std::string_view, std::string payload) override { bytes += payload.size(); }
    std::uint64_t bytes = 0;
};

PatchState record(std::uint64_t n) {
    PatchState state;
    state.phase = PatchPhase::downloading;
    state.version = "5e1c0a7d-2b9f-4c31-8d6e-0a4f9b3c7e21";
    state.total_files = 60'000;
    state.needed_files = 60'000;
    state.total_bytes = 40'000'000'000;
    state.done_bytes = n * 65'536;
    state.done_files = n / 100;
    state.bytes_per_second = 1'000'000 + n % 1'000;
    state.remaining_seconds = n % 7 == 0 ? std::nullopt : std::optional<std::uint64_t>(40'000 - n % 40'000);
    state.sources = {"ZELVORA", "Corvel Mirror", "Corvel Mirror " + std::to_string(n % 5)};
    state.source = n % 3;
    state.slow = n % 11 == 0;
    return state;
}

// One operation of `count` records, a new page's hand-off every `handoff_every`.
std::uint64_t run(LauncherState& state, DroppingSink& sink, std::uint64_t first, std::uint64_t count,
                  std::uint64_t handoff_every) {
    auto guard = begin_operation(state);
    if (!guard) {
        std::fprintf(stderr, "running progress: the operation could not begin\n");
        std::exit(1);
    }
    PageProgressSink progress(std::shared_ptr<EventSink>(&sink, [](EventSink*) {}), state);
    std::uint64_t handoffs = 0;
    for (std::uint64_t n = first; n < first + count; ++n) {
        progress.emit_progress(record(n));
        if (n % handoff_every == 0 && running_operation_event(state, kPatchProgressEvent)) ++handoffs;
    }
    return handoffs;
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint64_t records = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 2'000'000;
    LauncherState state("/nonexistent/game-folder.json", "/nonexistent/game");
    DroppingSink sink;
    run(state, sink, 0, 10'000, 100);
    const std::uint64_t before = bench::resident_memory_bytes();
    // Many operations, each ended by its guard, as checks and updates follow one another.
    std::uint64_t handoffs = 0;
    constexpr std::uint64_t kPerOperation = 100'000;
    for (std::uint64_t done = 0; done < records; done += kPerOperation) {
        handoffs += run(state, sink, 10'000 + done, std::min(kPerOperation, records - done), 100);
    }
    const std::uint64_t after = bench::resident_memory_bytes();
    const long long growth_kib = (static_cast<long long>(after) - static_cast<long long>(before)) / 1024;
    std::printf("running progress: %llu records, %llu hand-offs, %llu payload bytes, RSS growth %lld KiB\n",
                static_cast<unsigned long long>(records), static_cast<unsigned long long>(handoffs),
                static_cast<unsigned long long>(sink.bytes), growth_kib);
    return state.running_progress() ? 1 : 0;
}

#pragma once
// A progress sink that keeps a copy of every record it is given, for tests of the producers.
// Safe to feed from several threads.

#include "engine/progress/progress_sink.hpp"

#include <cstddef>
#include <mutex>
#include <vector>

namespace zelvora::testing {

class RecordingProgressSink final : public ProgressSink {
public:
    void emit_progress(const PatchState& state) override {
        std::lock_guard lock(mutex_);
        states_.push_back(state);
    }

    std::vector<PatchState> states() const {
        std::lock_guard lock(mutex_);
        return states_;
    }

    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return states_.size();
    }

    // The latest record; the sink must have received one.
    PatchState last() const {
        std::lock_guard lock(mutex_);
        return states_.back();
    }

    void clear() {
        std::lock_guard lock(mutex_);
        states_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<PatchState> states_;
};

}  // namespace zelvora::testing

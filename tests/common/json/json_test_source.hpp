#pragma once
// A byte source over a string for the JSON reader's tests: it hands out at most `chunk` bytes
// per call (short reads, like a pipe) and can fail once it has handed out `fail_after` bytes.

#include "common/json/byte_source.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace zelvora::testing {

class StringSource final : public ByteSource {
public:
    explicit StringSource(std::string_view bytes, std::size_t chunk = std::numeric_limits<std::size_t>::max())
        : bytes_(bytes), chunk_(chunk) {}

    void fail_after(std::size_t offset, std::string text) {
        fail_at_ = offset;
        fail_text_ = std::move(text);
    }

    Result<std::size_t> read_some(std::span<char> buffer) override {
        ++calls_;
        if (offset_ >= fail_at_) return fail(fail_text_);
        std::size_t count = std::min({buffer.size(), chunk_, bytes_.size() - offset_, fail_at_ - offset_});
        std::memcpy(buffer.data(), bytes_.data() + offset_, count);
        offset_ += count;
        return count;
    }

    std::size_t handed_out() const { return offset_; }
    std::size_t calls() const { return calls_; }

private:
    std::string_view bytes_;
    std::size_t chunk_;
    std::size_t offset_ = 0;
    std::size_t calls_ = 0;
    std::size_t fail_at_ = std::numeric_limits<std::size_t>::max();
    std::string fail_text_;
};

}  // namespace zelvora::testing

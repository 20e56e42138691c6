#pragma once
// Where a streaming reader's bytes come from, so a file and a test's fake look the same.

#include "common/result/result.hpp"

#include <cstddef>
#include <span>
#include <string>

namespace zelvora {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Fills the start of `buffer` with up to buffer.size() bytes (never more) and says how many;
    // 0 means the end of the input. An error is a text for the user.
    virtual Result<std::size_t> read_some(std::span<char> buffer) = 0;
};

}  // namespace zelvora

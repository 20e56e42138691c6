#pragma once
// Bytes read from an open file descriptor that the caller owns and closes.

#include "common/json/byte_source.hpp"

namespace zelvora {

class FdByteSource final : public ByteSource {
public:
    explicit FdByteSource(int fd) : fd_(fd) {}
    Result<std::size_t> read_some(std::span<char> buffer) override;

private:
    int fd_;
};

}  // namespace zelvora

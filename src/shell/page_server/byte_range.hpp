#pragma once
// The Range header of a request for one file (bytes unit, one range). The background video is
// read in ranges by the web view's media player, which needs exact answers.

#include <cstdint>
#include <optional>
#include <string_view>

namespace zelvora {

struct ByteRange {
    std::uint64_t first = 0;
    std::uint64_t length = 0;  // at least 1
};

struct RangeRequest {
    enum class Kind {
        Whole,          // no usable range: answer the whole file (no header, a syntax error,
                        // another unit, or several ranges, which a server may always ignore)
        Part,           // answer `range` only
        Unsatisfiable,  // the range starts past the end: 416
    };
    Kind kind = Kind::Whole;
    ByteRange range;
};

// `header` is the Range header's value, if the request had one; `size` the file's length.
RangeRequest parse_range_header(std::optional<std::string_view> header, std::uint64_t size);

}  // namespace zelvora

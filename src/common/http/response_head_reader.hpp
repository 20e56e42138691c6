#pragma once
// Follows the header lines that libcurl hands to its header callback and reports the final
// response head once its blank line has arrived. Interim 1xx heads are skipped; lines after
// the final head (chunked trailers) are ignored.

#include "common/http/http_client.hpp"
#include "common/result/result.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace zelvora {

class ResponseHeadReader {
public:
    // Feeds one line as received, line ending included. Gives the final head when this line
    // completes it, nothing while more lines are due, or an error for a head that cannot be
    // trusted (a bad status line, a Content-Length that is not one plain number).
    Result<std::optional<ResponseHead>> feed(std::string_view line);

    bool complete() const { return complete_; }

private:
    void start_head(long status);

    bool in_head_ = false;
    bool complete_ = false;
    long status_ = 0;
    std::optional<std::uint64_t> content_length_;
    bool content_length_invalid_ = false;
    bool transfer_encoding_ = false;
};

}  // namespace zelvora

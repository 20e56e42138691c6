// The Range header: one byte range is read, anything the server cannot serve is ignored.

#include "shell/page_server/byte_range.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace zelvora {
namespace {

using Kind = RangeRequest::Kind;

TEST(RangeHeader, ReadsOneByteRangeAndIgnoresWhatItCannotServe) {
    struct Case {
        std::optional<std::string_view> header;
        std::uint64_t size;
        Kind kind;
        std::uint64_t first = 0;
        std::uint64_t length = 0;
    };
    const Case cases[] = {
        {std::nullopt, 100, Kind::Whole},
        {"bytes=0-", 100, Kind::Part, 0, 100},
        {"bytes=0-0", 100, Kind::Part, 0, 1},
        {"bytes=10-19", 100, Kind::Part, 10, 10},
        {"bytes=90-500", 100, Kind::Part, 90, 10},  // the end is clamped
        {"bytes=99-", 100, Kind::Part, 99, 1},
        {"bytes=-10", 100, Kind::Part, 90, 10},                     // a suffix
        {"bytes=-1000", 100, Kind::Part, 0, 100},                   // a suffix longer than the file
        {"Bytes=5-6", 100, Kind::Part, 5, 2},                       // the unit in any case
        {"bytes=0-18446744073709551616", 100, Kind::Part, 0, 100},  // beyond 64 bits saturates
        {"bytes=100-", 100, Kind::Unsatisfiable},
        {"bytes=18446744073709551616-", 100, Kind::Unsatisfiable},
        {"bytes=-0", 100, Kind::Unsatisfiable},
        {"bytes=-5", 0, Kind::Unsatisfiable},  // nothing to give of an empty file
        {"bytes=0-", 0, Kind::Unsatisfiable},
        {"bytes=20-10", 100, Kind::Whole},    // backwards: not a valid range
        {"bytes=0-1,5-6", 100, Kind::Whole},  // several ranges: whole file
        {"items=0-1", 100, Kind::Whole},
        {"bytes=", 100, Kind::Whole},
        {"bytes=-", 100, Kind::Whole},
        {"bytes=a-b", 100, Kind::Whole},
        {"bytes=1", 100, Kind::Whole},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.header.value_or("(none)")) + " of " + std::to_string(c.size));
        const RangeRequest range = parse_range_header(c.header, c.size);
        EXPECT_EQ(range.kind, c.kind);
        if (c.kind == Kind::Part) {
            EXPECT_EQ(range.range.first, c.first);
            EXPECT_EQ(range.range.length, c.length);
        }
    }
}

}  // namespace
}  // namespace zelvora

#pragma once
// A strict JSON pull reader: it reads values one token at a time from a document held in memory
// or from a byte source behind a small buffer, builds nothing it is not asked for, and stops at
// the first error with a message and the line and column where reading stopped.
//
// Positions: lines start at 1; the column counts the bytes of the current line consumed so far
// (0 at the start and right after a line feed). The reader consumes the offending byte of a
// syntax error and a whole scalar before judging its type, but not an opening bracket or brace
// whose type is wrong.

#include "common/json/byte_source.hpp"
#include "common/json/json_text.hpp"
#include "common/result/result.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zelvora {

struct JsonError {
    std::string message;
    std::uint64_t line = 0;  // 0 when the input itself failed (a read error, the byte limit)
    std::uint64_t column = 0;

    // message + " at line L column C", or the message alone when there is no position.
    std::string text() const;
};

// How a reader over a byte source buffers and bounds its input.
struct JsonStreamSettings {
    std::size_t buffer_size = 8192;
    std::uint64_t max_bytes = std::numeric_limits<std::uint64_t>::max();  // input beyond this fails...
    std::string too_long_message = "input is too long";                   // ...with this text
};

// What comes next inside an array or object.
enum class JsonNext { item, end, failed };

class JsonReader {
public:
    static constexpr unsigned kMaxDepth = 127;  // open arrays and objects, the outermost counted
    static constexpr int kEnd = -1;             // no further byte

    // Reads `document` in place; it must outlive the reader.
    explicit JsonReader(std::string_view document);
    // Reads `source` (which must outlive the reader) through a buffer of settings.buffer_size.
    JsonReader(ByteSource& source, JsonStreamSettings settings);

    JsonReader(const JsonReader&) = delete;
    JsonReader& operator=(const JsonReader&) = delete;

    // Every member that can fail returns false (or JsonNext::failed) and keeps the first error
    // here; once failed the reader fails every further read.
    bool failed() const { return failed_; }
    const JsonError& error() const { return error_; }
    // Fails with `message` at the current position (a record's field errors use this).
    bool fail(std::string message);
    // Fails with `message` right after a key that was just read (a repeated field): the
    // whitespace after the key counts as read, and so does a `}` right after that, while a `:`
    // or any other byte does not.
    bool fail_after_key(std::string message);
    // Fails with `message` and no position: the input itself ended the read (a read error, the
    // byte limit, a stop).
    bool fail_without_position(std::string message);

    // Field values; each skips whitespace first and then reads one value.
    bool read_string(std::string& out);
    bool read_u64(std::uint64_t& out);
    bool read_u32(std::uint32_t& out);
    bool read_bool(bool& out);
    bool read_optional_u64(std::optional<std::uint64_t>& out);  // null or a u64
    // Reads and drops any one value, building nothing.
    bool skip_value();
    // After the document: only whitespace may remain, else "trailing characters".
    bool finish();

    // The token level, for records and lists.
    // Skips whitespace and gives the next byte without consuming it, or kEnd.
    int peek_after_whitespace() {
        if (cur_ != end_) {
            const auto c = static_cast<unsigned char>(*cur_);
            if (c > ' ') return c;
        }
        return skip_whitespace_and_peek();
    }
    // Fails for a value that is not the `expected` kind ("a string", "u64", "struct Entry"),
    // describing what was found. Consumes a scalar, not a bracket or brace.
    bool fail_invalid_type(std::string_view expected);
    // At the end of the input where a value is needed.
    bool fail_eof_value();
    // Consumes the `[` or `{` that peek_after_whitespace() gave, counting the depth.
    bool open_container();
    // In an array after open_container(): the next element, or the consumed `]`.
    JsonNext next_element(bool first);
    // In an object after open_container(): a key follows, or the `}` was consumed.
    JsonNext next_member(bool first);
    // Reads the key that next_member() announced; the view lasts until the next read.
    bool read_key(std::string_view& key);
    bool read_colon() {
        if (cur_ != end_ && *cur_ == ':') {
            ++cur_;
            return true;
        }
        return read_colon_after_whitespace();
    }
    // In an array whose expected values were all read: the `]`, or an error on what follows.
    bool end_fixed_array();

    // How many bytes are left to read when the whole document is in memory; none for a stream.
    std::optional<std::size_t> bytes_left_in_memory() const {
        if (source_) return std::nullopt;
        return static_cast<std::size_t>(end_ - cur_);
    }

    // Where reading stands now (1-based line, column as described above).
    std::uint64_t line() const;
    std::uint64_t column() const;

private:
    int skip_whitespace_and_peek();
    bool read_colon_after_whitespace();
    int peek_byte();
    bool refill();
    JsonNext fail_next(std::string_view message);
    JsonNext next_in_container(bool first, char close, std::string_view eof_message,
                               std::string_view expected_comma_message);
    void begin_capture();
    std::string_view end_capture();
    template <bool Decode>
    bool scan_string(std::string_view* decoded);
    bool scan_escape(bool decode);
    bool scan_hex4(unsigned& value);
    bool scan_utf8_sequence(unsigned char lead);
    bool scan_literal(std::string_view rest);
    bool scan_number(JsonNumber* number);
    bool convert_number(std::string_view text, bool integral, JsonNumber& number);
    bool read_unsigned(std::uint64_t& out, std::uint64_t max, std::string_view type);
    void position_at(const char* at, std::uint64_t& line, std::uint64_t& column) const;

    // The window of input bytes: [cur_, end_) is unread; window_begin_ is where the position
    // counters line_base_/column_base_ stand.
    const char* cur_ = nullptr;
    const char* end_ = nullptr;
    const char* window_begin_ = nullptr;
    std::uint64_t line_base_ = 1;
    std::uint64_t column_base_ = 0;

    // Streaming only.
    ByteSource* source_ = nullptr;
    std::unique_ptr<char[]> buffer_;
    std::size_t buffer_size_ = 0;
    std::uint64_t max_bytes_ = 0;
    std::uint64_t bytes_read_ = 0;
    std::string too_long_message_;
    bool source_ended_ = false;

    // A token being collected: bytes from capture_ on, plus what earlier windows gave (scratch_).
    const char* capture_ = nullptr;
    std::string scratch_;

    unsigned depth_ = 0;
    bool failed_ = false;
    JsonError error_;
};

// The field readers of every record, as values or errors.
Result<std::uint64_t, JsonError> json_read_u64(JsonReader& reader);
Result<std::uint32_t, JsonError> json_read_u32(JsonReader& reader);
Result<bool, JsonError> json_read_bool(JsonReader& reader);
Result<std::string, JsonError> json_read_string(JsonReader& reader);
Result<std::optional<std::uint64_t>, JsonError> json_read_optional_u64(JsonReader& reader);

}  // namespace zelvora

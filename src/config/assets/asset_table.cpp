/*
 * Serves the built-in page files. A request path becomes a table key, the key is found by binary
 * search over the sorted entries, and the entry's brotli stream is decoded into a new buffer on
 * every call. HTML pages also gather their policy hashes here, with the table-wide script hashes
 * ahead of the page's own.
 */
#include "config/assets/asset_table.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

namespace zelvora {
namespace {

// Lets the unique_ptr below destroy the decoder state on every return path of decode_asset.
struct DecoderDeleter {
    void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};
using Decoder = std::unique_ptr<BrotliDecoderState, DecoderDeleter>;

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Needs two characters after the '%'. For "%41" at the end of the text, i + 2 is still the
        // last index, so it decodes to "A".
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hex_value(text[i + 1]);
            const int low = hex_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                decoded.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        decoded.push_back(text[i]);
    }
    return decoded;
}

}  // namespace

// This binary search works only because entries are sorted in byte order. A missing key lands on a
// neighbouring path, and the equality test rejects it.
const AssetEntry* find_asset(const AssetTable& table, std::string_view path) {
    const auto found = std::lower_bound(table.entries.begin(), table.entries.end(), path,
                                        [](const AssetEntry& entry, std::string_view key) { return entry.path < key; });
    if (found == table.entries.end() || found->path != path) return nullptr;
    return &*found;
}

std::optional<std::vector<std::uint8_t>> decode_asset(const AssetEntry& entry) {
    Decoder decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!decoder) return std::nullopt;

    std::vector<std::uint8_t> output;
    // Stored blocks make most pictures about as large decoded as stored.
    output.resize(std::max<std::size_t>(entry.stored.size(), 64));
    std::size_t written = 0;

    const std::uint8_t* next_in = entry.stored.data();
    std::size_t available_in = entry.stored.size();
    while (true) {
        // The buffer doubles only once it is full. A 1,000-byte stream that gives 2,500 bytes
        // grows 1,000 → 2,000 → 4,000 and is cut to 2,500 at the end.
        if (written == output.size()) output.resize(output.size() * 2);
        std::uint8_t* next_out = output.data() + written;
        std::size_t available_out = output.size() - written;
        const BrotliDecoderResult result =
            BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
        written = static_cast<std::size_t>(next_out - output.data());
        switch (result) {
            case BROTLI_DECODER_RESULT_SUCCESS:
                // Bytes after the end of the stream mean the entry is not what the packer wrote.
                if (available_in != 0) return std::nullopt;
                output.resize(written);
                return output;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT: continue;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // truncated: all input is already given
            case BROTLI_DECODER_RESULT_ERROR: return std::nullopt;
        }
        return std::nullopt;
    }
}

std::optional<std::vector<std::uint8_t>> lookup_asset(const AssetTable& table, std::string_view path) {
    const AssetEntry* entry = find_asset(table, path);
    if (entry == nullptr) return std::nullopt;
    return decode_asset(*entry);
}

PolicyHashes page_policy_hashes(const AssetTable& table, std::string_view page_path) {
    PolicyHashes hashes;
    hashes.scripts.assign(table.global_script_hashes.begin(), table.global_script_hashes.end());
    // Only the first page entry with this exact path adds its hashes. Styles come from that page
    // alone, so a page that is not listed gets the global scripts and no styles.
    for (const PageHashSources& page : table.pages) {
        if (page.path != page_path) continue;
        hashes.scripts.insert(hashes.scripts.end(), page.scripts.begin(), page.scripts.end());
        hashes.styles.assign(page.styles.begin(), page.styles.end());
        break;
    }
    return hashes;
}

std::string asset_key_for_request(std::string_view url_path) {
    // Only one slash is trimmed at each end, and this happens before decoding. "/docs/" gives
    // "/docs", while a "%2F" decodes to a slash that is kept.
    if (url_path.ends_with('/')) url_path.remove_suffix(1);
    if (url_path.starts_with('/')) url_path.remove_prefix(1);
    std::string path = percent_decode(url_path);
    if (path.empty()) path = kStartPage;
    return "/" + path;
}

}  // namespace zelvora

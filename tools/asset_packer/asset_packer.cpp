// Build-time tool: packs every file of the page folder into one brotli stream each and writes
// the program's asset table.
//
//   asset_packer <page-folder> <icon-file> <output-folder> <site-origin>
//
// The page script names the site's origin in one line, `const SITE_ORIGIN = "...";`; the
// packer writes <site-origin> there, so the page and the program share the build's one setting.
//
// Writes into <output-folder>:
//   asset_data.bin  the streams one after another, then the icon file's bytes
//   asset_data.s    puts asset_data.bin into read-only data with .incbin
//   asset_table.cpp ASSET_TABLE and kProgramIconFile, spans into that data
//
// A file whose kind has no media type, or anything in the folder that is not a plain file
// or folder, fails the build, so only the page's own files can end up in the program.

#include <brotli/decode.h>
#include <brotli/encode.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kWindowBits = 22;
constexpr std::string_view kPageScript = "/updater.js";
constexpr std::string_view kOriginLineStart = "\nconst SITE_ORIGIN = \"";
constexpr std::string_view kOriginLineEnd = "\";\n";

using Bytes = std::vector<std::uint8_t>;

struct PackedFile {
    std::string key;
    std::string media_type;
    Bytes stored;
    std::string script_hash;  // the page script only: the digest of the very bytes compressed
};

[[noreturn]] void die(const std::string& message) { throw std::runtime_error(message); }

std::optional<std::string> media_type_for(const fs::path& path) {
    static const std::map<std::string, std::string> kByExtension{
        {".html", "text/html"}, {".js", "text/javascript"}, {".css", "text/css"},    {".png", "image/png"},
        {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"},    {".webp", "image/webp"}, {".mp4", "video/mp4"},
    };
    const auto found = kByExtension.find(path.extension().string());
    if (found == kByExtension.end()) return std::nullopt;
    return found->second;
}

Bytes read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) die("cannot open " + path.string());
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) die("cannot read " + path.string());
    return bytes;
}

void write_file(const fs::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) die("cannot write " + path.string());
}

Bytes compress(const Bytes& input, bool text, const std::string& name) {
    std::size_t size = BrotliEncoderMaxCompressedSize(input.size());
    if (size == 0) die(name + ": too large to compress");
    Bytes output(size);
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, kWindowBits, text ? BROTLI_MODE_TEXT : BROTLI_MODE_GENERIC,
                               input.size(), input.data(), &size, output.data())) {
        die(name + ": compression failed");
    }
    output.resize(size);

    // The program decodes what this tool writes: check the round trip here, once.
    Bytes decoded(input.size());
    std::size_t decoded_size = decoded.size();
    if (BrotliDecoderDecompress(output.size(), output.data(), &decoded_size, decoded.data()) !=
            BROTLI_DECODER_RESULT_SUCCESS ||
        decoded_size != input.size() || decoded != input) {
        die(name + ": compressed stream does not decode to the file");
    }
    return output;
}

std::string script_hash_source(const Bytes& script) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digest_size = 0;
    if (EVP_Digest(script.data(), script.size(), digest, &digest_size, EVP_sha256(), nullptr) != 1) {
        die("SHA-256 failed");
    }
    unsigned char base64[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
    const int length = EVP_EncodeBlock(base64, digest, static_cast<int>(digest_size));
    return "'sha256-" + std::string(reinterpret_cast<const char*>(base64), static_cast<std::size_t>(length)) + "'";
}

// A C++ string literal for any bytes.
std::string cpp_literal(std::string_view text) {
    std::string literal = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            literal += '\\';
            literal += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7f && c != '?') {
            literal += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\%03o", c);
            literal += escaped;
        }
    }
    return literal + "\"";
}

// An assembler string for a file path.
std::string asm_literal(const std::string& text) {
    std::string literal = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') literal += '\\';
        if (c == '\n') die("output path holds a line feed");
        literal += c;
    }
    return literal + "\"";
}

// A JavaScript string literal's content for a text: quotes, backslashes and control
// characters escaped.
std::string js_string_content(std::string_view text) {
    std::string content;
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            content += '\\';
            content += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            content += escaped;
        } else {
            content += static_cast<char>(c);
        }
    }
    return content;
}

// The page script with the configured origin in its one SITE_ORIGIN line.
Bytes with_site_origin(const Bytes& script, std::string_view origin) {
    const std::string text(script.begin(), script.end());
    const std::size_t start = text.find(kOriginLineStart);
    if (start == std::string::npos || text.find(kOriginLineStart, start + 1) != std::string::npos) {
        die("the page script must hold exactly one line `const SITE_ORIGIN = \"...\";`");
    }
    const std::size_t value = start + kOriginLineStart.size();
    const std::size_t end = text.find(kOriginLineEnd, value);
    if (end == std::string::npos || text.find('\n', value) < end) {
        die("the page script's SITE_ORIGIN line does not end with `\";`");
    }
    const std::string replaced = text.substr(0, value) + js_string_content(origin) + text.substr(end);
    return Bytes(replaced.begin(), replaced.end());
}

std::vector<PackedFile> pack_folder(const fs::path& folder, const std::string& site_origin) {
    if (!fs::is_directory(fs::symlink_status(folder))) die(folder.string() + " is not a folder");

    struct Pending {
        std::string key;
        std::string media_type;
        std::future<std::pair<Bytes, std::string>> packed;
    };
    std::vector<Pending> pending;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        const fs::file_status status = it->symlink_status();
        if (fs::is_directory(status)) continue;
        const fs::path& path = it->path();
        if (!fs::is_regular_file(status)) die(path.string() + " is not a regular file");
        const auto media_type = media_type_for(path);
        if (!media_type) die(path.string() + ": no media type for this kind of file");

        const std::string key = "/" + path.lexically_relative(folder).generic_string();
        const bool text = media_type->starts_with("text/");
        pending.push_back({key, *media_type, std::async(std::launch::async, [path, text, key, &site_origin] {
                               const bool script = key == kPageScript;
                               const Bytes input =
                                   script ? with_site_origin(read_file(path), site_origin) : read_file(path);
                               std::string hash = script ? script_hash_source(input) : std::string();
                               return std::make_pair(compress(input, text, key), std::move(hash));
                           })});
    }

    std::vector<PackedFile> files;
    for (Pending& item : pending) {
        auto [stored, hash] = item.packed.get();
        files.push_back({item.key, item.media_type, std::move(stored), std::move(hash)});
    }
    std::sort(files.begin(), files.end(), [](const PackedFile& a, const PackedFile& b) { return a.key < b.key; });
    return files;
}

int run(const fs::path& folder, const fs::path& icon_path, const fs::path& output, const std::string& site_origin) {
    const std::vector<PackedFile> files = pack_folder(folder, site_origin);
    const auto script =
        std::find_if(files.begin(), files.end(), [](const PackedFile& f) { return f.key == kPageScript; });
    if (script == files.end()) {
        die(folder.string() + " has no page script updater.js");
    }
    // The digest of the bytes that were compressed, not of a second read that may differ.
    const std::string script_hash = script->script_hash;
    const Bytes icon = read_file(icon_path);

    fs::create_directories(output);
    const fs::path data_path = fs::absolute(output / "asset_data.bin");

    std::string data;
    std::vector<std::size_t> offsets;
    for (const PackedFile& file : files) {
        offsets.push_back(data.size());
        data.append(file.stored.begin(), file.stored.end());
    }
    const std::size_t icon_offset = data.size();
    data.append(icon.begin(), icon.end());
    write_file(data_path, data);

    std::ostringstream assembly;
    assembly << "# Generated by asset_packer; do not edit.\n"
             << "    .section .rodata.zelvora_assets,\"a\",@progbits\n"
             << "    .balign 16\n"
             << "    .globl zelvora_asset_data\n"
             << "    .type zelvora_asset_data, @object\n"
             << "zelvora_asset_data:\n"
             << "    .incbin " << asm_literal(data_path.string()) << "\n"
             << "    .size zelvora_asset_data, " << data.size() << "\n"
             << "    .section .note.GNU-stack,\"\",@progbits\n";
    write_file(output / "asset_data.s", assembly.str());

    std::ostringstream table;
    table << "// Generated by asset_packer from the page folder; do not edit.\n"
          << "#include \"config/assets/asset_table.hpp\"\n"
          << "#include \"config/assets/program_icon.hpp\"\n\n"
          << "#include <cstdint>\n\n"
          << "extern \"C\" const std::uint8_t zelvora_asset_data[" << data.size() << "];\n\n"
          << "namespace zelvora {\n"
          << "namespace {\n\n"
          << "using Bytes = std::span<const std::uint8_t>;\n\n"
          << "constexpr std::string_view kGlobalScriptHashes[] = {" << cpp_literal(script_hash) << "};\n\n"
          << "constinit const AssetEntry kEntries[] = {\n";
    for (std::size_t i = 0; i < files.size(); ++i) {
        table << "    {" << cpp_literal(files[i].key) << ", " << cpp_literal(files[i].media_type)
              << ", Bytes(zelvora_asset_data + " << offsets[i] << ", " << files[i].stored.size() << ")},\n";
    }
    table << "};\n\n"
          << "// Every HTML page has its own list of hash sources; none needs one.\n"
          << "constinit const PageHashSources kPages[] = {\n";
    bool any_page = false;
    for (const PackedFile& file : files) {
        if (file.media_type != "text/html") continue;
        table << "    {" << cpp_literal(file.key) << ", {}, {}},\n";
        any_page = true;
    }
    if (!any_page) die(folder.string() + " has no HTML page");
    table << "};\n\n"
          << "}  // namespace\n\n"
          << "constinit const AssetTable ASSET_TABLE{kEntries, kGlobalScriptHashes, kPages};\n\n"
          << "constinit const std::span<const std::uint8_t> kProgramIconFile(zelvora_asset_data + " << icon_offset
          << ", " << icon.size() << ");\n\n"
          << "}  // namespace zelvora\n";
    write_file(output / "asset_table.cpp", table.str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: asset_packer <page-folder> <icon-file> <output-folder> <site-origin>\n";
        return 2;
    }
    try {
        return run(argv[1], argv[2], argv[3], argv[4]);
    } catch (const std::exception& error) {
        std::cerr << "asset_packer: " << error.what() << "\n";
        return 1;
    }
}

/*
 * Tests the readers and writers of the Entry and Manifest records, each accepted as a JSON object
 * with named fields or as a positional array, with every refusal checked against an exact message
 * that ends in its line and column. The same case tables run through the in-memory readers and
 * through a JsonReader fed by tiny buffers, so both paths must give identical outcomes. Other
 * tests cover per-list element limits that keep the first elements but still check the rest, a
 * stop token, nesting depth, a length cap, a large list read from a real file, and an entry writer
 * that must match a common JSON library's compact output.
 */
#include "engine/records/records.hpp"

#include "common/json/json_test_source.hpp"
#include "platform/files/fd_byte_source.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace zelvora {
namespace {

// Concatenates `piece` `times` times; zero or a negative count gives an empty string.
std::string repeat(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// Column just after the last occurrence of `marker` on a one-line document.
std::string after_last(const std::string& document, std::string_view marker) {
    // The result is a 1-based column just past the marker's last byte: for "[1,null]" and "null",
    // rfind gives 3 and the result is "7".
    return std::to_string(document.rfind(marker) + marker.size());
}

// One table row: a document and the outcome expected from reading it.
struct Case {
    std::string document;
    std::string expected;  // "ok" or the error text
};

// Reduces a read to "ok" or its error text, so a whole table compares with plain string equality.
std::string entry_outcome(const std::string& document) {
    auto entry = deserialize_entry(document);
    return entry ? "ok" : entry.error();
}

std::string manifest_outcome(const std::string& document) {
    auto manifest = parse_manifest(document);
    return manifest ? "ok" : manifest.error();
}

// Columns count the bytes consumed on the current line, so for {"path":"a"} all 12 bytes are read
// before the missing size is noticed (column 12), and an empty document fails at column 0.
std::vector<Case> entry_cases() {
    return {
        {R"({"path":"a"})", "missing field `size` at line 1 column 12"},
        {R"({"path":"a","size":1.5,"sha256":"x"})",
         "invalid type: floating point `1.5`, expected u64 at line 1 column 22"},
        // Keys are exact: "Path" is an unknown key and is skipped.
        {R"({"Path":"a","size":1,"sha256":"x"})", "missing field `path` at line 1 column 34"},
        {R"({"size":1,"sha256":"x"})", "missing field `path` at line 1 column 23"},
        {R"({})", "missing field `path` at line 1 column 2"},
        // A repeated field fails once its key and the whitespace after it are read; a `}` right
        // after them counts as read, a `:` or any other byte does not. Its value is not looked at.
        {R"({"size":1,"size":2})", "duplicate field `size` at line 1 column 16"},
        {R"({"path":"a","path":"b"})", "duplicate field `path` at line 1 column 18"},
        {R"({"path":"a","path" :"b"})", "duplicate field `path` at line 1 column 19"},
        {R"({"path":"a","size":1,"sha256":"x","path":5})", "duplicate field `path` at line 1 column 40"},
        {R"({"size":1,"size":[)", "duplicate field `size` at line 1 column 16"},
        {R"({"size":7,"size"})", "duplicate field `size` at line 1 column 17"},
        {R"({"size":7,"size" })", "duplicate field `size` at line 1 column 18"},
        {R"({"size":7,"size",1})", "duplicate field `size` at line 1 column 16"},
        {R"({"size":7,"size"x})", "duplicate field `size` at line 1 column 16"},
        {"{\"size\":7,\"size\"\n}", "duplicate field `size` at line 2 column 1"},
        {"{\"size\":7,\"size\"\n:1}", "duplicate field `size` at line 2 column 0"},
        {"{\"size\":7,\"size\" \t\r\n  :1}", "duplicate field `size` at line 2 column 2"},
        {R"({"size":7,"size")", "duplicate field `size` at line 1 column 16"},
        {R"({"size":7,"size"  )", "duplicate field `size` at line 1 column 18"},
        {R"({"p\u0061th":"a","pa\u0074h":"b"})", "duplicate field `path` at line 1 column 28"},
        {R"(["a",1,"x"])", "ok"},
        {R"(["a",1])", "invalid length 2, expected struct Entry with 3 elements at line 1 column 7"},
        {R"([])", "invalid length 0, expected struct Entry with 3 elements at line 1 column 2"},
        {R"(["a",1,"x","y"])", "trailing characters at line 1 column 12"},
        {R"(["a",1,"x",])", "trailing comma at line 1 column 12"},
        {R"(["a",1,"x" 5])", "trailing characters at line 1 column 12"},
        {R"(["a",1,"x",)", "trailing characters at line 1 column 11"},
        {R"(["a",1,"x")", "EOF while parsing a list at line 1 column 10"},
        {R"(["a" 1])", "expected `,` or `]` at line 1 column 6"},
        {R"("a")", "invalid type: string \"a\", expected struct Entry at line 1 column 3"},
        {R"(null)", "invalid type: null, expected struct Entry at line 1 column 4"},
        {R"(5)", "invalid type: integer `5`, expected struct Entry at line 1 column 1"},
        {R"({"path":"a","size":-1,"sha256":"x"})", "invalid value: integer `-1`, expected u64 at line 1 column 21"},
        {R"({"path":1,"size":1,"sha256":"x"})", "invalid type: integer `1`, expected a string at line 1 column 9"},
        {R"({"path":null,"size":1,"sha256":"x"})", "invalid type: null, expected a string at line 1 column 12"},
        {R"({"path":"a","size":"1","sha256":"x"})", "invalid type: string \"1\", expected u64 at line 1 column 22"},
        {R"({"path":"a","size":1,"sha256":"x"} x)", "trailing characters at line 1 column 36"},
        {R"({"path":"a","size":1,"sha256":"x"}{})", "trailing characters at line 1 column 35"},
        {R"({"path":"a","size":1,"sha256":"x",})", "trailing comma at line 1 column 35"},
        {R"({"path":"a","size":1,"sha256":"x")", "EOF while parsing an object at line 1 column 33"},
        {R"({"path":"a" "size":1})", "expected `,` or `}` at line 1 column 13"},
        {R"({"path":"a",size:1})", "key must be a string at line 1 column 13"},
        {"", "EOF while parsing a value at line 1 column 0"},
        // Unknown keys: any well-formed value is dropped, a malformed one fails the read.
        {R"({"path":"a","size":1,"sha256":"x","extra":{"k":[1,{"z":null}],"t":true},"":-0.5e-3})", "ok"},
        {R"({"path":"a","extra":[1,})", "expected value at line 1 column 24"},
        {R"({"path":"a","x":"\q","size":1,"sha256":"x"})", "invalid escape at line 1 column 19"},
        {R"({"path":"a","x":01,"size":1,"sha256":"x"})", "invalid number at line 1 column 18"},
        // An unknown key's value is checked for JSON grammar only, so half of a surrogate pair is
        // accepted there; in a field that is kept it fails.
        {R"({"note":"\ud800","path":"a","size":1,"sha256":"x"})", "ok"},
        {R"({"path":"a","size":1,"sha256":"x","x":["\udfff\ud800",{"\udc00":"\ud83d"}]})", "ok"},
        {R"({"path":"\ud800","size":1,"sha256":"x"})", "lone leading surrogate in hex escape at line 1 column 16"},
        {R"({"path":"a","size":1,"sha256":"\udc00"})", "lone trailing surrogate in hex escape at line 1 column 37"},
        // Keys are compared after their escapes are decoded.
        {R"({"p\u0061th":"a","size":1,"sha256":"x"})", "ok"},
        // Whitespace around the record, a CR at the end of a journal line included.
        {" \t{\"path\":\"a\",\"size\":1,\"sha256\":\"x\"}\r\n", "ok"},
    };
}

// Each case runs through deserialize_entry, with the document traced so a failing row is
// identifiable.
TEST(Entry, ReadingRules) {
    for (const Case& c : entry_cases()) {
        SCOPED_TRACE(c.document);
        EXPECT_EQ(entry_outcome(c.document), c.expected);
    }
}

// The object form with keys reordered, escaped text and an unknown key, and the array form, must
// all decode to one Entry, including the u64 maximum size.
TEST(Entry, BothFormsGiveTheSameRecord) {
    const Entry expected{"Data/\xD0\x96.bin", 18446744073709551615ULL, "ab\"c"};
    for (const char* document : {
             R"({"path":"Data/Ж.bin","size":18446744073709551615,"sha256":"ab\"c"})",
             R"({"sha256":"ab\u0022c","junk":[],"size":18446744073709551615,"path":"Data/\u0416.bin"})",
             R"(["Data/Ж.bin",18446744073709551615,"ab\"c"])",
         }) {
        SCOPED_TRACE(document);
        auto entry = deserialize_entry(document);
        ASSERT_TRUE(entry) << entry.error();
        EXPECT_EQ(*entry, expected);
    }
}

// A small catalogue in one line, built from its parts.
struct CatalogueParts {
    // Each member is the raw JSON text of one Manifest value, spliced in as written, so a case can
    // swap in a malformed or wrongly typed value for a single field.
    std::string schema = "1";
    std::string version = R"("0123456789abcdef0123456789abcdef0123")";
    std::string launch = R"("system/l2.exe")";
    std::string files = R"([{"path":"system/l2.exe","size":10,"sha256":"aa"},["data/b.bin",0,"bb"]])";
    std::string sources = R"([{"name":"Mirror","url":"https://m.example/"}])";
    std::string patch = R"(["system/l2.exe"])";

    // Keys go schema, version, launch, files, sources, then any extra text, then
    // latest_patch_files, so extra text lands before the last field and a repeated
    // latest_patch_files comes before the real one.
    std::string object(std::string_view extra = "") const {
        return R"({"schema":)" + schema + R"(,"version":)" + version + R"(,"launch":)" + launch + R"(,"files":)" +
               files + R"(,"sources":)" + sources + std::string(extra) + R"(,"latest_patch_files":)" + patch + "}";
    }
    // Writes the first `values` parts positionally; the seventh part, null, is never part of a
    // Manifest and only supplies content after a complete record.
    std::string array(int values) const {
        const std::string parts[] = {schema, version, launch, files, sources, patch, "null"};
        std::string out = "[";
        for (int i = 0; i < values; ++i) out += (i ? "," : "") + parts[i];
        return out + "]";
    }
};

// Expected columns are computed from each built document, so they stay correct when the parts'
// texts change.
std::vector<Case> manifest_cases() {
    CatalogueParts parts;
    std::vector<Case> cases;
    auto add = [&](std::string document, std::string expected) {
        cases.push_back({std::move(document), std::move(expected)});
    };

    add(parts.object(), "ok");
    add(parts.object(R"(,"extra":{"a":[1,2.5,"x",null,true,{}]})"), "ok");
    add(parts.object(R"(,"note":"\ud800 half of a pair")"), "ok");
    {
        // Cutting the text from the latest_patch_files key onward and closing the object shows
        // that field is optional in object form.
        std::string document = parts.object();
        document.replace(document.find(R"(,"latest_patch_files")"), std::string::npos, "}");
        add(document, "ok");
    }
    {
        const std::string document = parts.object(R"(,"latest_patch_files":[])");
        // The real latest_patch_files comes second, so the duplicate is reported just past that
        // key's last occurrence.
        add(document,
            "duplicate field `latest_patch_files` at line 1 column " + after_last(document, R"("latest_patch_files")"));
    }
    {
        CatalogueParts p = parts;
        p.patch = "null";
        const std::string document = p.object();
        // A null where a sequence belongs fails just past the null.
        add(document, "invalid type: null, expected a sequence at line 1 column " + after_last(document, "null"));
    }
    {
        CatalogueParts p = parts;
        // 4294967296 is one past the u32 maximum, so it is a range error rather than a type error;
        // column 20 is the end of its ten digits after the ten-byte {"schema": prefix.
        p.schema = "4294967296";
        add(p.object(), "invalid value: integer `4294967296`, expected u32 at line 1 column 20");
    }
    {
        CatalogueParts p = parts;
        p.schema = R"("1")";
        // A string schema is a type error reported after its closing quote: 10 + 3 = column 13.
        add(p.object(), "invalid type: string \"1\", expected u32 at line 1 column 13");
    }
    {
        CatalogueParts p = parts;
        p.files = "{}";
        const std::string document = p.object();
        // For a map the column is the 0-based offset of its '{', so the type is judged before that
        // byte is counted.
        add(document, "invalid type: map, expected a sequence at line 1 column " + std::to_string(document.find("{}")));
    }
    {
        CatalogueParts p = parts;
        p.files = "[5]";
        const std::string document = p.object();
        // A bare integer element fails just past the integer.
        add(document,
            "invalid type: integer `5`, expected struct Entry at line 1 column " + after_last(document, "[5"));
    }
    {
        CatalogueParts p = parts;
        p.files = R"([["a",1]])";
        const std::string document = p.object();
        // A two-value array for an Entry fails after its closing bracket, once its length is
        // known.
        add(document, "invalid length 2, expected struct Entry with 3 elements at line 1 column " +
                          after_last(document, R"(["a",1])"));
    }
    {
        CatalogueParts p = parts;
        p.sources = R"([["n"]])";
        const std::string document = p.object();
        // Sources have the same two read forms, and a short array fails the same way.
        add(document, "invalid length 1, expected struct Source with 2 elements at line 1 column " +
                          after_last(document, R"(["n"])"));
    }
    {
        CatalogueParts p = parts;
        p.sources = R"([{"name":"n"}])";
        const std::string document = p.object();
        // An object Source missing url fails after its closing brace.
        add(document, "missing field `url` at line 1 column " + after_last(document, R"({"name":"n"})"));
    }
    {
        CatalogueParts p = parts;
        p.patch = "[1]";
        const std::string document = p.object();
        add(document, "invalid type: integer `1`, expected a string at line 1 column " + after_last(document, "[1"));
    }

    // The array form: the last value may be left out, nothing may follow it.
    add(parts.array(6), "ok");
    // Five values are accepted, so latest_patch_files may also be omitted in the array form.
    add(parts.array(5), "ok");
    {
        const std::string document = parts.array(7);
        // The error points at the first byte of the extra value, one column past the comma.
        add(document, "trailing characters at line 1 column " + std::to_string(document.rfind("null") + 1));
    }
    {
        const std::string document = parts.array(4);
        // Four values fail only at the closing bracket, the last byte, so the column equals the
        // document's length.
        add(document, "invalid length 4, expected struct Manifest with 6 elements at line 1 column " +
                          std::to_string(document.size()));
    }
    // The comma is inserted before the closing bracket, which then sits one column past the
    // original length, and the trailing-comma error points at that bracket.
    add(parts.array(6).insert(parts.array(6).size() - 1, ","),
        "trailing comma at line 1 column " + std::to_string(parts.array(6).size() + 1));

    // The document is one Manifest and nothing else.
    add("\xEF\xBB\xBF" + parts.object(), "expected value at line 1 column 1");
    // Spaces, tabs, CR and LF are allowed before and after the record, but a byte-order mark is
    // not.
    add(" \r\n\t" + parts.object() + "\n \r\n", "ok");
    // After " {}" the error column is the '{', two past the record: the space is skipped first.
    add(parts.object() + " {}", "trailing characters at line 1 column " + std::to_string(parts.object().size() + 2));
    add(parts.object() + "x", "trailing characters at line 1 column " + std::to_string(parts.object().size() + 1));
    add(R"("x")", "invalid type: string \"x\", expected struct Manifest at line 1 column 3");
    add("{\n  \"schema\": 1,\n  \"launch\": \"a\",\n  \"files\": [],\n  \"sources\": []\n}",
        "missing field `version` at line 6 column 1");

    // Depth: the Manifest is level 1, so a skipped value may add 126 levels; inside an element
    // of `files` (levels 2 and 3) it may add 124.
    add(parts.object(R"(,"deep":)" + repeat("[", 126) + repeat("]", 126)), "ok");
    {
        // With 127 skipped arrays the depth reaches 128; the error points at the 127th '[', whose
        // 1-based column is the first bracket's 0-based offset plus 127.
        const std::string document = parts.object(R"(,"deep":)" + repeat("[", 127) + repeat("]", 127));
        add(document, "recursion limit exceeded at line 1 column " + std::to_string(document.find("[[") + 127));
    }
    {
        CatalogueParts p = parts;
        // Inside an Entry, at level 3, 124 extra levels reach the limit and are still accepted.
        p.files = R"([{"path":"a","size":1,"sha256":"x","deep":)" + repeat("[", 124) + repeat("]", 124) + "}]";
        add(p.object(), "ok");
        p.files =
            R"([{"path":"a","size":1,"sha256":"x","deep":)" + repeat("{\"k\":", 125) + "0" + repeat("}", 125) + "}]";
        const std::string document = p.object();
        add(document, "recursion limit exceeded at line 1 column " +
                          std::to_string(document.find(R"("deep":)") + 7 + 125 * 5 - 4));
    }
    return cases;
}

TEST(Manifest, ReadingRules) {
    for (const Case& c : manifest_cases()) {
        // The trace is cut to 300 bytes because the depth and huge-value cases build long
        // documents.
        SCOPED_TRACE(c.document.substr(0, 300));
        EXPECT_EQ(manifest_outcome(c.document), c.expected);
    }
}

// The object form and the six-value array must give identical values, and the five-value array
// leaves latest_patch_files empty.
TEST(Manifest, ValuesOfBothForms) {
    CatalogueParts parts;
    const Manifest expected{
        1,
        "0123456789abcdef0123456789abcdef0123",
        "system/l2.exe",
        {{"system/l2.exe", 10, "aa"}, {"data/b.bin", 0, "bb"}},
        {{"Mirror", "https://m.example/"}},
        {"system/l2.exe"},
    };
    for (const std::string& document : {parts.object(), parts.array(6)}) {
        auto manifest = parse_manifest(document);
        ASSERT_TRUE(manifest) << manifest.error();
        EXPECT_EQ(*manifest, expected);
    }
    Manifest without_patch = expected;
    without_patch.latest_patch_files.clear();
    auto five = parse_manifest(parts.array(5));
    ASSERT_TRUE(five) << five.error();
    EXPECT_EQ(*five, without_patch);

    CatalogueParts schema_two = parts;
    schema_two.schema = "2";
    auto two = parse_manifest(schema_two.object());
    ASSERT_TRUE(two) << two.error();
    // A schema of 2 is not refused when reading.
    EXPECT_EQ(two->schema, 2u);  // read here; refused when the catalogue is judged
}

// Past the kept count, list elements are read as strictly as the others and dropped: the first
// ones stay, every error and its position stays, and the other lists are untouched.
TEST(Manifest, ListsKeepTheirFirstElementsAndJudgeTheRest) {
    CatalogueParts parts;
    parts.files = R"([["a",1,"x"],["b",2,"y"],["c",3,"z"],["d",4,"w"]])";
    parts.sources = R"([["1","u1"],["2","u2"],["3","u3"]])";
    parts.patch = R"(["p","q","r","s","t"])";
    // A limit of 2 trims files and latest_patch_files to their first two elements, but all three
    // sources are kept, so sources are not limited.
    auto kept = parse_manifest(parts.object(), ManifestReadLimits{2});
    ASSERT_TRUE(kept) << kept.error();
    EXPECT_EQ(kept->files, (std::vector<Entry>{{"a", 1, "x"}, {"b", 2, "y"}}));
    EXPECT_EQ(kept->latest_patch_files, (std::vector<std::string>{"p", "q"}));
    EXPECT_EQ(kept->sources.size(), 3u);

    // Each row breaks an element past the kept count; an empty second string keeps the default
    // patch list. The bounded read must fail with the same message and position as the unbounded
    // one.
    const std::vector<std::pair<std::string, std::string>> broken_tails = {
        {R"([["a",1,"x"],["b",2,"y"],["c",3]])", ""},
        {R"([["a",1,"x"],["b",2,"y"],{"path":"c","size":-1,"sha256":"z"}])", ""},
        {R"([["a",1,"x"],["b",2,"y"],{"path":"c","path":"d"}])", ""},
        {R"([["a",1,"x"],["b",2,"y"],"c"])", ""},
        {R"([["a",1,"x"],["b",2,"y"],["c",3,"z"],])", ""},
        {R"([["a",1,"x"],["b",2,"y"],["c",3,"z","w"]])", ""},
        {R"([["a",1,"x"],["b",2,"y"],["c",3,"z"]])", R"(["p","q",5])"},
        {R"([["a",1,"x"],["b",2,"y"],["c",3,"z"]])", R"(["p","q","\x"])"},
    };
    for (const auto& [files, patch] : broken_tails) {
        CatalogueParts broken = parts;
        broken.files = files;
        if (!patch.empty()) broken.patch = patch;
        const std::string document = broken.object();
        SCOPED_TRACE(document);
        const std::string everything = manifest_outcome(document);
        ASSERT_NE(everything, "ok");
        auto bounded = parse_manifest(document, ManifestReadLimits{2});
        ASSERT_FALSE(bounded);
        EXPECT_EQ(bounded.error(), everything);
    }
}

// A stop is seen between the elements of the catalogue's lists and answers without a position.
TEST(Manifest, AStopEndsTheReadBetweenListElements) {
    std::stop_source stop;
    // The stop is requested before reading, so the read ends with the cancellation text and no
    // line or column; a fresh token that is never stopped reads normally.
    stop.request_stop();
    CatalogueParts parts;
    auto stopped = parse_manifest(parts.object(), ManifestReadLimits{kKeepAllElements, stop.get_token()});
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error(), "ZELVORA_CANCELLED");

    auto not_stopped =
        parse_manifest(parts.object(), ManifestReadLimits{kKeepAllElements, std::stop_source().get_token()});
    EXPECT_TRUE(not_stopped) << not_stopped.error();
}

// A 16 MiB text where a number belongs is quoted in the message by its first 100 bytes only.
TEST(Manifest, AHugeFoundTextMakesAShortMessage) {
    CatalogueParts parts;
    // 16 << 20 bytes of 's' are quoted where the u32 schema belongs.
    parts.schema = "\"" + std::string(16 << 20, 's') + "\"";
    const std::string message = manifest_outcome(parts.object());
    // Only the first 100 bytes are quoted, followed by an ellipsis; the column is 10 plus the
    // quoted value's full length, so it points after the closing quote.
    EXPECT_EQ(message, "invalid type: string \"" + std::string(100, 's') + "\"\u2026, expected u32 at line 1 column " +
                           std::to_string(10 + parts.schema.size()));
}

// Records read through a small buffer give the same outcome as from memory.
TEST(Records, StreamingMatchesMemory) {
    // Buffers of 1 and 7 bytes make tokens, escapes and multibyte characters cross refills.
    for (const std::size_t buffer_size : {1, 7}) {
        for (const Case& c : entry_cases()) {
            SCOPED_TRACE(c.document + " / buffer " + std::to_string(buffer_size));
            testing::StringSource source(c.document, 3);
            // The options are the buffer size, a length cap and the message used when the cap is
            // passed.
            JsonReader reader(source, {buffer_size, 1 << 20, "too long"});
            Entry entry;
            // Trailing-character cases fail only in finish(), so it must run after a successful
            // read for the outcome to match the table.
            const bool ok = read_entry(reader, entry) && reader.finish();
            EXPECT_EQ(ok ? "ok" : reader.error().text(), c.expected);
        }
        for (const Case& c : manifest_cases()) {
            SCOPED_TRACE(c.document.substr(0, 300) + " / buffer " + std::to_string(buffer_size));
            testing::StringSource source(c.document, 5);
            JsonReader reader(source, {buffer_size, 1 << 20, "too long"});
            Manifest manifest;
            const bool ok = read_manifest(reader, manifest) && reader.finish();
            EXPECT_EQ(ok ? "ok" : reader.error().text(), c.expected);
        }
    }
}

// Paths mix multibyte UTF-8, quotes, a backslash and the index; sizes step by 1,000,003, and the
// hash is 64 copies of one hex digit cycling with the index.
std::vector<Entry> sample_entries(int count) {
    std::vector<Entry> entries;
    for (int i = 0; i < count; ++i) {
        entries.push_back({"data/\xD0\xA4\xD0\xB0\xD0\xB9\xD0\xBB \"" + std::to_string(i) + "\"\\\xF0\x9F\x98\x80.bin",
                           static_cast<std::uint64_t>(i) * 1'000'003, std::string(64, "0123456789abcdef"[i % 16])});
    }
    return entries;
}

// Joins entries into a JSON array with append_serialized_entry, the writer under test, and no
// spaces.
std::string serialize_list(const std::vector<Entry>& entries) {
    std::string out = "[";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i) out.push_back(',');
        append_serialized_entry(out, entries[i]);
    }
    out.push_back(']');
    return out;
}

// A file in the test's temporary folder, removed at the end.
class TemporaryFile {
public:
    // mkstemp replaces the XXXXXX suffix in place, hence path_.data(); the file is rewound after
    // writing so a reader starts at byte 0.
    explicit TemporaryFile(const std::string& content) {
        path_ = ::testing::TempDir() + "records_testXXXXXX";
        fd_ = ::mkstemp(path_.data());
        EXPECT_GE(fd_, 0);
        EXPECT_EQ(::write(fd_, content.data(), content.size()), static_cast<ssize_t>(content.size()));
        EXPECT_EQ(::lseek(fd_, 0, SEEK_SET), 0);
    }
    // Closes the descriptor, then removes the file by its generated name.
    ~TemporaryFile() {
        ::close(fd_);
        ::unlink(path_.c_str());
    }
    int fd() const { return fd_; }

private:
    std::string path_;
    int fd_ = -1;
};

// 3000 entries make more than thirty 8 KiB buffers, so many records cross a refill; the 64 MiB cap
// is far above the content.
TEST(EntryList, ReadsAFileThroughAnEightKilobyteBuffer) {
    const std::vector<Entry> entries = sample_entries(3000);
    const std::string content = serialize_list(entries) + "\n";
    ASSERT_GT(content.size(), 30u * 8192);
    TemporaryFile file(content);
    FdByteSource source(file.fd());
    JsonReader reader(source, {8192, 64u << 20, "too long"});
    auto list = read_entry_list(reader);
    ASSERT_TRUE(list) << list.error().text();
    EXPECT_TRUE(reader.finish()) << reader.error().text();
    EXPECT_EQ(*list, entries);
}

// "{}" fails at column 0, before the brace is counted, while " null" fails after the null at
// column 5.
TEST(EntryList, ReadingRules) {
    const Case cases[] = {
        {"[]", "ok"},
        {"{}", "invalid type: map, expected a sequence at line 1 column 0"},
        {" null", "invalid type: null, expected a sequence at line 1 column 5"},
        {R"([{"path":"a","size":1,"sha256":"x"}] [])", "trailing characters at line 1 column 38"},
        {R"([{"path":"a","size":1,"sha256":"x"},])", "trailing comma at line 1 column 37"},
        {R"([{"path":"a","size":1}])", "missing field `sha256` at line 1 column 22"},
        {R"([{"path":"a","size":1,"sha256":"x"})", "EOF while parsing a list at line 1 column 35"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        testing::StringSource source(c.document, 2);
        JsonReader reader(source, {7, 1 << 20, "too long"});
        auto list = read_entry_list(reader);
        const bool ok = list && reader.finish();
        EXPECT_EQ(ok ? "ok" : reader.error().text(), c.expected);
        // When the list read itself fails, its error must carry the same text as the reader's.
        if (!list) {
            EXPECT_EQ(list.error().text(), c.expected);
        }
    }
}

TEST(EntryList, KeepsTheFirstRecordsAndJudgesTheRest) {
    const std::vector<Entry> entries = sample_entries(5);
    const std::string content = serialize_list(entries);
    testing::StringSource source(content, 3);
    JsonReader reader(source, {7, 1 << 20, "too long"});
    // A limit of 2 keeps the first two of five records; the rest are still read.
    auto list = read_entry_list(reader, 2);
    ASSERT_TRUE(list) << list.error().text();
    EXPECT_EQ(*list, std::vector<Entry>(entries.begin(), entries.begin() + 2));

    // The last ']' is dropped and an Entry without sha256 is appended, so the error is past the
    // extra record's '}', one byte before the final ']'.
    const std::string broken = content.substr(0, content.size() - 1) + R"(,{"path":"x","size":1}])";
    testing::StringSource broken_source(broken, 3);
    JsonReader broken_reader(broken_source, {7, 1 << 20, "too long"});
    auto failed = read_entry_list(broken_reader, 2);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text(), "missing field `sha256` at line 1 column " + std::to_string(broken.size() - 1));
}

TEST(EntryList, TooLongFails) {
    const std::string content = serialize_list(sample_entries(10));
    testing::StringSource source(content);
    // A cap one byte below the content's length makes the read fail with exactly the caller's
    // message.
    JsonReader reader(source, {8192, content.size() - 1, "the cache is too long"});
    auto list = read_entry_list(reader);
    ASSERT_FALSE(list);
    EXPECT_EQ(list.error().text(), "the cache is too long");
}

TEST(SerializeEntry, CompactWithKeysInOrder) {
    // Keys come in the order path, size, sha256, with no spaces.
    EXPECT_EQ(serialize_entry({"system/l2.exe", 123, "ab"}), R"({"path":"system/l2.exe","size":123,"sha256":"ab"})");
    EXPECT_EQ(serialize_entry({std::string("a\"b\\c\n\x01/\xD0\x96\xF0\x9F\x98\x80\x7F"), 18446744073709551615ULL, ""}),
              "{\"path\":\"a\\\"b\\\\c\\n\\u0001/\xD0\x96\xF0\x9F\x98\x80\x7F\",\"size\":18446744073709551615,"
              "\"sha256\":\"\"}");
}

TEST(SerializeEntry, RoundTripsAndMatchesACommonJsonWriter) {
    std::vector<Entry> entries = sample_entries(20);
    // The path is built with an explicit length of 17 so its final NUL byte is kept, alongside CR,
    // backspace, form feed and 0x1F.
    entries.push_back({std::string("tab\there\r\x1F\x08\x0C end\0", 17), 0, "\xC3\xA9"});
    entries.push_back({"", 1, std::string(64, 'f')});
    // Each entry must read back equal and match the dump of nlohmann's ordered_json, which keeps
    // insertion order and writes compactly by default.
    for (const Entry& entry : entries) {
        SCOPED_TRACE(entry.path);
        const std::string text = serialize_entry(entry);
        auto back = deserialize_entry(text);
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(*back, entry);
        const nlohmann::ordered_json same = {{"path", entry.path}, {"size", entry.size}, {"sha256", entry.sha256}};
        EXPECT_EQ(text, same.dump());
    }
}

}  // namespace
}  // namespace zelvora

#include "engine/hashing/sha256.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace zelvora {
namespace {

TEST(Sha256, KnownDigests) {
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    Sha256 pieces;
    pieces.update(std::string_view("a"));
    pieces.update(std::string_view("bc"));
    EXPECT_EQ(pieces.hex_digest(), sha256_hex("abc"));

    // A reset starts over, after a finished digest and in the middle of one.
    pieces.reset();
    pieces.update(std::string_view("abc"));
    EXPECT_EQ(pieces.hex_digest(), sha256_hex("abc"));
    pieces.reset();
    pieces.update(std::string_view("left unfinished"));
    pieces.reset();
    EXPECT_EQ(pieces.hex_digest(), sha256_hex(""));
}

}  // namespace
}  // namespace zelvora

#pragma once
// A throw-away Ed25519 key pair for tests, made in memory, that signs release descriptions the
// way the site's signing tool does.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace zelvora::test_support {

inline constexpr std::string_view kTestSignatureContext = "ZELVORA test release ctx v1";  // 27 bytes

class ReleaseSigner {
public:
    ReleaseSigner();  // a fresh key pair; throws std::runtime_error when OpenSSL fails
    ~ReleaseSigner();
    ReleaseSigner(const ReleaseSigner&) = delete;
    ReleaseSigner& operator=(const ReleaseSigner&) = delete;

    // The public key as 43 characters of URL-safe base64 without padding.
    std::string public_key() const;
    // The 64-byte signature of `message`, raw and as URL-safe base64 without padding.
    std::string sign(std::string_view message) const;
    std::string sign_base64(std::string_view message) const;

    // The signed message of the values, with `context` as its first line.
    static std::string message(std::string_view context, std::string_view version, std::uint64_t size,
                               std::string_view sha256);
    // A description object {"version","size","sha256","signature"} signed over the same values.
    std::string description(std::string_view version, std::uint64_t size, std::string_view sha256,
                            std::string_view context = kTestSignatureContext) const;

private:
    struct Key;
    std::unique_ptr<Key> key_;
};

}  // namespace zelvora::test_support

#pragma once
// SHA-256 over pieces of data, written as 64 lower-case hexadecimal digits. OpenSSL's EVP
// digest picks the processor's SHA instructions where they exist.

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace zelvora {

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;

    void update(std::span<const char> bytes);
    void update(std::string_view bytes) { update(std::span<const char>(bytes.data(), bytes.size())); }
    // Ends the digest; the object must not be fed afterwards until reset().
    std::string hex_digest();
    // Starts a new digest in the same context, for a caller that hashes many files one after
    // another: cheaper than a new object.
    void reset();

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

std::string sha256_hex(std::string_view bytes);

}  // namespace zelvora

/*
 * Makes an Ed25519 key pair in memory with OpenSSL and signs messages and release descriptions
 * with it for tests. The key sits in the private Key struct, which owns the EVP_PKEY and frees it
 * when the signer is destroyed. description() builds the newline-separated message with message(),
 * signs it through sign_base64(), and puts the same version, size and sha256 into the JSON it
 * returns. A verifier that rebuilds the message from those fields and the same context therefore
 * gets the exact signed bytes. Every OpenSSL failure becomes a std::runtime_error naming the
 * failed step.
 */
#include "launcher/support/release_signer.hpp"

#include "common/base64/base64url.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <stdexcept>

namespace zelvora::test_support {

// Owns the OpenSSL key; EVP_PKEY_free accepts null, so a Key whose key generation failed is still
// destroyed without harm.
struct ReleaseSigner::Key {
    EVP_PKEY* pkey = nullptr;
    ~Key() { EVP_PKEY_free(pkey); }
};

namespace {

// Takes the earliest error queued on this thread and cuts its text to fit the 256-byte buffer.
[[noreturn]] void openssl_failure(const char* step) {
    char text[256];
    ERR_error_string_n(ERR_get_error(), text, sizeof text);
    throw std::runtime_error(std::string(step) + ": " + text);
}

}  // namespace

// The Key is allocated first so that its destructor frees the key if a later step throws.
ReleaseSigner::ReleaseSigner() : key_(std::make_unique<Key>()) {
    key_->pkey = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (!key_->pkey) openssl_failure("EVP_PKEY_Q_keygen");
}

// Defined here, where Key is a complete type, because std::unique_ptr<Key> needs that to delete
// it.
ReleaseSigner::~ReleaseSigner() = default;

std::string ReleaseSigner::public_key() const {
    // An Ed25519 public key is 32 raw bytes, and 32 bytes in unpadded base64url take 43
    // characters.
    unsigned char raw[32];
    std::size_t length = sizeof raw;
    if (EVP_PKEY_get_raw_public_key(key_->pkey, raw, &length) != 1) openssl_failure("EVP_PKEY_get_raw_public_key");
    return encode_base64url(std::string_view(reinterpret_cast<const char*>(raw), length));
}

std::string ReleaseSigner::sign(std::string_view message) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 signs in one shot, so no digest is named and the message is passed whole to
    // EVP_DigestSign.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_->pkey) != 1) {
        openssl_failure("EVP_DigestSignInit");
    }
    unsigned char signature[64];
    std::size_t length = sizeof signature;
    if (EVP_DigestSign(context.get(), signature, &length, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1) {
        openssl_failure("EVP_DigestSign");
    }
    // The signature is binary and may contain zero bytes, so the string is built with an explicit
    // length.
    return std::string(reinterpret_cast<const char*>(signature), length);
}

std::string ReleaseSigner::sign_base64(std::string_view message) const { return encode_base64url(sign(message)); }

// Each value ends with "\n", the last one included: context "c", version "1.2", size 10 and sha256
// "ab" give "c\n1.2\n10\nab\n".
std::string ReleaseSigner::message(std::string_view context, std::string_view version, std::uint64_t size,
                                   std::string_view sha256) {
    std::string text;
    text.append(context).append("\n");
    text.append(version).append("\n");
    text.append(std::to_string(size)).append("\n");
    text.append(sha256).append("\n");
    return text;
}

std::string ReleaseSigner::description(std::string_view version, std::uint64_t size, std::string_view sha256,
                                       std::string_view context) const {
    // The context is signed but not written into the JSON, so a verifier has to know it already.
    const std::string signature = sign_base64(message(context, version, size, sha256));
    return "{\"version\":\"" + std::string(version) + "\",\"size\":" + std::to_string(size) + ",\"sha256\":\"" +
           std::string(sha256) + "\",\"signature\":\"" + signature + "\"}";
}

}  // namespace zelvora::test_support

/*
 * Verifies a release's Ed25519 signature through OpenSSL's EVP interface. The signed message is
 * rebuilt as text from the release's fields, and the key and signature are decoded from URL-safe
 * base64. The raw public key is then loaded for a one-shot verify, and any decoding or
 * verification failure becomes a Status failure.
 */
#include "launcher/release/release_signature.hpp"

#include "common/base64/base64url.hpp"

#include <openssl/evp.h>

#include <memory>

namespace zelvora {
namespace {

constexpr std::size_t kPublicKeySize = 32;
constexpr std::size_t kSignatureSize = 64;

const unsigned char* bytes_of(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

}  // namespace

std::string release_signed_message(std::string_view context, const Release& release) {
    std::string message;
    // The 24 extra bytes cover the four line feeds and up to 20 decimal digits of a 64-bit size.
    message.reserve(context.size() + release.version.size() + release.sha256.size() + 24);
    message.append(context).push_back('\n');
    message.append(release.version).push_back('\n');
    // The size is signed as its decimal text, so 1048576 contributes the seven characters
    // "1048576" and not its binary form.
    message.append(std::to_string(release.size)).push_back('\n');
    message.append(release.sha256).push_back('\n');
    return message;
}

bool ed25519_verify(std::string_view public_key, std::string_view message, std::string_view signature) {
    if (public_key.size() != kPublicKeySize || signature.size() != kSignatureSize) return false;
    // The unique_ptr with EVP_PKEY_free frees the key on every early return below.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes_of(public_key), public_key.size()),
        &EVP_PKEY_free);
    if (!key) return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context) return false;
    // Ed25519 takes no digest: the whole message goes through one verify call.
    if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    return EVP_DigestVerify(context.get(), bytes_of(signature), signature.size(), bytes_of(message), message.size()) ==
           1;
}

Status<> require_valid_signature(bool verified) {
    if (!verified) return fail(std::string(kBadSignatureText));
    return done;
}

Status<> verify_release_signature(const Release& release, std::string_view signing_key, std::string_view context) {
    const std::string message = release_signed_message(context, release);
    auto key = decode_base64url(signing_key);
    // The key is decoded first, so a bad key reports its own decoding error even when the
    // signature is malformed too.
    if (!key) return fail(std::move(key).error());
    auto signature = decode_base64url(release.signature);
    if (!signature) return fail(std::move(signature).error());
    return require_valid_signature(ed25519_verify(*key, message, *signature));
}

}  // namespace zelvora

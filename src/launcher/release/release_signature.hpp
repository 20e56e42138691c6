#pragma once
// The signature of a release description: the signed message built from the values as read,
// and its Ed25519 verification (RFC 8032, pure Ed25519) against the built-in public key.

#include "common/result/result.hpp"
#include "launcher/release/release.hpp"

#include <string>
#include <string_view>

namespace zelvora {

inline constexpr std::string_view kBadSignatureText = "Підпис оновлення лаунчера недійсний.";

// The context line, the version as written, the size in decimal and the digest as written,
// each followed by one line feed.
std::string release_signed_message(std::string_view context, const Release& release);

// False for a key that is not 32 bytes, a signature that is not 64 bytes, or a signature that
// does not verify.
bool ed25519_verify(std::string_view public_key, std::string_view message, std::string_view signature);

// Success for a verified signature, else kBadSignatureText.
Status<> require_valid_signature(bool verified);

// Decodes the key and then the signature (strict URL-safe base64; a decoding failure gives
// the decoder's text) and verifies the release's signed message.
Status<> verify_release_signature(const Release& release, std::string_view signing_key, std::string_view context);

}  // namespace zelvora

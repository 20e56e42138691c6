/*
 * Makes a throw-away certificate authority and one server certificate it signs, and hands back all
 * three as PEM text. make_test_pki creates a fresh P-256 key and a self-signed CA certificate,
 * then a second key and a leaf certificate issued by that CA, and finally writes each object into
 * a memory BIO to get PEM. Every OpenSSL result goes through check, which throws
 * std::runtime_error with the step name and OpenSSL's error text. The keys and certificates sit in
 * unique_ptrs with OpenSslFree, so they are freed on return and on a throw alike.
 */
#include "support/test_pki.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdint>
#include <memory>
#include <stdexcept>

namespace zelvora::test_support {
namespace {

// One overload per OpenSSL type lets a single deleter serve every unique_ptr here, each calling
// its type's own free function.
struct OpenSslFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    void operator()(X509* cert) const { X509_free(cert); }
    void operator()(X509_EXTENSION* extension) const { X509_EXTENSION_free(extension); }
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, OpenSslFree>;
using Certificate = std::unique_ptr<X509, OpenSslFree>;

[[noreturn]] void throw_openssl_error(const char* step) {
    char text[256] = {};
    // ERR_error_string_n writes at most sizeof text bytes, cutting a longer message to fit the
    // 256-byte buffer.
    ERR_error_string_n(ERR_get_error(), text, sizeof text);
    throw std::runtime_error(std::string("test PKI: ") + step + ": " + text);
}

void check(bool ok, const char* step) {
    if (!ok) throw_openssl_error(step);
}

Key make_p256_key() {
    Key key(EVP_EC_gen("P-256"));
    check(key != nullptr, "EVP_EC_gen");
    return key;
}

void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    std::unique_ptr<X509_EXTENSION, OpenSslFree> extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    check(extension != nullptr, value);
    check(X509_add_ext(cert, extension.get(), -1) == 1, "X509_add_ext");
}

// A certificate for `key`, signed by the issuer, or self-signed when there is none.
Certificate make_certificate(EVP_PKEY* key, const char* common_name, X509* issuer, EVP_PKEY* issuer_key) {
    Certificate cert(X509_new());
    check(cert != nullptr, "X509_new");
    check(X509_set_version(cert.get(), X509_VERSION_3) == 1, "X509_set_version");
    std::uint64_t serial = 0;
    check(RAND_bytes(reinterpret_cast<unsigned char*>(&serial), sizeof serial) == 1, "RAND_bytes");
    // The shift clears the top bit, so the serial stays below 2^63: a random 0xFFFFFFFFFFFFFFFF
    // becomes 0x7FFFFFFFFFFFFFFF.
    check(ASN1_INTEGER_set_uint64(X509_get_serialNumber(cert.get()), serial >> 1) == 1, "serial");
    // Valid from an hour ago, so a slightly behind clock still accepts it, until seven days
    // (604800 seconds) from now.
    check(X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) != nullptr, "notBefore");
    check(X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7 * 24 * 3600) != nullptr, "notAfter");
    check(X509_set_pubkey(cert.get(), key) == 1, "X509_set_pubkey");
    X509_NAME* subject = X509_get_subject_name(cert.get());
    check(X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name),
                                     -1, -1, 0) == 1,
          "subject");

    // With no issuer the certificate signs itself: its own subject becomes its issuer name, and
    // its own key signs it at the end.
    const bool is_ca = issuer == nullptr;
    X509* signer = is_ca ? cert.get() : issuer;
    check(X509_set_issuer_name(cert.get(), X509_get_subject_name(signer)) == 1, "issuer");
    // "hash" derives the identifier from the public key set above, so it must come after
    // X509_set_pubkey.
    add_extension(cert.get(), signer, NID_subject_key_identifier, "hash");
    if (is_ca) {
        add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        add_extension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        // keyid:always copies the issuer's subject key identifier, which the CA received when it
        // was made; without one this step throws.
        add_extension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
        add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        add_extension(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
        add_extension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        add_extension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    }
    check(X509_sign(cert.get(), is_ca ? key : issuer_key, EVP_sha256()) > 0, "X509_sign");
    return cert;
}

template <class Write>
std::string to_pem(Write write) {
    // The PEM is copied out of the memory BIO before the BIO is freed, since data points into the
    // BIO's own buffer.
    std::unique_ptr<BIO, OpenSslFree> bio(BIO_new(BIO_s_mem()));
    check(bio != nullptr, "BIO_new");
    check(write(bio.get()) == 1, "PEM write");
    char* data = nullptr;
    long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace

// The CA is made first because the leaf takes its issuer name and authority key identifier from it
// and is signed with the CA's key.
TestPki make_test_pki() {
    Key ca_key = make_p256_key();
    Certificate ca = make_certificate(ca_key.get(), "Zelvora Test CA", nullptr, nullptr);
    Key leaf_key = make_p256_key();
    Certificate leaf = make_certificate(leaf_key.get(), "localhost", ca.get(), ca_key.get());

    TestPki pki;
    pki.ca_pem = to_pem([&](BIO* bio) { return PEM_write_bio_X509(bio, ca.get()); });
    pki.leaf_cert_pem = to_pem([&](BIO* bio) { return PEM_write_bio_X509(bio, leaf.get()); });
    pki.leaf_key_pem = to_pem(
        [&](BIO* bio) { return PEM_write_bio_PrivateKey(bio, leaf_key.get(), nullptr, nullptr, 0, nullptr, nullptr); });
    return pki;
}

}  // namespace zelvora::test_support

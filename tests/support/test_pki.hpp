#pragma once
// A throw-away certificate authority and a server certificate for 127.0.0.1 and localhost,
// made in memory with fresh EC P-256 keys each time.

#include <string>

namespace zelvora::test_support {

struct TestPki {
    std::string ca_pem;         // the CA certificate: what a client must trust
    std::string leaf_cert_pem;  // signed by the CA; SAN IP 127.0.0.1 and DNS localhost
    std::string leaf_key_pem;
};

// Throws std::runtime_error with OpenSSL's text when a step fails.
TestPki make_test_pki();

}  // namespace zelvora::test_support

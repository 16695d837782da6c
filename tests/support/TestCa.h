#pragma once
// A throwaway certificate authority for TLS tests and the demo, made at run
// time (no private key is ever committed): a CA certificate and a server
// certificate it signs for the given host names and addresses.
//
//   auto certs = testsupport::MakeTestCertificates(dir);   // 127.0.0.1, localhost
//   wssim::Options o; o.tls = true; o.certFile = certs.certFile; o.keyFile = certs.keyFile;
//   setenv("PUMPTAGIO_CERTIFICADOS_CA", certs.caFile.c_str(), 1);
//
// Header-only over OpenSSL libcrypto, so the simulated service's program can
// use it without the test libraries.
#include <string>
#include <vector>

namespace testsupport {

struct TestCertificates {
    std::string caFile;    // the authority's certificate (PEM): trust this
    std::string certFile;  // the server's certificate (PEM)
    std::string keyFile;   // the server's private key (PEM, mode 0600)
};

// Writes ca.pem, server.pem and server.key into `dir` (which must exist).
// `hosts`: subject alternative names; dotted addresses become IP entries,
// anything else DNS entries. Throws std::runtime_error on failure.
inline TestCertificates MakeTestCertificates(const std::string& dir,
                                             const std::vector<std::string>& hosts = {"127.0.0.1", "localhost"});

}  // namespace testsupport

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
#include <arpa/inet.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <stdexcept>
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

namespace testca_detail {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

inline void Check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("certificado de teste: falha em ") + what);
}

inline Key NewKey() {
    Key key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    Check(key != nullptr, "EVP_EC_gen");
    return key;
}

inline void AddExt(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    Check(ext != nullptr, "X509V3_EXT_conf_nid");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

inline Cert NewCert(EVP_PKEY* key, const std::string& cn, long serial) {
    Cert cert(X509_new(), X509_free);
    Check(cert != nullptr, "X509_new");
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7L * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Pumptagio testes"), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
    return cert;
}

// A private key's file is created readable by its owner only.
inline void WritePem(const std::string& path, X509* cert, EVP_PKEY* key) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, key ? 0600 : 0644);
    Check(fd >= 0, path.c_str());
    std::unique_ptr<FILE, int (*)(FILE*)> f(fdopen(fd, "wb"), std::fclose);
    if (!f) ::close(fd);
    Check(f != nullptr, path.c_str());
    if (key) {
        Check(PEM_write_PrivateKey(f.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1, "PEM_write_PrivateKey");
    } else {
        Check(PEM_write_X509(f.get(), cert) == 1, "PEM_write_X509");
    }
}

}  // namespace testca_detail

inline TestCertificates MakeTestCertificates(const std::string& dir, const std::vector<std::string>& hosts) {
    using namespace testca_detail;
    // Serial numbers differ between runs, so a client never mixes up two authorities.
    const long serial = static_cast<long>(std::time(nullptr)) ^ (static_cast<long>(getpid()) << 20);

    Key caKey = NewKey();
    Cert ca = NewCert(caKey.get(), "Pumptagio CA de testes", serial);
    X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
    AddExt(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
    AddExt(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    AddExt(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
    Check(X509_sign(ca.get(), caKey.get(), EVP_sha256()) > 0, "X509_sign (CA)");

    Key key = NewKey();
    Cert cert = NewCert(key.get(), hosts.empty() ? "localhost" : hosts.front(), serial + 1);
    X509_set_issuer_name(cert.get(), X509_get_subject_name(ca.get()));
    std::string san;
    for (const auto& h : hosts) {
        in_addr a4{};
        in6_addr a6{};
        const bool ip = inet_pton(AF_INET, h.c_str(), &a4) == 1 || inet_pton(AF_INET6, h.c_str(), &a6) == 1;
        san += (san.empty() ? "" : ",") + std::string(ip ? "IP:" : "DNS:") + h;
    }
    AddExt(cert.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
    AddExt(cert.get(), ca.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment");
    AddExt(cert.get(), ca.get(), NID_ext_key_usage, "serverAuth");
    if (!san.empty()) AddExt(cert.get(), ca.get(), NID_subject_alt_name, san);
    AddExt(cert.get(), ca.get(), NID_subject_key_identifier, "hash");
    AddExt(cert.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
    Check(X509_sign(cert.get(), caKey.get(), EVP_sha256()) > 0, "X509_sign (servidor)");

    TestCertificates out{dir + "/ca.pem", dir + "/server.pem", dir + "/server.key"};
    WritePem(out.caFile, ca.get(), nullptr);
    WritePem(out.certFile, cert.get(), nullptr);
    WritePem(out.keyFile, nullptr, key.get());
    return out;
}

}  // namespace testsupport

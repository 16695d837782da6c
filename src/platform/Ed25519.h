#pragma once
// Ed25519 signatures on OpenSSL libcrypto: the self-update accepts a
// downloaded executable only when its detached signature verifies against the
// station's configured public key. Keys travel as PEM (SubjectPublicKeyInfo /
// PKCS#8); a signature is the raw 64 bytes.
#include <string>

namespace plat {

inline constexpr size_t kEd25519SignatureBytes = 64;

struct Ed25519KeyPair {
    std::string privateKeyPem;
    std::string publicKeyPem;
};

// Throws EInOutError when the library fails.
Ed25519KeyPair GenerateEd25519KeyPair();

// Signs `message` with a PEM private key; throws EConvertError when the key is
// not an Ed25519 private key.
std::string SignEd25519(const std::string& privateKeyPem, const std::string& message);

// True when `publicKeyPem` holds an Ed25519 public key.
bool IsEd25519PublicKey(const std::string& publicKeyPem);

// Throws EConvertError when `publicKeyPem` is not an Ed25519 public key;
// otherwise true exactly when `signature` is a valid signature of `message`.
bool VerifyEd25519(const std::string& publicKeyPem, const std::string& message, const std::string& signature);

// The same for the whole content of the file at `path`, read through a
// read-only mapping: an Ed25519 signature covers the message in one piece,
// and a large file is not copied onto the heap for it. Throws EInOutError
// when the file cannot be opened or mapped.
bool VerifyEd25519File(const std::string& publicKeyPem, const std::string& path, const std::string& signature);

}  // namespace plat

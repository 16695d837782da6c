/*
 * Creates Ed25519 key pairs, signs messages and verifies signatures through OpenSSL's EVP
 * interface. A PEM key passes through ReadKey, which rejects other key types, before a signing or
 * verifying context uses it. The two public verifying functions differ only in where the bytes
 * come from, a string or a MappedFile, and both end in Verify. OpenSSL objects sit in unique_ptrs
 * with their own free functions, so they are released on early returns and exceptions too.
 */
#include "platform/Ed25519.h"

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/Exceptions.h"

namespace plat {

namespace {

using PKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// The BIO reads the string's bytes in place, so text must outlive it.
Bio MemoryBio(const std::string& text) {
    return Bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())), BIO_free);
}

PKey ReadKey(const std::string& pem, bool isPrivate) {
    Bio bio = MemoryBio(pem);
    EVP_PKEY* raw = nullptr;
    if (bio) {
        raw = isPrivate ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)
                        : PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr);
    }
    PKey key(raw, EVP_PKEY_free);
    // A PEM holding another kind of key, RSA for example, parses without error, so the type has to
    // be checked as well.
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) {
        ERR_clear_error();  // the reason is ours to report; keep the thread's queue clean
        throw EConvertError(isPrivate ? "Chave privada Ed25519 inválida" : "Chave pública Ed25519 inválida");
    }
    return key;
}

std::string WritePem(EVP_PKEY* key, bool isPrivate) {
    Bio bio(BIO_new(BIO_s_mem()), BIO_free);
    if (!bio) throw EInOutError("Falha ao gravar a chave");
    // No cipher and no passphrase are given, so the private key comes out as unencrypted PEM and
    // protecting it is up to the caller.
    int ok = isPrivate ? PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr)
                       : PEM_write_bio_PUBKEY(bio.get(), key);
    if (ok != 1) throw EInOutError("Falha ao gravar a chave");
    char* data = nullptr;
    long n = BIO_get_mem_data(bio.get(), &data);
    // data points into the BIO's own buffer; the string copies it before bio is freed on return.
    return std::string(data, static_cast<size_t>(n));
}

// Failures of the library also come back as false, so a caller cannot tell them from a signature
// that does not match.
bool Verify(EVP_PKEY* key, const unsigned char* message, size_t size, const std::string& signature) {
    if (signature.size() != kEd25519SignatureBytes) return false;
    MdCtx ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // The digest argument stays null because Ed25519 does its own hashing; OpenSSL refuses a
    // digest named here.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key) != 1) return false;
    // Compared with 1 and not tested for truth: an error may be a negative value, which would
    // otherwise count as a match.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                            message, size) == 1;
}

// A file's content mapped read-only for as long as the object lives.
class MappedFile {
public:
    // When a constructor throws, the destructor does not run, so each failing step closes fd
    // itself before throwing.
    explicit MappedFile(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) throw EInOutError(Failure("Não foi possível ler", path));
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            // Failure reads errno, so the text is built before close, which may overwrite it.
            const std::string erro = Failure("Não foi possível ler", path);
            ::close(fd);
            throw EInOutError(erro);
        }
        size_ = static_cast<size_t>(st.st_size);
        // mmap rejects a length of 0. An empty file therefore stays unmapped with data_ null,
        // which is valid content of size 0 and not an error.
        if (size_ > 0) {
            void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
            if (p == MAP_FAILED) {
                const std::string erro = Failure("Não foi possível mapear", path);
                ::close(fd);
                throw EInOutError(erro);
            }
            data_ = static_cast<const unsigned char*>(p);
            // Read once, front to back: the kernel may read ahead.
            ::madvise(p, size_, MADV_SEQUENTIAL);
        }
        ::close(fd);  // the mapping keeps the file
    }
    ~MappedFile() {
        // data_ is null when nothing was mapped, and then there is nothing to release.
        if (data_) ::munmap(const_cast<unsigned char*>(data_), size_);
    }
    // A copy would unmap the same region a second time.
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const unsigned char* Data() const {
        // Gives an empty file a non-null address to pass on; with Size() at 0 the byte is not part
        // of the message.
        static const unsigned char kEmpty = 0;
        return data_ ? data_ : &kEmpty;
    }
    size_t Size() const { return size_; }

private:
    static std::string Failure(const char* action, const std::string& path) {
        return std::string(action) + " " + path + ": " + std::strerror(errno);
    }
    const unsigned char* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace

Ed25519KeyPair GenerateEd25519KeyPair() {
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                    EVP_PKEY_CTX_free);
    EVP_PKEY* raw = nullptr;
    // The steps depend on each other in this order, and || stops at the first failure. raw
    // receives a key that the caller owns, hence the PKey right after.
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &raw) != 1)
        throw EInOutError("Falha ao gerar o par de chaves Ed25519");
    PKey key(raw, EVP_PKEY_free);
    // Both texts are written from the same key object, so they belong together.
    return {WritePem(key.get(), true), WritePem(key.get(), false)};
}

std::string SignEd25519(const std::string& privateKeyPem, const std::string& message) {
    PKey key = ReadKey(privateKeyPem, true);
    MdCtx ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::string sig(kEd25519SignatureBytes, '\0');
    // Goes in as the room in sig and comes out as the number of bytes written, to which sig is
    // then cut.
    size_t len = sig.size();
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &len,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1)
        throw EInOutError("Falha ao assinar");
    sig.resize(len);
    return sig;
}

bool IsEd25519PublicKey(const std::string& publicKeyPem) {
    try {
        // The key is parsed and dropped at once; only whether ReadKey throws matters. Exceptions
        // other than EConvertError still reach the caller.
        ReadKey(publicKeyPem, false);
        return true;
    } catch (const EConvertError&) {
        return false;
    }
}

bool VerifyEd25519(const std::string& publicKeyPem, const std::string& message, const std::string& signature) {
    PKey key = ReadKey(publicKeyPem, false);
    return Verify(key.get(), reinterpret_cast<const unsigned char*>(message.data()), message.size(), signature);
}

bool VerifyEd25519File(const std::string& publicKeyPem, const std::string& path, const std::string& signature) {
    // Read before the file is opened, so with a bad key and a missing file the caller gets
    // EConvertError.
    PKey key = ReadKey(publicKeyPem, false);
    // Must stay alive until Verify returns, which reads straight from the mapping.
    const MappedFile file(path);
    return Verify(key.get(), file.Data(), file.Size(), signature);
}

}  // namespace plat

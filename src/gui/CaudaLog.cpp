/*
 * Follows a growing log file by remembering which file was read, how far, and the bytes just
 * before that point. Each look decides whether the file is still the same one, reads either the
 * new bytes or a bounded tail, then splits them into whole lines to return and an unfinished rest
 * to keep.
 */
#include "gui/CaudaLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/ScopeGuard.h"

namespace {

// The bytes [inicio, fim) of the file; fewer when it ends first.
std::string LerTrecho(int fd, off_t inicio, off_t fim) {
    std::string bytes(static_cast<size_t>(fim - inicio), '\0');
    size_t lidos = 0;
    while (lidos < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + lidos, bytes.size() - lidos, inicio + static_cast<off_t>(lidos));
        if (n < 0 && errno == EINTR) continue;
        // Zero means the file ended early, a negative value a read error; either way the bytes
        // already read are kept.
        if (n <= 0) break;
        lidos += static_cast<size_t>(n);
    }
    bytes.resize(lidos);
    return bytes;
}

}  // namespace

CaudaLog::Leitura CaudaLog::Ler(const std::string& arquivo) {
    Leitura leitura;
    const int fd = ::open(arquivo.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return leitura;
    const plat::ScopeGuard fechar([fd] { ::close(fd); });
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return leitura;
    const off_t tamanho = st.st_size;
    // The size test comes before the marker test, and the marker before the "nothing new" return,
    // so a rewrite of equal length is still noticed.
    bool mesmo = lendo_ && st.st_dev == dispositivo_ && st.st_ino == inode_ && tamanho >= lido_ &&
                 tamanho - lido_ <= kMaxCaudaLog;
    // Truncated and written again between two looks: other bytes stand
    // where the last look ended.
    if (mesmo && !marca_.empty()) mesmo = LerTrecho(fd, lido_ - static_cast<off_t>(marca_.size()), lido_) == marca_;
    if (mesmo && tamanho == lido_) return leitura;

    off_t inicio = lido_;
    if (!mesmo) {
        inicio = std::max<off_t>(0, tamanho - kMaxCaudaLog);
        // Starting inside a line: that line is not shown.
        pulandoLinha_ = inicio > 0 && LerTrecho(fd, inicio - 1, inicio) != "\n";
        lendo_ = true;
        dispositivo_ = st.st_dev;
        inode_ = st.st_ino;
        marca_.clear();
        parcial_.clear();
        leitura.recomecar = true;
    }
    std::string novo = LerTrecho(fd, inicio, tamanho);
    // Advances by the bytes really read, not by the size seen, so a short read is continued at the
    // next look.
    lido_ = inicio + static_cast<off_t>(novo.size());
    marca_ += novo.size() >= static_cast<size_t>(kMarcaCaudaLog)
                  ? novo.substr(novo.size() - static_cast<size_t>(kMarcaCaudaLog))
                  : novo;
    // With 4000 bytes held and 200 new ones, the oldest 104 go and 4096 remain.
    if (marca_.size() > static_cast<size_t>(kMarcaCaudaLog))
        marca_.erase(0, marca_.size() - static_cast<size_t>(kMarcaCaudaLog));

    if (pulandoLinha_) {
        const size_t quebra = novo.find('\n');
        if (quebra == std::string::npos) return leitura;
        novo.erase(0, quebra + 1);
        pulandoLinha_ = false;
    }
    // After "abc\nde" the rest "de" is held; a following "f\n" then yields "def".
    novo.insert(0, parcial_);
    const size_t fim = novo.rfind('\n');
    if (fim == std::string::npos) {
        parcial_ = std::move(novo);
        if (parcial_.size() > static_cast<size_t>(kMaxCaudaLog)) {
            parcial_.clear();
            pulandoLinha_ = true;
        }
        return leitura;
    }
    parcial_ = novo.substr(fim + 1);
    novo.resize(fim);
    leitura.linhas = std::move(novo);
    return leitura;
}

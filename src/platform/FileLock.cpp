/*
 * Holds an flock lock through a descriptor that the object opens for itself. fd_ is -1 exactly
 * when nothing is held, and a failed Lock or Change leaves it so.
 */
#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace plat {

namespace {

bool Flock(int fd, FileLock::Mode mode) {
    const int operation = mode == FileLock::Mode::Exclusive ? LOCK_EX : LOCK_SH;
    int rc;
    // A signal can interrupt the wait; the request is then simply made again.
    do {
        rc = ::flock(fd, operation);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

}  // namespace

bool FileLock::Lock(const std::string& path, Mode mode) {
    Release();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    if (!Flock(fd, mode)) {
        // close may overwrite errno, which the caller reads for the reason.
        const int erro = errno;
        ::close(fd);
        errno = erro;
        return false;
    }
    fd_ = fd;
    return true;
}

bool FileLock::Change(Mode mode) {
    if (fd_ < 0) return false;
    if (Flock(fd_, mode)) return true;
    // The old lock may already be lost here, so the descriptor goes too and Held() tells the
    // truth.
    Release();
    return false;
}

void FileLock::Release() {
    if (fd_ >= 0) ::close(fd_);  // closing the only descriptor releases the lock
    fd_ = -1;
}

}  // namespace plat

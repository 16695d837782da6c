#pragma once
// An advisory lock (flock) on a file or a folder, shared or exclusive, held
// until Release or the object's end. It binds only the processes that agree
// to take it. Locks taken through two different objects exclude each other
// even inside one process, so a thread holding one must not wait for another.
#include <string>

namespace plat {

class FileLock {
public:
    enum class Mode { Shared, Exclusive };

    FileLock() = default;
    ~FileLock() { Release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Opens `path` read-only and waits for the lock. False, holding nothing,
    // when the path cannot be opened or locked (errno says why).
    bool Lock(const std::string& path, Mode mode);
    // Changes the mode of the lock held. As with flock itself, the change is
    // not atomic: the old lock is given up first, so another holder may come
    // in between and whatever the lock guards must be read again.
    bool Change(Mode mode);
    void Release();
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace plat

#pragma once
// The developer dumps of SalvarDadosDebug land in one folder beside the test
// programs, under fixed names. ctest runs tests of several programs at once,
// so the tests that write, read or remove files there take turns through
// this lock (held while the object lives).
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/Paths.h"

namespace testsupport {

class DadosDebugLock {
public:
    DadosDebugLock() {
        const std::string pasta = plat::ExecutableFolder() + "/_Dados";
        std::filesystem::create_directories(pasta);
        fd_ = ::open((pasta + "/.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~DadosDebugLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    DadosDebugLock(const DadosDebugLock&) = delete;
    DadosDebugLock& operator=(const DadosDebugLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace testsupport

/*
 * Checks a folder lock by trying flock on the same folder through a second descriptor, as it goes
 * from exclusive to shared to released. A failed attempt on a missing folder must leave nothing
 * held.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

#include "platform/FileLock.h"
#include "support/TestSupport.h"

namespace {

// Whether another holder (a descriptor of its own) could take `operation`
// on the folder now, without waiting.
bool OtherCouldTake(const std::string& folder, int operation) {
    // A flock belongs to the open file description, so a separate open conflicts with the lock
    // even within one process.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool took = ::flock(fd, operation | LOCK_NB) == 0;
    ::close(fd);
    // The close has already dropped any lock taken, so a probe doesn't affect the next one.
    return took;
}

}  // namespace

TEST(FileLock, ExclusiveKeepsEveryoneOutSharedOnlyAnExclusiveHolder) {
    testsupport::TempDir dir;
    plat::FileLock lock;
    ASSERT_TRUE(lock.Lock(dir.path(), plat::FileLock::Mode::Exclusive));
    EXPECT_TRUE(lock.Held());
    EXPECT_FALSE(OtherCouldTake(dir.path(), LOCK_SH));
    EXPECT_FALSE(OtherCouldTake(dir.path(), LOCK_EX));

    ASSERT_TRUE(lock.Change(plat::FileLock::Mode::Shared));
    EXPECT_TRUE(OtherCouldTake(dir.path(), LOCK_SH));
    EXPECT_FALSE(OtherCouldTake(dir.path(), LOCK_EX));

    lock.Release();
    EXPECT_FALSE(lock.Held());
    EXPECT_TRUE(OtherCouldTake(dir.path(), LOCK_EX));

    EXPECT_FALSE(lock.Lock(dir.path() + "/missing", plat::FileLock::Mode::Shared));
    EXPECT_FALSE(lock.Held());
}

/*
 * Checks how a service talks to its service manager, with the test in the manager's place.
 * NotifySocket binds a datagram socket, and its path reaches the code under test through
 * NOTIFY_SOCKET, set either in this process or in a child's environment. The child tests start a
 * helper program, read its messages in order, send SIGTERM and then check the exit code. The
 * socket has to be bound before the child starts, or its first message would have nowhere to go.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/ServiceHost.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

namespace {

// A notify socket of the test's own, at a path in a temporary folder.
class NotifySocket {
public:
    NotifySocket() {
        path_ = dir_.path() + "/notify";
        fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // copy writes no terminator. The zeroed struct and the one byte held back supply it, and a
        // path too long for sun_path is cut.
        path_.copy(addr.sun_path, sizeof addr.sun_path - 1);
        EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    }
    ~NotifySocket() { close(fd_); }
    const std::string& path() const { return path_; }
    // Blocks for the next message (the test's ctest time-out is the net).
    std::string Receive() {
        char buf[4096];
        ssize_t n = recv(fd_, buf, sizeof buf, 0);
        // One recv takes one whole message, so two notifications never run together. An error and
        // an empty message both give "".
        return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
    }

private:
    testsupport::TempDir dir_;
    std::string path_;
    int fd_ = -1;
};

std::string HelperPath() { return testsupport::BinaryDir() + "/tests/service_host_child"; }

TEST(ServiceHostTest, NotifySendsToTheSocketNamedByTheEnvironment) {
    NotifySocket sock;
    const char* before = std::getenv("NOTIFY_SOCKET");
    // Copied because setenv and unsetenv may invalidate the pointer from getenv. Later, before
    // serves only to tell whether the variable was set.
    std::string saved = before ? before : "";
    unsetenv("NOTIFY_SOCKET");
    EXPECT_FALSE(plat::ServiceHost::UnderServiceManager());
    EXPECT_FALSE(plat::ServiceHost::Notify("READY=1"));
    setenv("NOTIFY_SOCKET", sock.path().c_str(), 1);
    EXPECT_TRUE(plat::ServiceHost::Notify("STATUS=ok"));
    EXPECT_EQ(sock.Receive(), "STATUS=ok");
    if (before)
        setenv("NOTIFY_SOCKET", saved.c_str(), 1);
    else
        unsetenv("NOTIFY_SOCKET");
}

TEST(ServiceHostTest, ReadyThenStopOnItsOwnThreadAtSigterm) {
    NotifySocket sock;
    testsupport::TempDir dir;
    const std::string report = dir.path() + "/report";
    testsupport::ChildProcess child({HelperPath(), report}, {{"NOTIFY_SOCKET", sock.path()}});
    EXPECT_EQ(sock.Receive(), "READY=1");
    child.Signal(SIGTERM);
    EXPECT_EQ(sock.Receive(), "STOPPING=1");
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_EQ(testsupport::ReadFile(report), "stopOnMain=0\ncallsServed=1\n");
}

TEST(ServiceHostTest, FailedStartAndMissingServiceManagerEndTheProcess) {
    NotifySocket sock;
    testsupport::TempDir dir;
    auto failed =
        testsupport::RunProcess({HelperPath(), dir.path() + "/r1", "fail-start"}, {{"NOTIFY_SOCKET", sock.path()}});
    EXPECT_EQ(failed.exitCode, plat::ServiceHost::kStartFailed);
    // env -u removes the variable even when the tests themselves run with NOTIFY_SOCKET set.
    auto none = testsupport::RunProcess({"/usr/bin/env", "-u", "NOTIFY_SOCKET", HelperPath(), dir.path() + "/r2"});
    EXPECT_EQ(none.exitCode, plat::ServiceHost::kNoServiceManager);
}

// A stop that arrives while the start runs is an ordinary stop: exit 0,
// never "start failed", and no READY.
TEST(ServiceHostTest, StopDuringTheStartEndsWithZero) {
    NotifySocket sock;
    testsupport::TempDir dir;
    testsupport::ChildProcess child({HelperPath(), dir.path() + "/report", "stop-during-start"},
                                    {{"NOTIFY_SOCKET", sock.path()}});
    ASSERT_NE(child.WaitForLine("starting"), "");
    child.Signal(SIGTERM);
    // Messages arrive in the order sent, so STOPPING as the first one proves that no READY came
    // before it.
    EXPECT_EQ(sock.Receive(), "STOPPING=1");
    EXPECT_EQ(child.Wait(), 0);
}

}  // namespace

/*
 * Runs a helper program under chosen file names to check a restart that kills processes by name
 * and then ends its own. Two sleepers are started first, one sharing the restarting program's file
 * name and one not; the restart runs to its end, and the test then looks at who survived, which
 * exit hooks ran and what reached the log.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Starts `exe sleep` and waits until it is running.
pid_t StartSleeper(const std::string& exe) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        execl(exe.c_str(), exe.c_str(), "sleep", static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit leaves the child without running the exit handlers
        // and stream flushes it inherited from the test process.
        _exit(127);
    }
    // The parent must drop its write end before reading; otherwise a child that dies early would
    // never produce end of file and the read would hang.
    close(fds[1]);
    char buf[8];
    (void)read(fds[0], buf, sizeof buf);
    close(fds[0]);
    return pid;
}

}  // namespace

TEST(ReiniciarProcesso, EndsEveryProcessOfTheSameNameAndItselfWithoutFinalisation) {
    testsupport::TempRoot root;
    testsupport::TempDir dir;
    const std::string helper = testsupport::BinaryDir() + "/tests/restart_helper";
    // Two folders, one executable name: a process's name is its file name.
    fs::create_directories(dir.path() + "/a");
    fs::create_directories(dir.path() + "/b");
    const std::string sameA = dir.path() + "/a/restart_target";
    const std::string sameB = dir.path() + "/b/restart_target";
    const std::string other = dir.path() + "/a/restart_other";
    for (const auto& p : {sameA, sameB, other}) fs::copy_file(helper, p);

    // The sleepers must be up before the restart begins, or there would be nothing to kill or
    // spare. This one lies in another folder than the program that restarts.
    pid_t victim = StartSleeper(sameB);
    pid_t survivor = StartSleeper(other);
    ASSERT_GT(victim, 0);
    ASSERT_GT(survivor, 0);

    const std::string marker = dir.path() + "/finalised";
    auto result = testsupport::RunProcess({sameA, "restart", marker}, {{"MOSKARI_ROOT", root.path()}});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_FALSE(fs::exists(marker)) << "static destructors ran";
    EXPECT_FALSE(fs::exists(marker + ".atexit")) << "exit handlers ran";

    int status = 0;
    // Waits for the victim and collects its status, which tells death by SIGKILL from an ordinary
    // exit.
    ASSERT_EQ(waitpid(victim, &status, 0), victim);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "same name: killed";
    // With WNOHANG, 0 means the child has not ended. It is then killed and collected, so no
    // process outlives the test.
    EXPECT_EQ(waitpid(survivor, &status, WNOHANG), 0) << "other name: alive";
    kill(survivor, SIGKILL);
    waitpid(survivor, &status, 0);

    // Queued writer: the last line still reached the file before the end.
    auto lines = testsupport::ReadLines(root.path() + "/LOG/restart_target/restart_target.log");
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find(" Reinicia Processo!"), std::string::npos) << lines.back();
    // The line before the last is checked too, which shows that earlier queued lines were written,
    // and in order.
    EXPECT_NE(lines[lines.size() - 2].find(" antes 49"), std::string::npos);
}

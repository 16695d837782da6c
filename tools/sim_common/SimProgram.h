#pragma once
// The command line and the stop signals of the simulator programs.
#include <signal.h>

#include <string>

namespace simcommon {

// Walks a command line one option at a time. A missing or bad value shows
// the usage and ends the program with status 2.
class CommandLine {
public:
    CommandLine(int argc, char** argv, void (*usage)()) : argc_(argc), argv_(argv), usage_(usage) {}

    // Moves to the next option; false when there is none left.
    bool Next();
    const std::string& Option() const { return option_; }
    // The word after the option.
    std::string Value();
    // The word after the option as a whole number of zero or more.
    int Count();
    [[noreturn]] void Refuse() const;

private:
    int argc_;
    char** argv_;
    void (*usage_)();
    int i_ = 0;
    std::string option_;
};

// Blocks SIGTERM and SIGINT in the calling thread (and the threads it starts
// after) so that one thread can sigwait on the set returned, and ignores
// SIGPIPE: writing to a connection dropped on purpose must not end the
// program.
sigset_t BlockStopSignals();

}  // namespace simcommon

/*
 * Walks argv with one index that Next and Value both advance, so a value once taken is not read
 * again as an option, and sets up signal handling for the simulator programs.
 */
#include "SimProgram.h"

#include <pthread.h>

#include <cstdlib>
#include <exception>

namespace simcommon {

bool CommandLine::Next() {
    // The index starts on the program name, so the first call reads argv_[1].
    if (i_ + 1 >= argc_) return false;
    option_ = argv_[++i_];
    return true;
}

std::string CommandLine::Value() {
    if (i_ + 1 >= argc_) Refuse();
    return argv_[++i_];
}

int CommandLine::Count() {
    const std::string text = Value();
    try {
        size_t used = 0;
        int n = std::stoi(text, &used);
        if (used == text.size() && n >= 0) return n;
    } catch (const std::exception&) {
    }
    Refuse();
}

void CommandLine::Refuse() const {
    usage_();
    std::exit(2);
}

sigset_t BlockStopSignals() {
    sigset_t stopSet;
    sigemptyset(&stopSet);
    sigaddset(&stopSet, SIGTERM);
    sigaddset(&stopSet, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSet, nullptr);
    signal(SIGPIPE, SIG_IGN);
    return stopSet;
}

}  // namespace simcommon

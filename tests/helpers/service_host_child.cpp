// A tiny service for the ServiceHost test: a worker hands work to the main
// thread until the stop, which records on which thread it ran.
// Usage: service_host_child REPORT_FILE [fail-start | stop-during-start]
// stop-during-start: the start prints "starting", waits for the stop and
// then fails, as the service does when stopped while it connects.
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "platform/MainThread.h"
#include "platform/ServiceHost.h"

int main(int argc, char** argv) {
    plat::ServiceHost::BlockStopSignals();
    plat::MainThread& mainThread = plat::GetMainThread();
    const std::thread::id mainId = std::this_thread::get_id();
    if (argc < 2) return 64;
    const std::string report = argv[1];
    const bool failStart = argc > 2 && std::string(argv[2]) == "fail-start";
    const bool stopDuringStart = argc > 2 && std::string(argv[2]) == "stop-during-start";
    std::mutex stopLock;
    std::condition_variable stopped;
    bool stopRan = false;

    std::atomic<bool> terminated{false};
    std::atomic<int> calls{0};
    std::thread worker;
    bool stopOnMain = true;
    auto start = [&] {
        if (failStart) return false;
        if (stopDuringStart) {
            std::printf("starting\n");
            std::fflush(stdout);
            std::unique_lock<std::mutex> lock(stopLock);
            stopped.wait(lock, [&] { return stopRan; });
            return false;
        }
        worker = std::thread([&] {
            while (!terminated) {
                mainThread.runSync([&] { ++calls; });
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            // One more hand-off after the stop request: the main loop must
            // still serve it.
            mainThread.runSync([&] { ++calls; });
        });
        return true;
    };
    auto stop = [&] {
        stopOnMain = std::this_thread::get_id() == mainId;
        terminated = true;
        if (worker.joinable()) worker.join();
        {
            std::lock_guard<std::mutex> lock(stopLock);
            stopRan = true;
        }
        stopped.notify_all();
        return true;
    };
    plat::ServiceHost host;
    int code = host.Run(start, stop, mainThread);
    std::ofstream(report) << "stopOnMain=" << stopOnMain << "\ncallsServed=" << (calls > 0) << "\n";
    return code;
}

// A tiny service for the ServiceHost test: a worker hands work to the main
// thread until the stop, which records on which thread it ran.
// Usage: service_host_child REPORT_FILE [fail-start]
#include <atomic>
#include <fstream>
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

    std::atomic<bool> terminated{false};
    std::atomic<int> calls{0};
    std::thread worker;
    bool stopOnMain = true;
    auto start = [&] {
        if (failStart) return false;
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
        return true;
    };
    plat::ServiceHost host;
    int code = host.Run(start, stop, mainThread);
    std::ofstream(report) << "stopOnMain=" << stopOnMain << "\ncallsServed=" << (calls > 0) << "\n";
    return code;
}

#pragma once
// A service manager in memory for tests: keeps installed units, states and
// restart settings, records every call, and fails the calls a test names.
// A test may script the states State() reads next (one per read, then the
// stored state), the restart count and whether the manager is reachable.
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/ServiceManager.h"

namespace testsupport {

class FakeServiceManager : public plat::ServiceManager {
public:
    std::vector<std::string> calls;  // "Install ServicoSemParar", ...
    std::map<std::string, plat::UnitSettings> units;
    std::map<std::string, plat::ServiceState> states;
    std::map<std::string, plat::RestartSettings> restart;
    std::set<std::string> failing;                                 // call names that throw EServiceError
    bool dropInTakesEffect = true;                                 // the reload applies the drop-in
    bool available = true;                                         // CanManage()
    std::map<std::string, std::deque<plat::ServiceState>> script;  // read before `states`
    std::map<std::string, long long> restarts;

    void Install(const plat::UnitSettings& unit) override {
        Call("Install", unit.name);
        units[unit.name] = unit;
        states[unit.name] = plat::ServiceState::Stopped;
        restart[unit.name] = Complete();
    }
    void Remove(const std::string& name) override {
        Call("Remove", name);
        if (!units.erase(name)) throw plat::EServiceError("O servico " + name + " nao esta instalado");
        states.erase(name);
        restart.erase(name);
    }
    void Start(const std::string& name) override {
        Call("Start", name);
        states[name] = plat::ServiceState::Running;
    }
    void Stop(const std::string& name) override {
        Call("Stop", name);
        states[name] = plat::ServiceState::Stopped;
    }
    plat::ServiceState State(const std::string& name) override {
        Call("State", name);
        auto& next = script[name];
        if (!next.empty()) {
            plat::ServiceState s = next.front();
            next.pop_front();
            return s;
        }
        auto it = states.find(name);
        return it == states.end() ? plat::ServiceState::NotInstalled : it->second;
    }
    long long RestartCount(const std::string& name) override {
        Call("RestartCount", name);
        return restarts[name];
    }
    bool CanManage() override {
        calls.push_back("CanManage");
        return available;
    }
    plat::RestartSettings QueryRestart(const std::string& name) override {
        Call("QueryRestart", name);
        return restart[name];
    }
    std::string Description(const std::string& name) override {
        Call("Description", name);
        auto it = units.find(name);
        return it == units.end() ? "" : it->second.description;
    }
    void InstallRestartDropIn(const std::string& name) override {
        Call("InstallRestartDropIn", name);
        if (dropInTakesEffect) restart[name] = Complete();
    }

    static plat::RestartSettings Complete() {
        plat::RestartSettings s;
        s.restart = "always";
        s.restartUsec = 500000;
        s.startLimitIntervalUsec = 0;
        return s;
    }

private:
    void Call(const std::string& what, const std::string& name) {
        calls.push_back(what + " " + name);
        if (failing.count(what)) throw plat::EServiceError(what + " recusado");
    }
};

}  // namespace testsupport

#pragma once
// Starts an executable without a shell and without waiting: argv as given,
// the environment plus `addedEnvironment`, standard streams on the null
// device. A background thread reaps the child and logs its exit status
// through `log`. True when the exec succeeded.
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace plat {

bool StartProcess(const std::vector<std::string>& argv,
                  const std::vector<std::pair<std::string, std::string>>& addedEnvironment,
                  std::function<void(const std::string&)> log = {});

}  // namespace plat

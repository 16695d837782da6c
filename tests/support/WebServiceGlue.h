#pragma once
// The service's glue to the maker's web services, pointed at the simulated
// service for one test, the application state it reads, and the headers of
// what the simulated service received.
#include <cctype>
#include <string>

#include "WebServiceSim.h"

namespace testsupport {

// The glue starts afresh and sends to sim.
void UseWebServiceSim(const wssim::WebServiceSim& sim);
// Undoes UseWebServiceSim, and puts back the real pauses.
void StopUsingWebServiceSim();
// The application's globals afresh, under the service's name.
void ResetApplication();

// A header of a recorded request, looked up without regard to case; "<none>"
// when it did not arrive.
inline std::string HeaderOf(const nlohmann::json& request, const std::string& name) {
    auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    for (const auto& [k, v] : request.at("headers").items())
        if (lower(k) == lower(name)) return v.get<std::string>();
    return "<none>";
}

}  // namespace testsupport

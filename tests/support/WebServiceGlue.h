#pragma once
// The service's glue to the maker's web services, pointed at the simulated
// service for one test, and the application state it reads.
#include "WebServiceSim.h"

namespace testsupport {

// The glue starts afresh and sends to sim.
void UseWebServiceSim(const wssim::WebServiceSim& sim);
// Undoes UseWebServiceSim, and puts back the real pauses.
void StopUsingWebServiceSim();
// The application's globals afresh, under the service's name.
void ResetApplication();

}  // namespace testsupport

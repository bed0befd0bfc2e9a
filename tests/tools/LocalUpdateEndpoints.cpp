// The update endpoints of the application build that the end-to-end test points at its own
// reply server. That server listens on a port the system chooses, which the test hands to the
// application in TAVREL_TEST_UPDATE_PORT; this build alone reads it.

#include "application/UpdateEndpoints.h"

#include <cstdlib>
#include <string>

namespace tavrel
{

namespace
{
    std::string localEndpoint()
    {
        const char* port = std::getenv ("TAVREL_TEST_UPDATE_PORT");
        return port != nullptr ? "http://127.0.0.1:" + std::to_string (std::atoi (port)) : "http://update.tavrel.invalid";
    }

    const std::string endpoint = localEndpoint();
}

const char* const mainUpdateEndpoint = endpoint.c_str();
const char* const storeUpdateEndpoint = endpoint.c_str();

} // namespace tavrel

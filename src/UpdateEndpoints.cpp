/*
 * Gives the two update endpoint constants their values from preprocessor macros.
 */
#include "application/UpdateEndpoints.h"

namespace tavrel
{

const char* const mainUpdateEndpoint = TAVREL_MAIN_UPDATE_ENDPOINT;
const char* const storeUpdateEndpoint = TAVREL_STORE_UPDATE_ENDPOINT;

} // namespace tavrel

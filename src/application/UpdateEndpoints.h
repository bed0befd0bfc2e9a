#pragma once

// Base addresses of the maker's update and store endpoints (no trailing slash). They are build
// settings (TAVREL_MAIN_UPDATE_ENDPOINT, TAVREL_STORE_UPDATE_ENDPOINT), defined in
// src/UpdateEndpoints.cpp, which each executable links beside the application layer.

namespace tavrel
{

extern const char* const mainUpdateEndpoint;
extern const char* const storeUpdateEndpoint;

} // namespace tavrel

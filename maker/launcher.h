// The maker's program launcher: runs the selected program link and brings
// the link screen back on the same page with the same link selected and the
// link history as it was.
#pragma once
#include <cstdint>
#include <string>

void ProgramLauncher(int32_t& cacheFirst, int32_t& topRecord, int32_t& cacheCount,
                     std::string& fileName);

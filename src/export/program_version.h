#pragma once

#include <string_view>

namespace brisolde {

// The program's version, "0.8.1", as the build names it.
std::string_view ProgramVersion();

}  // namespace brisolde

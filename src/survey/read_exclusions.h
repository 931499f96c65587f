#pragma once

#include <string>
#include <vector>

#include "excluded_area.h"

namespace brisolde {

// What is left out of the surveys as they are read, for the surveyor's
// privacy and the networks' owners'.
struct ReadExclusions {
    std::vector<ExcludedArea> Areas;        // observations inside any of them
    std::vector<std::string> SsidPatterns;  // access points whose SSID matches one (MatchesSsidPattern)
    bool KeepNoMap = false;                 // keep the networks that ask not to be mapped

    bool operator==(const ReadExclusions&) const = default;
};

}  // namespace brisolde

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "survey_point.h"

namespace brisolde {

// The security class of a WiGLE AuthMode text (Android capabilities such as
// "[WPA2-PSK-CCMP][ESS]", Kismet's and ESP32 writers' words), letter case
// ignored: WPA3, SAE, OWE or SUITE_B/SUITE-B give WPA3; else WPA2 or RSN give
// WPA2; else WPA, else WEP; else ESS, IBSS, OPEN, OPN or NONE give Open;
// anything else (an empty text, "[UNDEFINED]", "Misc") is Unknown.
SecurityClass SecurityFromAuthMode(std::string_view authMode);

// A WiGLE FirstSeen text "YYYY-M-D h:m:s" (padded or not): the date as
// yyyymmdd (0 when it is no real day) and the time as "hh:mm:ss", whatever
// its numbers. False when it cannot be read.
bool ReadFirstSeen(std::string_view text, std::uint32_t& date, std::string& time);

// A decimal number of metres ("300.4", "-12", "7."), as WiGLE's
// AltitudeMeters and AccuracyMeters hold them; false for an empty field or
// any other text.
bool ReadMetres(std::string_view text, float& metres);

}  // namespace brisolde

#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include "survey_point.h"
#include "web_mercator.h"

namespace brisolde {

// One place where the map draws an access point. An access point written
// at several places (every observation of it) has one for each, all with
// its Id.
struct MapAccessPoint {
    GeoPoint Position;
    SecurityClass Security = SecurityClass::Unknown;
    int SizeCode = 0;  // 0 (weakest) to 4, the signal's size code: larger draws larger
    bool Ticked = true;  // only ticked ones are drawn; the current one is ringed either way
    std::optional<double> RadiusMetres;  // how far off the position may be, when known
    QString Label;
    std::int32_t SignalDbm = 0;
    int Id = -1;  // which access point (the list's row): clicks and the ring go by it
};

// A circle left out of the surveys: drawn hatched.
struct MapArea {
    GeoPoint Centre;
    double RadiusMetres = 0;
};

}  // namespace brisolde

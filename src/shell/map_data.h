#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "survey_point.h"
#include "web_mercator.h"

namespace brisolde {

// One place where the map draws an access point: where one of its
// observations was made, or where it is reckoned to be.
struct MapPlace {
    GeoPoint Position;
    int Id = -1;  // which access point: clicks and the ring go by it
    SecurityClass Security = SecurityClass::Unknown;
    std::uint8_t SizeCode = 0;  // 0 (weakest) to 4, the signal's size code: larger draws larger
    // None without a signal reading; a reading is -150 to below 0 dBm (a
    // scanner's odd value is held at the ends of the 16 bits).
    std::optional<std::int16_t> SignalDbm;
    // How far off the position may be: the radius of a circle, or where
    // SemiMinorMetres is set, the semi-major axis of an ellipse whose major
    // axis lies BearingDegrees clockwise from true north. 0 when that is not
    // known. (The place stays 40 bytes: the map holds one per observation.)
    float RadiusMetres = 0;
    float SemiMinorMetres = 0;
    float BearingDegrees = 0;
};
static_assert(sizeof(MapPlace) <= 40);

// The access points of the map: the places where they are drawn (an access
// point written at every observation has many), and for each access point,
// by Id, its label and its tick. Only ticked ones are drawn; the current one
// is ringed either way.
struct MapAccessPoints {
    std::vector<MapPlace> Places;
    std::vector<QString> Labels;  // by Id
    std::vector<bool> Ticked;     // by Id; an Id past the end is not ticked
};

// A circle left out of the surveys: drawn hatched.
struct MapArea {
    GeoPoint Centre;
    double RadiusMetres = 0;
};

}  // namespace brisolde

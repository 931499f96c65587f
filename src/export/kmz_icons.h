#pragma once

#include <string>
#include <string_view>

namespace brisolde {

// The icons a KMZ archive carries beside its document, drawn here: white
// shapes with a dark edge, which KML viewers tint with a style's colour.
// A filled circle for the plain symbol, an open diamond for encrypted
// access points.
inline constexpr std::string_view kCircleIconPath = "files/circle.png";
inline constexpr std::string_view kDiamondIconPath = "files/diamond.png";

// The PNG files, made once.
const std::string& CircleIconPng();
const std::string& DiamondIconPng();

}  // namespace brisolde

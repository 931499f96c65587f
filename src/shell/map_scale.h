#pragma once

#include <string>

// The map's measures: the scale bar and the spacing of the grid.

namespace brisolde {

// A bar of a round length (1, 2 or 5 times a power of ten metres) no longer
// than `maxPixels`, and its text: "500 m", "2 km".
struct ScaleBar {
    double Metres = 0;
    int Pixels = 0;
    std::string Text;
};
ScaleBar ChooseScaleBar(double metresPerPixel, int maxPixels);

// The step of the latitude/longitude grid in degrees: the smallest of the
// round steps (90°, 45°, 30°, 10° ... 0.0001°) whose lines lie at least
// `minPixels` apart.
double GridStepDegrees(double pixelsPerDegree, int minPixels);

// The text of a grid line: "47.5°N", "91°W", "0°"; as many decimals as
// the step needs.
std::string GridLabel(double degrees, double step, bool latitude);

}  // namespace brisolde

/*
 * Turns the map's scale into round measures: a bar that fits a pixel budget, a grid step whose
 * lines keep apart, and a grid line's text. The functions share no state; the grid step also
 * decides a label's decimals.
 */
#include "map_scale.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "estimated_position.h"

namespace brisolde {

ScaleBar ChooseScaleBar(double metresPerPixel, int maxPixels)
{
    // The negated test refuses NaN too; the result is then a bar of 0 pixels without text.
    if (!(metresPerPixel > 0) || maxPixels < 1)
        return {};
    const double longest = metresPerPixel * maxPixels;
    // At 3 m per pixel and 100 pixels, longest is 300 and power 100: 500 is too long, 200 fits,
    // drawn 67 pixels long.
    double power = std::pow(10.0, std::floor(std::log10(longest)));
    double metres = power;
    for (const double factor : {5.0, 2.0, 1.0}) {
        if (factor * power <= longest) {
            metres = factor * power;
            break;
        }
    }
    ScaleBar bar;
    bar.Metres = metres;
    // Not std::lround: mingw-w64's rounds the largest double below one half up.
    bar.Pixels = static_cast<int>(RoundHalfAwayFromZero(metres / metresPerPixel));
    char text[32];
    if (metres >= 1000)
        std::snprintf(text, sizeof text, "%.0f km", metres / 1000);
    else if (metres >= 1)
        std::snprintf(text, sizeof text, "%.0f m", metres);
    else
        std::snprintf(text, sizeof text, "%g m", metres);
    bar.Text = text;
    return bar;
}

double GridStepDegrees(double pixelsPerDegree, int minPixels)
{
    static constexpr std::array<double, 17> kSteps{0.0001, 0.0002, 0.0005, 0.001, 0.002, 0.005, 0.01, 0.02, 0.05,
                                                   0.1,    0.2,    0.5,    1,     2,     5,     10,   30};
    for (const double step : kSteps) {
        if (step * pixelsPerDegree >= minPixels)
            return step;
    }
    // 90 is the fallback even when its lines lie closer than minPixels.
    return pixelsPerDegree * 45 >= minPixels ? 45 : 90;
}

std::string GridLabel(double degrees, double step, bool latitude)
{
    int decimals = 0;
    // A step of 0.5 needs one decimal; the tolerance absorbs floating-point error in the product.
    while (decimals < 4 && std::abs(step * std::pow(10.0, decimals) - std::round(step * std::pow(10.0, decimals))) > 1e-9)
        ++decimals;
    const double size = std::abs(degrees);
    char text[32];
    std::snprintf(text, sizeof text, "%.*f\xc2\xb0", decimals, size);
    std::string label = text;
    // A value that prints as zero gets no hemisphere letter.
    if (size * std::pow(10.0, decimals) >= 0.5)
        label += latitude ? (degrees > 0 ? "N" : "S") : (degrees > 0 ? "E" : "W");
    return label;
}

}  // namespace brisolde

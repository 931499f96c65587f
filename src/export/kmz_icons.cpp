#include "kmz_icons.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "png_image.h"

namespace brisolde {

namespace {

constexpr std::uint32_t kIconSize = 32;
constexpr int kSamples = 4;  // per pixel and axis, for smooth edges
constexpr std::uint8_t kEdgeGrey = 48;

// What covers a point of the icon.
enum class Ink : std::uint8_t { None, White, Edge };

// The picture as a function of the distance from the centre in the shape's
// own measure: white from `whiteFrom` to `whiteTo`, then an edge of `edge`
// on both sides of the white (inside only where the white does not reach
// the centre).
struct Shape {
    bool Diamond;
    double WhiteFrom;
    double WhiteTo;
    double Edge;

    Ink At(double x, double y) const
    {
        const double d = Diamond ? std::fabs(x) + std::fabs(y) : std::hypot(x, y);
        if (d > WhiteTo + Edge || (WhiteFrom > 0 && d < WhiteFrom - Edge))
            return Ink::None;
        return d >= WhiteFrom && d <= WhiteTo ? Ink::White : Ink::Edge;
    }
};

std::string Draw(const Shape& shape)
{
    std::vector<std::uint8_t> pixels(std::size_t(kIconSize) * kIconSize * 2);
    const double centre = kIconSize / 2.0;
    for (std::uint32_t py = 0; py < kIconSize; ++py) {
        for (std::uint32_t px = 0; px < kIconSize; ++px) {
            int covered = 0;
            int grey = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const double x = px + (sx + 0.5) / kSamples - centre;
                    const double y = py + (sy + 0.5) / kSamples - centre;
                    const Ink ink = shape.At(x, y);
                    if (ink == Ink::None)
                        continue;
                    ++covered;
                    grey += ink == Ink::White ? 255 : kEdgeGrey;
                }
            }
            std::uint8_t* const pixel = &pixels[(std::size_t(py) * kIconSize + px) * 2];
            pixel[0] = static_cast<std::uint8_t>(covered ? grey / covered : 0);
            pixel[1] = static_cast<std::uint8_t>(covered * 255 / (kSamples * kSamples));
        }
    }
    return EncodeGreyAlphaPng(kIconSize, kIconSize, pixels);
}

}  // namespace

const std::string& CircleIconPng()
{
    static const std::string png = Draw({.Diamond = false, .WhiteFrom = 0, .WhiteTo = 10.5, .Edge = 2});
    return png;
}

const std::string& DiamondIconPng()
{
    static const std::string png = Draw({.Diamond = true, .WhiteFrom = 8, .WhiteTo = 12.5, .Edge = 1.5});
    return png;
}

}  // namespace brisolde

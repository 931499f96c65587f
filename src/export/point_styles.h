#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace brisolde {

// Colour index: the settings store's "DefaultColor", the "Old" Street Atlas
// format's colour code.
enum ColorIndex : std::int32_t { kBlack = 0, kRed = 1, kBlue = 2, kGreen = 3, kYellow = 4 };

// One colour a point can be drawn in.
struct ColorInfo {
    std::int32_t Index;         // see ColorIndex
    std::string_view Name;      // --color NAME
    std::string_view KmlColor;  // aabbggrr
    std::uint8_t Red, Green, Blue;  // the window's colour button
};

// Every colour, in the order of their indexes.
inline constexpr std::array<ColorInfo, 5> kColors{{
    {kBlack, "black", "ff000000", 0, 0, 0},
    {kRed, "red", "ff0000ff", 255, 0, 0},
    {kBlue, "blue", "ffff0000", 0, 0, 255},
    {kGreen, "green", "ff00ff00", 0, 128, 0},
    {kYellow, "yellow", "ff00ffff", 255, 255, 0},
}};

// The colour of an index; black for an index outside the table.
const ColorInfo& ColorOrBlack(std::int32_t index);

// The colour index of a converter name.
std::optional<std::int32_t> ColorByName(std::string_view name);

// One size a point can be drawn at: the settings store's "DefaultSize", the
// "Old" format's size code and the size box's item index.
struct SizeInfo {
    std::int32_t Size;
    std::string_view KmlScale;  // 0.6 + 0.2 x size; "none" draws as size 0
};

inline constexpr std::array<SizeInfo, 7> kSizes{{
    {-1, "0.6"}, {0, "0.6"}, {1, "0.8"}, {2, "1.0"}, {3, "1.2"}, {4, "1.4"}, {5, "1.6"},
}};
inline constexpr std::int32_t kNoSize = kSizes.front().Size;
inline constexpr std::int32_t kLargestSize = kSizes.back().Size;

// The size's row, a size outside the table taking the nearest end.
const SizeInfo& NearestSize(std::int32_t size);

// Colour index by signal class: black, red, yellow, blue, green.
inline constexpr std::int32_t kSignalColorTable[5] = {kBlack, kRed, kYellow, kBlue, kGreen};

}  // namespace brisolde

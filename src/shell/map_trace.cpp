#include "map_trace.h"

#include <algorithm>
#include <cmath>

namespace brisolde {

namespace {

constexpr int kCellBits = 10;                   // 1024 cells a side: a cell is a tile at zoom 10
constexpr int kCellsPerSide = 1 << kCellBits;
constexpr int kFixedBits = 32;                  // the world's side is 2^32 units
constexpr int kPixelBitsAtZoom0 = 8;            // 256 pixels a side at zoom 0

std::uint32_t ToFixed(double coordinate)
{
    const double scaled = std::floor(coordinate * 4294967296.0);
    return static_cast<std::uint32_t>(std::clamp(scaled, 0.0, 4294967295.0));
}

std::size_t CellOf(std::uint32_t x, std::uint32_t y)
{
    return (static_cast<std::size_t>(y >> (kFixedBits - kCellBits)) << kCellBits) + (x >> (kFixedBits - kCellBits));
}

}  // namespace

void MapTrace::SetPlaces(const std::vector<GeoPoint>& places)
{
    std::vector<std::uint32_t> xs;
    std::vector<std::uint32_t> ys;
    xs.reserve(places.size());
    ys.reserve(places.size());
    cellStarts_.assign(static_cast<std::size_t>(kCellsPerSide) * kCellsPerSide + 1, 0);
    for (const GeoPoint& place : places) {
        if (!IsPlace(place))
            continue;
        const WorldPoint world = ToWorld(place);
        xs.push_back(ToFixed(world.X));
        ys.push_back(ToFixed(world.Y));
        ++cellStarts_[CellOf(xs.back(), ys.back()) + 1];
    }
    for (std::size_t cell = 1; cell < cellStarts_.size(); ++cell)
        cellStarts_[cell] += cellStarts_[cell - 1];
    // A counting sort by cell; within a cell the places keep their order.
    std::vector<std::uint32_t> next(cellStarts_.begin(), cellStarts_.end() - 1);
    xs_.assign(xs.size(), 0);
    ys_.assign(xs.size(), 0);
    for (std::size_t i = 0; i < xs.size(); ++i) {
        const std::uint32_t slot = next[CellOf(xs[i], ys[i])]++;
        xs_[slot] = xs[i];
        ys_[slot] = ys[i];
    }
}

std::optional<MapTrace::Bounds> MapTrace::PlaceBounds() const
{
    if (xs_.empty())
        return std::nullopt;
    const auto [minX, maxX] = std::minmax_element(xs_.begin(), xs_.end());
    const auto [minY, maxY] = std::minmax_element(ys_.begin(), ys_.end());
    constexpr double kUnit = 1.0 / 4294967296.0;
    return Bounds{{*minX * kUnit, *minY * kUnit}, {*maxX * kUnit, *maxY * kUnit}};
}

void MapTrace::CountPixels(int zoom, std::int64_t left, std::int64_t top, int width, int height,
                           std::uint8_t* counts) const
{
    if (xs_.empty() || width <= 0 || height <= 0)
        return;
    zoom = std::clamp(zoom, kMinMapZoom, kMaxMapZoom);
    const int shift = kFixedBits - kPixelBitsAtZoom0 - zoom;  // fixed units to pixels
    // The cells the view touches: from the cell of the first unit of its
    // first pixel to that of the last unit of its last (at zoom 0 and 1 a
    // pixel spans several cells).
    const std::int64_t lastPixel = (std::int64_t{1} << (kFixedBits - shift)) - 1;
    auto cellOfUnit = [](std::int64_t fixed) { return static_cast<int>(fixed >> (kFixedBits - kCellBits)); };
    auto firstCell = [&](std::int64_t pixel) { return cellOfUnit(std::clamp<std::int64_t>(pixel, 0, lastPixel) << shift); };
    auto lastCell = [&](std::int64_t pixel) {
        return cellOfUnit(((std::clamp<std::int64_t>(pixel, 0, lastPixel) + 1) << shift) - 1);
    };
    const int firstColumn = firstCell(left);
    const int lastColumn = lastCell(left + width - 1);
    const int firstRow = firstCell(top);
    const int lastRow = lastCell(top + height - 1);
    const std::uint32_t* xs = xs_.data();
    const std::uint32_t* ys = ys_.data();
    for (int row = firstRow; row <= lastRow; ++row) {
        const std::size_t rowStart = static_cast<std::size_t>(row) << kCellBits;
        const std::uint32_t begin = cellStarts_[rowStart + static_cast<std::size_t>(firstColumn)];
        const std::uint32_t end = cellStarts_[rowStart + static_cast<std::size_t>(lastColumn) + 1];
        for (std::uint32_t i = begin; i < end; ++i) {
            // Unsigned: a place left of or above the view wraps to a large value.
            const auto x = static_cast<std::uint64_t>(static_cast<std::int64_t>(xs[i] >> shift) - left);
            const auto y = static_cast<std::uint64_t>(static_cast<std::int64_t>(ys[i] >> shift) - top);
            if (x < static_cast<std::uint64_t>(width) && y < static_cast<std::uint64_t>(height)) {
                std::uint8_t& count = counts[y * static_cast<std::uint64_t>(width) + x];
                count = static_cast<std::uint8_t>(count + (count != 255));
            }
        }
    }
}

}  // namespace brisolde

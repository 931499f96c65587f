/*
 * Reads, checks and writes circular areas of latitude, longitude and radius, and tells how a point
 * lies to a set of them. ParseAreaList hands each line to ParseArea, which lets through only what
 * ReadAreaNumber and IsValidArea accept; AreaText writes the same form back. The AreaSet
 * constructor does the costly work once, giving each area its thresholds, boxes and latitude band,
 * and the const queries only read the result. Contains and Place both find candidates through
 * ForEachNear and differ in the final test, while NearSomeArea looks at the latitude bands alone.
 */
#include "excluded_area.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <cmath>
#include <numbers>

#include "ascii.h"
#include "coordinate.h"

namespace brisolde {

namespace {

constexpr double kSphereRadius = 6371008.8;
constexpr double kRadiansPerDegree = std::numbers::pi / 180;
// Boxes in a leaf of the tree of areas.
constexpr std::uint32_t kLeafBoxes = 4;

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsSpace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

}  // namespace

// IsDecimalNumber comes first because from_chars alone would also take "1e3", "inf" and "nan". A
// number too large for a double fails in from_chars and gives nothing, so a result is finite.
std::optional<double> ReadAreaNumber(std::string_view text)
{
    text = Trimmed(text);
    if (!IsDecimalNumber(text))
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The comparison is false for NaN, so NaN is refused here as in the two checks below.
bool IsValidAreaLatitude(double degrees)
{
    return std::fabs(degrees) <= 90;
}

bool IsValidAreaLongitude(double degrees)
{
    return std::fabs(degrees) <= 180;
}

bool IsValidAreaRadius(double metres)
{
    return metres >= kMinAreaRadius && metres <= kMaxAreaRadius;
}

bool IsValidArea(const ExcludedArea& area)
{
    return IsValidAreaLatitude(area.Latitude) && IsValidAreaLongitude(area.Longitude) && IsValidAreaRadius(area.Radius);
}

// The haversine formula, with degrees in and metres out: one degree along a meridian gives about
// 111195. A longitude difference off by a whole turn gives the same distance, since only the
// squared sine of its half counts.
double SphereDistance(double latitude1, double longitude1, double latitude2, double longitude2)
{
    const double phi1 = latitude1 * kRadiansPerDegree;
    const double phi2 = latitude2 * kRadiansPerDegree;
    const double sinHalfPhi = std::sin((phi2 - phi1) / 2);
    const double sinHalfLambda = std::sin((longitude2 - longitude1) * kRadiansPerDegree / 2);
    const double a = sinHalfPhi * sinHalfPhi + std::cos(phi1) * std::cos(phi2) * sinHalfLambda * sinHalfLambda;
    // Rounding can lift the haversine of nearly opposite points just above 1, where asin would
    // give NaN.
    return 2 * kSphereRadius * std::asin(std::sqrt(std::fmin(1.0, a)));
}

// Takes "latitude,longitude,radius" with an optional ",name". Everything after the third comma is
// the name, so "52.5,13.4,500,Home, garden" is named "Home, garden".
std::optional<ExcludedArea> ParseArea(std::string_view text)
{
    const std::size_t first = text.find(',');
    const std::size_t second = first == std::string_view::npos ? first : text.find(',', first + 1);
    if (second == std::string_view::npos)
        return std::nullopt;
    const std::size_t third = text.find(',', second + 1);
    const std::string_view fields[3] = {text.substr(0, first), text.substr(first + 1, second - first - 1),
                                        text.substr(second + 1, third == std::string_view::npos ? third : third - second - 1)};
    const std::string_view name = third == std::string_view::npos ? std::string_view() : text.substr(third + 1);
    const auto latitude = ReadAreaNumber(fields[0]);
    const auto longitude = ReadAreaNumber(fields[1]);
    const auto radius = ReadAreaNumber(fields[2]);
    if (!latitude || !longitude || !radius)
        return std::nullopt;
    ExcludedArea area{std::string(Trimmed(name)), *latitude, *longitude, *radius};
    if (!IsValidArea(area))
        return std::nullopt;
    return area;
}

// All or nothing: the first bad line empties the list and is reported by its number, counted from
// 1 with blank and '#' lines included. "# home", an empty line and "91,0,500" give BadLine 3, as
// 91 is no latitude.
AreaList ParseAreaList(std::string_view text)
{
    AreaList list;
    // A byte-order mark from an editor is no part of the first line.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    std::int64_t line = 0;
    while (!text.empty()) {
        ++line;
        const std::size_t end = text.find('\n');
        const std::string_view row = Trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (row.empty() || row.front() == '#')
            continue;
        std::optional<ExcludedArea> area = ParseArea(row);
        if (!area) {
            list.Areas.clear();
            list.BadLine = line;
            return list;
        }
        list.Areas.push_back(std::move(*area));
    }
    return list;
}

// Without a precision, to_chars writes the shortest digits that read back as the same double, and
// the fixed format keeps out exponents, which ReadAreaNumber refuses: 0.00001 stays "0.00001". A
// text that does not fit the buffer comes back empty.
std::string AreaNumberText(double value)
{
    char digits[32];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
    return std::string(digits, error == std::errc() ? end : digits);
}

std::string AreaText(const ExcludedArea& area)
{
    std::string text =
        AreaNumberText(area.Latitude) + ',' + AreaNumberText(area.Longitude) + ',' + AreaNumberText(area.Radius);
    if (!area.Name.empty())
        text += ',' + area.Name;
    return text;
}

// The areas are used as given, without a call to IsValidArea. The wrap at 180 degrees shifts by
// one turn only, so it counts on centres from -180 to 180.
AreaSet::AreaSet(const std::vector<ExcludedArea>& areas)
{
    areas_.reserve(areas.size());
    for (const ExcludedArea& area : areas) {
        // A point outside the band is farther than the radius along the
        // meridian alone; the margin covers the rounding of the degrees.
        const double band = area.Radius / kSphereRadius / kRadiansPerDegree * (1 + 1e-9) + 1e-9;
        // The haversine grows with distance up to half the way round the sphere, so comparing
        // haversines orders points as comparing distances would. The clamp matters for a radius
        // below the tolerance: the square would turn a negative length into a positive threshold.
        const auto haversine = [](double metres) {
            const double half = std::sin(std::fmax(metres, 0.0) / kSphereRadius / 2);
            return half * half;
        };
        Prepared prepared{area.Latitude, area.Longitude, area.Radius, area.Latitude - band, area.Latitude + band,
                          std::cos(area.Latitude * kRadiansPerDegree), haversine(area.Radius - kPlaceTolerance),
                          haversine(area.Radius + kPlaceTolerance), 180};
        // The haversine is at least cos(lat1) cos(lat2) sin^2(dlon / 2), and
        // cos(lat2) at least its least over the band.
        const double spare = kPlaceTolerance / kSphereRadius / kRadiansPerDegree;
        const double south = prepared.SouthBound - spare;
        const double north = prepared.NorthBound + spare;
        // A circle that reaches a pole can touch every longitude, so its reach stays 180.
        if (south > -90 && north < 90) {
            const double least = prepared.Cosine * std::fmin(std::cos(south * kRadiansPerDegree),
                                                             std::cos(north * kRadiansPerDegree));
            // The 2 fails the test below and leaves the reach at 180. Otherwise the reach widens
            // away from the equator: at latitude 60, a radius of one degree of arc reaches about
            // 2.03 degrees of longitude, tolerance aside.
            const double sine = least > 0 ? std::sqrt(prepared.NearHaversine / least) : 2;
            if (sine < 1)
                prepared.LongitudeReach = 2 * std::asin(sine) / kRadiansPerDegree * (1 + 1e-9) + 1e-9;
        }
        areas_.push_back(prepared);
        bands_.push_back({area.Latitude - band - 1e-6, area.Latitude + band + 1e-6});
        const auto index = static_cast<std::uint32_t>(areas_.size() - 1);
        const double reach = prepared.LongitudeReach + 1e-6;
        if (reach >= 180) {
            boxes_.push_back({south, north, -180, 180, index});
        } else {
            const double west = prepared.Longitude - reach;
            const double east = prepared.Longitude + reach;
            // A box must have west at or below east, so one that crosses the 180th meridian is cut
            // there. A centre at 179.9 with a reach of 0.3 gives 179.6 to 180 and -180 to -179.8,
            // both naming the same area.
            boxes_.push_back({south, north, std::max(west, -180.0), std::min(east, 180.0), index});
            if (west < -180)
                boxes_.push_back({south, north, west + 360, 180, index});
            if (east > 180)
                boxes_.push_back({south, north, -180, east - 360, index});
        }
    }
    if (!boxes_.empty()) {
        nodes_.reserve(2 * boxes_.size() / kLeafBoxes + 2);
        nodes_.emplace_back();
        // Build appends its node after the slot taken above; copying it to slot 0 lets ForEachNear
        // start there.
        const Node root = nodes_[Build(0, static_cast<std::uint32_t>(boxes_.size()))];
        nodes_[0] = root;
    }
    std::sort(bands_.begin(), bands_.end(), [](const Band& a, const Band& b) { return a.South < b.South; });
    // Overlapping bands are joined in place, which works because the write position never passes
    // the one being read: 10 to 12, 11 to 13 and 20 to 21 become 10 to 13 and 20 to 21.
    // NearSomeArea's binary search needs them sorted and apart.
    std::size_t joined = 0;
    for (const Band& band : bands_) {
        if (joined > 0 && band.South <= bands_[joined - 1].North)
            bands_[joined - 1].North = std::max(bands_[joined - 1].North, band.North);
        else
            bands_[joined++] = band;
    }
    bands_.resize(joined);
}

// Builds the subtree over `count` boxes from `first`, at least one, and returns its node's index.
// Only boxes inside that range are reordered, so bounds already computed for the nodes above stay
// right; boxes name areas by index into areas_, which is not reordered.
std::uint32_t AreaSet::Build(std::uint32_t first, std::uint32_t count)
{
    Node node{boxes_[first].South, boxes_[first].North, boxes_[first].West, boxes_[first].East, first, count};
    for (std::uint32_t i = first + 1; i < first + count; ++i) {
        node.South = std::min(node.South, boxes_[i].South);
        node.North = std::max(node.North, boxes_[i].North);
        node.West = std::min(node.West, boxes_[i].West);
        node.East = std::max(node.East, boxes_[i].East);
    }
    const auto index = static_cast<std::uint32_t>(nodes_.size());
    nodes_.push_back(node);
    if (count <= kLeafBoxes)
        return index;
    // Split at the median of the boxes' centres along the longer side.
    const bool byLatitude = node.North - node.South >= node.East - node.West;
    const auto begin = boxes_.begin() + first;
    const auto middle = begin + count / 2;
    std::nth_element(begin, middle, begin + count, [byLatitude](const Box& a, const Box& b) {
        return byLatitude ? a.South + a.North < b.South + b.North : a.West + a.East < b.West + b.East;
    });
    // The two children side by side, so that a node names them by one index.
    const auto children = static_cast<std::uint32_t>(nodes_.size());
    nodes_.emplace_back();
    nodes_.emplace_back();
    // The recursion appends to nodes_ and may move it, so nodes are copied out and reached by
    // index, never held by reference.
    const Node left = nodes_[Build(first, count / 2)];
    const Node right = nodes_[Build(first + count / 2, count - count / 2)];
    nodes_[children] = left;
    nodes_[children + 1] = right;
    nodes_[index].First = children;
    // A count of 0 marks an inner node, whose First is then its left child and no longer a box. A
    // leaf has at least one box.
    nodes_[index].Count = 0;
    return index;
}

// Calls `visit` for areas with a box holding the point, in no promised order, until one call
// returns true; the result tells whether one did. The longitude must already be within -180 to
// 180, like the boxes.
template <typename Visit>
bool AreaSet::ForEachNear(double latitude, double longitude, Visit visit) const
{
    if (nodes_.empty())
        return false;
    // Deep enough for any tree of 2^32 boxes.
    std::uint32_t stack[64];
    std::size_t depth = 0;
    stack[depth++] = 0;
    while (depth > 0) {
        const Node& node = nodes_[stack[--depth]];
        if (latitude < node.South || latitude > node.North || longitude < node.West || longitude > node.East)
            continue;
        if (node.Count == 0) {
            stack[depth++] = node.First;
            stack[depth++] = node.First + 1;
            continue;
        }
        for (std::uint32_t i = node.First; i < node.First + node.Count; ++i) {
            const Box& box = boxes_[i];
            if (latitude >= box.South && latitude <= box.North && longitude >= box.West && longitude <= box.East
                && visit(areas_[box.Area]))
                return true;
        }
    }
    return false;
}

// Needs no longitude, so it can rule a point out early: false means the latitude is outside the
// band of every area, true only that an area may be near.
bool AreaSet::NearSomeArea(double latitude) const
{
    // Joined, the bands lie apart, south to north.
    if (bands_.empty() || latitude < bands_.front().South || latitude > bands_.back().North)
        return false;
    // The last band that starts at or south of the latitude.
    const auto after = std::upper_bound(bands_.begin(), bands_.end(), latitude,
                                        [](double value, const Band& band) { return value < band.South; });
    return after != bands_.begin() && latitude <= std::prev(after)->North;
}

// The edge counts as inside. Only the tree search needs the wrapped longitude; SphereDistance
// gives the same for either form.
bool AreaSet::Contains(double latitude, double longitude) const
{
    double east = longitude;
    east = east > 180 ? east - 360 : east < -180 ? east + 360 : east;
    return ForEachNear(latitude, east, [&](const Prepared& area) {
        return SphereDistance(area.Latitude, area.Longitude, latitude, longitude) <= area.Radius;
    });
}

// Inside means within the radius less the tolerance, Near within the radius plus the tolerance, so
// Near leaves open on which side of the edge the point lies.
AreaPlace AreaSet::Place(double latitude, double longitude) const
{
    // SphereDistance's haversine compared with the radius's, without the
    // arcsine; the point's cosine is found once, for the first area near.
    double cosine = 2;  // none yet
    AreaPlace place = AreaPlace::Outside;
    double wrapped = longitude;
    wrapped = wrapped > 180 ? wrapped - 360 : wrapped < -180 ? wrapped + 360 : wrapped;
    ForEachNear(latitude, wrapped, [&](const Prepared& area) {
        if (cosine > 1)
            cosine = std::cos(latitude * kRadiansPerDegree);
        const double sinHalfPhi = std::sin((latitude - area.Latitude) * kRadiansPerDegree / 2);
        const double sinHalfLambda = std::sin((longitude - area.Longitude) * kRadiansPerDegree / 2);
        const double haversine = sinHalfPhi * sinHalfPhi + area.Cosine * cosine * sinHalfLambda * sinHalfLambda;
        if (haversine <= area.InsideHaversine) {
            place = AreaPlace::Inside;
            return true;
        }
        // The search goes on after Near, since a later area may still hold the point well inside,
        // and Inside outranks Near.
        if (haversine <= area.NearHaversine)
            place = AreaPlace::Near;
        return false;
    });
    return place;
}

}  // namespace brisolde

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brisolde {

// A circle on the ground whose observations are never read: the surveyor's
// home, work, a car's own hotspot.
struct ExcludedArea {
    std::string Name;  // the user's own label; may be empty
    double Latitude = 0;   // degrees, -90 to 90
    double Longitude = 0;  // degrees, -180 to 180
    double Radius = 0;     // metres, kMinAreaRadius to kMaxAreaRadius

    bool operator==(const ExcludedArea&) const = default;
};

inline constexpr double kMinAreaRadius = 1;
inline constexpr double kMaxAreaRadius = 100000;

// Whether the centre and the radius are within their ranges.
bool IsValidArea(const ExcludedArea& area);
bool IsValidAreaLatitude(double degrees);
bool IsValidAreaLongitude(double degrees);
bool IsValidAreaRadius(double metres);

// A number of an area: a decimal number ("-?digits[.digits]"), blanks
// around it allowed.
std::optional<double> ReadAreaNumber(std::string_view text);

// The distance in metres between two points on a sphere of radius
// 6,371,008.8 m (the Earth's mean radius), by the haversine formula.
double SphereDistance(double latitude1, double longitude1, double latitude2, double longitude2);

// One area as written by the user: "lat,lon,radius_m[,name]", decimal numbers
// ("-?digits[.digits]") with blanks around the fields allowed; the name is
// the rest of the text, trimmed. Nothing for a text that does not read so or
// whose values are out of range.
std::optional<ExcludedArea> ParseArea(std::string_view text);

// A list of areas, one a line as ParseArea reads them; blank lines and
// lines whose first non-blank character is '#' are skipped.
struct AreaList {
    std::vector<ExcludedArea> Areas;
    std::int64_t BadLine = 0;  // one-based line that is not an area; 0 when all were
};
AreaList ParseAreaList(std::string_view text);

// "lat,lon,radius_m[,name]" as ParseArea reads it back to the same values.
std::string AreaText(const ExcludedArea& area);
// One number of it: the shortest decimal digits that read back the same.
std::string AreaNumberText(double value);

// Where a position lies against a set of areas, for a position read roughly
// (ApproximateDegrees): Near when it is within the tolerance of an edge and
// only the exact position can tell.
enum class AreaPlace : unsigned char { Outside, Inside, Near };

// Tells whether a position lies in any of a set of areas. The bands of
// latitudes the areas span are looked up before any trigonometry, so that
// observations far from every area cost a few comparisons; near some, a
// tree of the areas' boxes of latitude and longitude finds the few that may
// hold the position, so that a position costs about the logarithm of the
// number of areas, not the number.
class AreaSet {
public:
    explicit AreaSet(const std::vector<ExcludedArea>& areas);

    bool empty() const { return areas_.empty(); }
    // A distance equal to the radius is inside.
    bool Contains(double latitude, double longitude) const;
    // Whether some area reaches the latitude, with a millionth of a degree
    // to spare: a check before the position is read exactly.
    bool NearSomeArea(double latitude) const;
    // Contains for a position known within kPlaceTolerance metres.
    AreaPlace Place(double latitude, double longitude) const;
    static constexpr double kPlaceTolerance = 0.01;

private:
    struct Prepared {
        double Latitude, Longitude, Radius;
        double SouthBound, NorthBound;  // degrees: no point outside is within the radius
        // For Place: the cosine of the latitude, and the haversines of the
        // angles of the radius less and more the tolerance.
        double Cosine, InsideHaversine, NearHaversine;
        // Degrees of longitude either side beyond which no point of the band
        // is near: 180 where the band reaches a pole.
        double LongitudeReach;
    };
    struct Band {
        double South, North;
    };
    // A box of degrees that holds every position near an area (within its
    // radius and kPlaceTolerance); one across the antimeridian is two.
    struct Box {
        double South, North, West, East;
        std::uint32_t Area;
    };
    // A node of the tree of boxes: the box around its children's, and
    // either two children or (a leaf) a run of boxes_.
    struct Node {
        double South, North, West, East;
        std::uint32_t First, Count;  // a leaf's run; Count 0: children at First and First + 1
    };
    std::uint32_t Build(std::uint32_t first, std::uint32_t count);
    // Calls `visit` with each area whose box holds the position, until it returns true.
    template <typename Visit>
    bool ForEachNear(double latitude, double longitude, Visit visit) const;

    std::vector<Prepared> areas_;
    std::vector<Band> bands_;  // the areas' bands and their spare, joined where they meet, south first
    std::vector<Box> boxes_;
    std::vector<Node> nodes_;  // the root first
};

}  // namespace brisolde

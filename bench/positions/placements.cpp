/*
 * Places the access points of a survey by several methods, either in this process or by running
 * the converter and reading back its GPX. In process, the table is sorted once for each point
 * selection and the first record of each group is taken; a last walk over the groups then computes
 * the averages and the estimate. Results are keyed by MAC, so that the maps of different methods
 * can be matched. The sorts reorder the caller's table in place, and the estimate's fallback needs
 * the Strongest map filled before it.
 */
#include "placements.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <stdexcept>

#include "coordinate.h"
#include "field_text.h"
#include "point_order.h"
#include "position_estimate.h"
#include "survey_data.h"
#include "survey_file.h"

namespace positions {

namespace {

using brisolde::TSurveyPoint;

using brisolde::PointSelection;

// Both fields must match, so one MAC seen under two SSIDs forms two groups.
bool SameAccessPoint(const TSurveyPoint& a, const TSurveyPoint& b)
{
    return std::strcmp(a.SSID, b.SSID) == 0 && std::strcmp(a.MAC, b.MAC) == 0;
}

// Calls `visit` with each group of the ordered table.
template <typename Visit>
void ForEachGroup(const TSurveyPoint* table, std::int32_t count, Visit visit)
{
    // Only neighbours are compared, so the table must be sorted with an access point's records
    // side by side; otherwise it would be visited in several pieces. A group holds at least one
    // record, which lets the visitors call front(), and an empty table gives no visits.
    for (std::int32_t begin = 0; begin < count;) {
        std::int32_t end = begin + 1;
        while (end < count && SameAccessPoint(table[begin], table[end]))
            ++end;
        visit(std::span<const TSurveyPoint>(table + begin, table + end));
        begin = end;
    }
}

std::string MacOf(const TSurveyPoint& point)
{
    std::string mac(brisolde::FieldText(point.MAC));
    for (char& c : mac)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return mac;
}

// The record's own position, as the point selections write it.
Placement RecordPlacement(const TSurveyPoint& point)
{
    Placement placement;
    brisolde::ReadFix(brisolde::FieldText(point.Latitude), brisolde::FieldText(point.Longitude),
                      placement.Latitude, placement.Longitude);
    return placement;
}

// The mean of the fixes, each weighted by `weightOf(dBm)`. Fine for the few
// hundred metres of a simulated survey, far from the poles and the date line.
template <typename Weight>
Placement AveragePlacement(std::span<const TSurveyPoint> group, Weight weightOf)
{
    double sum = 0;
    double latitude = 0;
    double longitude = 0;
    for (const TSurveyPoint& point : group) {
        double lat = 0;
        double lon = 0;
        if (!brisolde::ReadFix(brisolde::FieldText(point.Latitude), brisolde::FieldText(point.Longitude), lat, lon))
            continue;
        // Signal is stored 149 above the dBm value: 89 is -60 dBm, which the (dBm+200)^2 method
        // weighs as 140 * 140 = 19600, against 12100 for -90 dBm.
        const double weight = weightOf(point.Signal - 149);
        sum += weight;
        latitude += weight * lat;
        longitude += weight * lon;
    }
    Placement placement;
    // With no readable fix the sum stays 0; the division is skipped and the placement keeps its 0,
    // 0.
    if (sum > 0) {
        placement.Latitude = latitude / sum;
        placement.Longitude = longitude / sum;
    }
    return placement;
}

// Runs the program with its arguments; true when it exits with 0.
bool RunProgram(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    // The pointers borrow the strings of `arguments`, which outlive the call. execv takes
    // non-const pointers and needs the null that ends the list.
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit ends the child without running the exit handlers or
        // flushing the stdio buffers it copied from the parent, which would write pending output
        // twice.
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return false;
    // A child ended by a signal has no exit code and counts as failed.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The text between `open` and `close` from `from` on, moving `from` past it.
std::optional<std::string_view> Between(std::string_view text, std::size_t& from, std::string_view open,
                                        std::string_view close)
{
    // For open `lon="` and close `"` in the text `lon="8.5"` from 0, begin is 0 and end is 8: the
    // result is the 3 characters at 5, and `from` becomes 9. When either mark is missing, `from`
    // stays where it was. The result is a view into `text`, which must outlive it.
    const std::size_t begin = text.find(open, from);
    if (begin == std::string_view::npos)
        return std::nullopt;
    const std::size_t end = text.find(close, begin + open.size());
    if (end == std::string_view::npos)
        return std::nullopt;
    from = end + close.size();
    return text.substr(begin + open.size(), end - begin - open.size());
}

}  // namespace

const std::vector<MethodInfo>& Methods()
{
    // The rows stand in the order of the enum, and PlaceByCore sizes its result by their number
    // while indexing it by Method, so a new method needs a row here too.
    static const std::vector<MethodInfo> methods = {
        {Method::First, "First", "first"},
        {Method::Strongest, "Strongest", "strongest"},
        {Method::BestSnr, "Best SNR", "best-snr"},
        {Method::Average, "Average", nullptr},
        {Method::WigleWeighted, "(dBm+200)^2", nullptr},
        {Method::Estimated, "Estimated", "estimated"},
    };
    return methods;
}

std::vector<Placements> PlaceByCore(std::string_view text)
{
    brisolde::SurveyData survey;
    // A result of 0 or more means failure here; a negative one is success.
    if (brisolde::LoadSurvey(survey, text) >= 0)
        throw std::runtime_error("the simulated survey did not read");
    return PlaceByCore(survey);
}

bool OpenAsConverter(const std::vector<std::string>& paths, brisolde::SurveyData& survey)
{
    brisolde::SurveyFilesRead read = brisolde::ReadSurveyFiles(paths);
    if (read.Status != brisolde::ReadStatus::Ok)
        return false;
    const brisolde::SurveyOpenResult opened = brisolde::LoadSurveys(survey, std::move(read.Inputs), {});
    return opened.Status == brisolde::OpenStatus::Opened;
}

std::vector<Placements> PlaceByCore(brisolde::SurveyData& survey)
{
    TSurveyPoint* const table = survey.PointTable.get();
    const std::int32_t count = survey.PointCount;

    std::vector<Placements> placements(Methods().size());
    const auto firstRecords = [&](PointSelection selection, Method method) {
        brisolde::SortPoints(table, count, selection);
        ForEachGroup(table, count, [&](std::span<const TSurveyPoint> group) {
            placements[static_cast<std::size_t>(method)][MacOf(group.front())] = RecordPlacement(group.front());
        });
    };
    firstRecords(PointSelection::First, Method::First);
    firstRecords(PointSelection::BestSnr, Method::BestSnr);
    // Sorted last, so the walk below meets the groups in the order of this selection.
    firstRecords(PointSelection::Strongest, Method::Strongest);

    brisolde::PositionEstimator estimator;
    ForEachGroup(table, count, [&](std::span<const TSurveyPoint> group) {
        const std::string mac = MacOf(group.front());
        placements[static_cast<std::size_t>(Method::Average)][mac] = AveragePlacement(group, [](int) { return 1.0; });
        placements[static_cast<std::size_t>(Method::WigleWeighted)][mac] =
            AveragePlacement(group, [](int dbm) { return double(dbm + 200) * double(dbm + 200); });
        const brisolde::PositionEstimate estimate = estimator.Estimate(group);
        if (!estimate.Exists()) {
            // Written as Strongest writes it.
            Placement strongest = placements[static_cast<std::size_t>(Method::Strongest)].at(mac);
            // Only the position comes from the Strongest record; Observations and RadiusMetres
            // keep their 0. The estimate itself is kept, so that WrittenEstimate can still tell
            // why there is no place.
            strongest.Estimate = estimate;
            placements[static_cast<std::size_t>(Method::Estimated)][mac] = strongest;
            return;
        }
        const double radius =
            estimate.HasRadius() ? brisolde::RegionAt(estimate, brisolde::EstimateConfidence::Percent68).RadiusMetres : 0.0;
        placements[static_cast<std::size_t>(Method::Estimated)][mac] = {estimate.Latitude, estimate.Longitude,
                                                                        estimate.Observations, radius, estimate};
    });
    return placements;
}

std::optional<Placements> PlaceByConverter(const std::string& converter, const std::string& surveyPath,
                                           const char* points, const std::string& gpxPath)
{
    // The arguments reach the converter without a shell, so paths with spaces need no quoting.
    if (!RunProgram({converter, "--format", "gpx", "--points", points, "--mac", "--no-ssid", surveyPath, gpxPath}))
        return std::nullopt;
    std::ifstream file(gpxPath, std::ios::binary);
    const std::string gpx((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Placements placements;
    std::size_t at = 0;
    // `at` only moves forward, so latitude, longitude and name must follow in this order within a
    // waypoint. Finding no further latitude ends the loop normally, and a file without waypoints
    // gives an empty map; a waypoint whose longitude or name is not found discards the whole
    // result.
    while (const auto latitude = Between(gpx, at, "<wpt lat=\"", "\"")) {
        const auto longitude = Between(gpx, at, "lon=\"", "\"");
        const auto mac = Between(gpx, at, "<name>", "</name>");
        if (!longitude || !mac)
            return std::nullopt;
        Placement placement;
        if (!brisolde::ReadFix(*latitude, *longitude, placement.Latitude, placement.Longitude))
            return std::nullopt;
        // The name becomes the key unchanged, and a later waypoint of the same name replaces the
        // earlier one.
        placements[std::string(*mac)] = placement;
    }
    return placements;
}

}  // namespace positions

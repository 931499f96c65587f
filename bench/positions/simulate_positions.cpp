// How far from the access points each way of placing them puts them, on
// simulated surveys (see simulated_survey.h): the table of median and
// 90th-percentile errors of every method, the share of access points
// inside the estimate's radius, and whether the estimate meets its targets.
//
//   brisolde-simulate-positions [--seeds 1,2,3] [--per-seed] [--converter PATH]
//
// Each scenario's survey is read as the scanner's text export, and for the
// estimate also as WiGLE CSV (whose coordinates have 8 decimals instead of
// 7: an observation can fall into the next 5 m square). With --converter, the
// converter's own point selections are run on the written surveys and must
// place every access point where the core's do. Exits with 1 when a target
// is missed or a check fails.

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "placements.h"
#include "position_estimate.h"
#include "simulated_survey.h"

namespace {

using namespace positions;

// Simulates each scenario's survey for each seed, places its access points with every method and
// measures the distance to their true places. AddSurvey appends the raw errors of one survey to a
// ScenarioResult, and RunScenario calls Summarise only after the last seed, since percentiles need
// the whole list. PrintTable and CheckTargets then read the finished results. Vectors by method,
// here and in the placements, are indexed by the numeric value of Method, so both must keep the
// same order.
struct Errors {
    std::vector<double> Metres;
    double Median = 0;
    double Percentile90 = 0;
};

// Nearest rank: the smallest error at least `share` of all are not above.
double Percentile(const std::vector<double>& sorted, double share)
{
    if (sorted.empty())
        return 0;
    // Ranks count from 1, so the index is one lower. Of 600 sorted errors the 90th percentile is
    // rank 540, at index 539; of 5 it is ceil(4.5) = 5, the largest. The lower limit of 1 keeps a
    // share of 0 from wrapping the unsigned index.
    const auto rank = static_cast<std::size_t>(std::ceil(share * static_cast<double>(sorted.size())));
    return sorted[std::max<std::size_t>(rank, 1) - 1];
}

void Summarise(Errors& errors)
{
    std::sort(errors.Metres.begin(), errors.Metres.end());
    errors.Median = Percentile(errors.Metres, 0.5);
    errors.Percentile90 = Percentile(errors.Metres, 0.9);
}

// Gathers the counts and errors of all seeds of a run. Of points into the list that Scenarios()
// keeps until the program ends, so it stays valid after RunScenario returns.
struct ScenarioResult {
    const Scenario* Of = nullptr;
    std::size_t AccessPointsHeard = 0;
    std::vector<Errors> ByMethod;    // indexed by Method
    std::size_t WithRadius = 0;      // estimates with a radius
    std::size_t InsideRadius = 0;    // of those, access points inside it
    Errors WigleEstimated;           // the estimate from the same surveys written as WiGLE CSV
    std::vector<std::string> ConverterDifferences;

    const Errors& ErrorsOf(Method method) const { return ByMethod[static_cast<std::size_t>(method)]; }
    // Without any radius the share is 0, which misses the 50 % target instead of dividing by zero.
    double InsideShare() const { return WithRadius ? double(InsideRadius) / double(WithRadius) : 0.0; }
};

struct Options {
    std::vector<std::uint64_t> Seeds{1, 2, 3};
    bool PerSeed = false;
    std::string Converter;
};

bool ParseOptions(int argc, char* argv[], Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--per-seed") {
            options.PerSeed = true;
        } else if (argument == "--seeds" && i + 1 < argc) {
            options.Seeds.clear();
            // Reads one number per turn and steps over a single comma after it. For 1,2 the end
            // pointer stops at the comma, then at the terminator. If strtoull consumes nothing, as
            // at the second comma of 1,,2 or at a letter, end equals p; returning there also keeps
            // the loop from running forever.
            for (const char* p = argv[++i]; *p;) {
                char* end = nullptr;
                options.Seeds.push_back(std::strtoull(p, &end, 10));
                if (end == p)
                    return false;
                p = *end == ',' ? end + 1 : end;
            }
        } else if (argument == "--converter" && i + 1 < argc) {
            options.Converter = argv[++i];
        } else {
            return false;
        }
    }
    // An empty --seeds value clears the defaults and adds nothing, so it is refused here.
    return !options.Seeds.empty();
}

// The converter's selections on the survey written to a file; a line for
// each access point it places elsewhere than the core.
void CompareWithConverter(const std::string& converter, const std::string& text,
                          const std::vector<Placements>& core, std::vector<std::string>& differences)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    // The process id keeps runs going on at the same time from overwriting each other's files.
    const std::string survey = (folder / ("brisolde-simulated-" + std::to_string(getpid()) + ".txt")).string();
    const std::string gpx = (folder / ("brisolde-simulated-" + std::to_string(getpid()) + ".gpx")).string();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the converter is started on it. Binary mode keeps the export's CR LF line ends as
    // they are.
    std::ofstream(survey, std::ios::binary) << text;
    for (const MethodInfo& method : Methods()) {
        if (!method.ConverterPoints)
            continue;
        const std::optional<Placements> placed = PlaceByConverter(converter, survey, method.ConverterPoints, gpx);
        const Placements& expected = core[static_cast<std::size_t>(method.Id)];
        // With equal counts, finding each expected MAC below also proves that the converter placed
        // no extra one.
        if (!placed || placed->size() != expected.size()) {
            differences.push_back(std::string(method.Name) + ": the converter failed or placed another number");
            continue;
        }
        for (const auto& [mac, where] : expected) {
            const auto found = placed->find(mac);
            if (found == placed->end() ||
                brisolde::DistanceMetres(where.Latitude, where.Longitude, found->second.Latitude,
                                         found->second.Longitude) > 0.01)
                differences.push_back(std::string(method.Name) + ": " + mac + " placed elsewhere");
        }
    }
    std::filesystem::remove(survey);
    std::filesystem::remove(gpx);
}

// Errors are appended, never reset, so repeated calls on one result pool their surveys. ByMethod
// must already have an entry for each method.
void AddSurvey(const Scenario& scenario, std::uint64_t seed, const Options& options, ScenarioResult& result)
{
    const SimulatedSurvey survey = SimulateSurvey(scenario, seed);
    const std::string scanner = ScannerExport(survey);
    const std::vector<Placements> placements = PlaceByCore(scanner);
    const std::vector<Placements> fromWigle = PlaceByCore(WigleCsv(survey));
    if (!options.Converter.empty())
        CompareWithConverter(options.Converter, scanner, placements, result.ConverterDifferences);

    const Placements& estimates = placements[static_cast<std::size_t>(Method::Estimated)];
    // The estimate decides which access points count: one it did not place is left out for every
    // method, so all columns rest on the same set. The at() calls below rely on the other methods,
    // and on the WiGLE reading, to have placed each of those too.
    for (const AccessPoint& ap : survey.AccessPoints) {
        const auto estimate = estimates.find(ap.Mac);
        if (estimate == estimates.end())
            continue;  // never heard
        ++result.AccessPointsHeard;
        for (const MethodInfo& method : Methods()) {
            const Placement& placed = placements[static_cast<std::size_t>(method.Id)].at(ap.Mac);
            result.ByMethod[static_cast<std::size_t>(method.Id)].Metres.push_back(
                brisolde::DistanceMetres(ap.Latitude, ap.Longitude, placed.Latitude, placed.Longitude));
        }
        const Placement& e = estimate->second;
        // A radius of 0 stands for none, so such an estimate enters neither count. An access point
        // exactly on the edge counts as inside.
        if (e.RadiusMetres > 0) {
            ++result.WithRadius;
            if (brisolde::DistanceMetres(ap.Latitude, ap.Longitude, e.Latitude, e.Longitude) <= e.RadiusMetres)
                ++result.InsideRadius;
        }
        const Placement& w = fromWigle[static_cast<std::size_t>(Method::Estimated)].at(ap.Mac);
        result.WigleEstimated.Metres.push_back(
            brisolde::DistanceMetres(ap.Latitude, ap.Longitude, w.Latitude, w.Longitude));
    }
}

ScenarioResult RunScenario(const Scenario& scenario, const std::vector<std::uint64_t>& seeds, const Options& options)
{
    ScenarioResult result;
    result.Of = &scenario;
    result.ByMethod.resize(Methods().size());
    for (const std::uint64_t seed : seeds)
        AddSurvey(scenario, seed, options, result);
    // Percentiles are taken over the pooled errors, not averaged over seeds: three seeds with all
    // 200 access points heard give 600 errors, and the median is the 300th.
    for (Errors& errors : result.ByMethod)
        Summarise(errors);
    Summarise(result.WigleEstimated);
    return result;
}

void PrintTable(const std::vector<ScenarioResult>& results)
{
    std::printf("| Scenario | APs |");
    for (const MethodInfo& method : Methods())
        std::printf(" %s |", method.Name);
    std::printf(" Estimated, WiGLE CSV | Inside radius |\n|---|--:|");
    // Runs one past the number of methods; the extra column is the WiGLE CSV one.
    for (std::size_t i = 0; i <= Methods().size(); ++i)
        std::printf("--:|");
    std::printf("--:|\n");
    for (const ScenarioResult& r : results) {
        std::printf("| %s | %zu |", r.Of->Name, r.AccessPointsHeard);
        for (const Errors& errors : r.ByMethod)
            std::printf(" %.0f / %.0f |", errors.Median, errors.Percentile90);
        std::printf(" %.0f / %.0f |", r.WigleEstimated.Median, r.WigleEstimated.Percentile90);
        std::printf(" %.0f %% of %zu |\n", 100.0 * r.InsideShare(), r.WithRadius);
    }
}

// Prints each target and whether it holds; false when one does not.
bool CheckTargets(const std::vector<ScenarioResult>& results, bool comparedWithConverter)
{
    bool met = true;
    // The outcome is printed before it is folded into met, so a miss does not hide the targets
    // after it.
    const auto check = [&](bool holds, const std::string& what) {
        std::printf("%s  %s\n", holds ? "met   " : "MISSED", what.c_str());
        met = met && holds;
    };
    char text[256];
    double ratioSum = 0;
    int aroundScenarios = 0;
    for (const ScenarioResult& r : results) {
        const Errors& estimated = r.ErrorsOf(Method::Estimated);
        const Errors& strongest = r.ErrorsOf(Method::Strongest);
        const Errors& weighted = r.ErrorsOf(Method::WigleWeighted);
        if (r.Of->PassesOnSeveralSides) {
            std::snprintf(text, sizeof text, "%s: median %.2f x Strongest's (<= 0.75), 90th percentile %.2f x (<= 0.8)",
                          r.Of->Name, estimated.Median / strongest.Median,
                          estimated.Percentile90 / strongest.Percentile90);
            // Comparing products rather than the printed ratios keeps the test defined when a
            // reference error is 0. If Strongest's median is 40 m, the estimate's may be at most
            // 30 m.
            check(estimated.Median <= 0.75 * strongest.Median && estimated.Percentile90 <= 0.8 * strongest.Percentile90,
                  text);
            std::snprintf(text, sizeof text, "%s: radius holds %.1f %% (50 to 90)", r.Of->Name,
                          100.0 * r.InsideShare());
            // Both ends matter: a low share means the radius claims too much precision, a high one
            // that it is wider than it needs to be.
            check(r.InsideShare() >= 0.5 && r.InsideShare() <= 0.9, text);
            // Adds ratios, not metres, so each scenario weighs the same however large its errors:
            // 20 against 25 m and 14 against 20 m give 0.8 and 0.7, a mean of 0.75.
            ratioSum += estimated.Median / weighted.Median;
            ++aroundScenarios;
        } else {
            std::snprintf(text, sizeof text, "%s: median %.2f x Strongest's, %.2f x the weighted average's (<= 1)",
                          r.Of->Name, estimated.Median / strongest.Median, estimated.Median / weighted.Median);
            check(estimated.Median <= strongest.Median && estimated.Median <= weighted.Median, text);
        }
        std::snprintf(text, sizeof text, "%s: never worse than the weighted average (median %.2f x, 90th %.2f x)",
                      r.Of->Name, estimated.Median / weighted.Median, estimated.Percentile90 / weighted.Percentile90);
        check(estimated.Median <= weighted.Median && estimated.Percentile90 <= weighted.Percentile90, text);
        if (!r.Of->PassesOnSeveralSides) {
            std::snprintf(text, sizeof text, "%s: 90th percentile %.2f x Strongest's (<= 1)", r.Of->Name,
                          estimated.Percentile90 / strongest.Percentile90);
            check(estimated.Percentile90 <= strongest.Percentile90, text);
        }
        if (comparedWithConverter) {
            // The list holds the differences of every seed in the run. Without --converter it
            // stays empty, so the check is skipped rather than reported as met.
            check(r.ConverterDifferences.empty(),
                  std::string(r.Of->Name) + ": the converter's point selections place every access point as here");
            for (const std::string& difference : r.ConverterDifferences)
                std::printf("        %s\n", difference.c_str());
        }
    }
    if (aroundScenarios > 0) {
        std::snprintf(text, sizeof text,
                      "mean over the scenarios around the access points: median %.2f x the weighted average's (<= 0.85)",
                      ratioSum / aroundScenarios);
        check(ratioSum / aroundScenarios <= 0.85, text);
    }
    return met;
}

}  // namespace

int main(int argc, char* argv[])
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: brisolde-simulate-positions [--seeds 1,2,3] [--per-seed] [--converter PATH]\n");
        return 2;
    }
    std::printf("Errors in metres, median / 90th percentile, over %zu seed(s) of %d access points each.\n\n",
                options.Seeds.size(), kAccessPoints);
    // Surveys follow from scenario and seed alone, so the pooled run below simulates the same ones
    // again. These tables are only for reading: the targets are checked on the pooled results.
    if (options.PerSeed) {
        for (const std::uint64_t seed : options.Seeds) {
            std::vector<ScenarioResult> results;
            for (const Scenario& scenario : Scenarios())
                results.push_back(RunScenario(scenario, {seed}, options));
            std::printf("Seed %llu:\n\n", static_cast<unsigned long long>(seed));
            PrintTable(results);
            std::printf("\n");
        }
    }
    std::vector<ScenarioResult> results;
    for (const Scenario& scenario : Scenarios())
        results.push_back(RunScenario(scenario, options.Seeds, options));
    PrintTable(results);
    std::printf("\n");
    return CheckTargets(results, !options.Converter.empty()) ? 0 : 1;
}

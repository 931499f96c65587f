// How far from the access points each way of placing them puts them, on
// simulated surveys (see simulated_survey.h): the table of median and
// 90th-percentile errors of every method, the Cramér-Rao bound of each
// scenario, the share of access points inside the estimate's 68 % and 95 %
// regions, and each target of the estimate, met or not.
//
//   brisolde-simulate-positions [--seeds 1,2,3] [--only TEXT] [--per-seed] [--threads N] [--converter PATH]
//
// --only runs the scenarios whose names hold TEXT (the excluded areas shared
// among them); --threads (4 by default) only changes how long it takes.
//
// Each survey is written as the scanner's text export, WiGLE CSV,
// airodump-ng's log and a Kismet log and read back through the readers the
// converter uses: every kind must place every access point the same, to the
// digits written. The checks beside the table: rows shuffled and files given
// in another order, GPS jumps against the same survey without them, moving
// access points, and excluded areas that nothing may be drawn in. With
// --converter, the converter's own point selections are run on the written
// surveys and must place every access point where the core's do. Exits with 1
// when a target is missed or a check fails.

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "estimate_checks.h"
#include "fisher_bound.h"
#include "placements.h"
#include "position_estimate.h"
#include "privacy_check.h"
#include "simulated_survey.h"
#include "survey_data.h"
#include "survey_formats.h"

namespace {

using namespace positions;

// The total over all surveys of a run, not a number for each. main divides it among the tasks and
// CheckTargets requires that at least this many were tried.
constexpr std::int32_t kPrivacyAreas = 1000;

// Raw distances are gathered first. Median and Percentile90 stay 0 until Summarise has run, and
// are stale again once more distances are appended.
struct Errors {
    std::vector<double> Metres;
    double Median = 0;
    double Percentile90 = 0;
};

// Nearest rank: the smallest value at least `share` of all are not above.
double Percentile(const std::vector<double>& sorted, double share)
{
    if (sorted.empty())
        return 0;
    // With 5 values, a share of 0.5 gives 2.5, rank 3, the middle one, and 0.9 gives 4.5, rank 5,
    // the largest. With 4 values the median is the second, not a mean of two.
    const auto rank = static_cast<std::size_t>(std::ceil(share * static_cast<double>(sorted.size())));
    // The rank counts from 1. Raising it to at least 1 keeps a share of 0 from indexing before the
    // first value.
    return sorted[std::max<std::size_t>(rank, 1) - 1];
}

// Sorts in place, because Percentile reads its argument by rank and does not check the order.
void Summarise(Errors& errors)
{
    std::sort(errors.Metres.begin(), errors.Metres.end());
    errors.Median = Percentile(errors.Metres, 0.5);
    errors.Percentile90 = Percentile(errors.Metres, 0.9);
}

// Joins only the raw distances, since percentiles of two sets cannot be combined into those of
// their union. Summarise has to follow.
void Append(Errors& to, const Errors& from)
{
    to.Metres.insert(to.Metres.end(), from.Metres.begin(), from.Metres.end());
}

// Kept as two counts rather than a ratio, so that adding surveys weights each by its number of
// access points.
struct Share {
    std::size_t Of = 0;
    std::size_t Inside = 0;

    void Add(const Share& other)
    {
        Of += other.Of;
        Inside += other.Inside;
    }
    double Value() const { return Of ? double(Inside) / double(Of) : 0.0; }
};

// What one survey (a scenario and a seed) gave, and then all of a scenario's.
struct Result {
    // Set by Run for one survey and by main for a scenario's sum. Add does not carry it over.
    const Scenario* Of = nullptr;
    std::size_t AccessPointsHeard = 0;  // stationary ones
    std::vector<Errors> ByMethod;       // indexed by Method
    Errors WigleEstimated;
    Errors Bound;
    Share Inside68;
    Share Inside95;
    std::size_t OneSided = 0;
    // Input kinds: access points placed otherwise than from the scanner export, by kind.
    std::vector<std::size_t> KindDifferences;
    std::size_t KindsCompared = 0;
    std::size_t ShuffledDifferences = 0;
    std::size_t FileOrderDifferences = 0;
    std::size_t OrderCompared = 0;
    std::size_t FileOrderCompared = 0;
    // GPS jumps: access points with a jumped observation and a radius without it.
    std::size_t JumpedAccessPoints = 0;
    std::size_t MovedBeyondRadius = 0;
    // A ratio: 0.75 means a shift of three quarters of the 68 % radius. Infinite when the jumps
    // left an access point without an estimate.
    double LargestJumpShift = 0;  // of the radius
    // Moving access points.
    std::size_t Moving = 0;
    std::size_t MovingMarked = 0;
    std::size_t StationaryMarked = 0;
    PrivacyCount Privacy;
    std::vector<std::string> Problems;  // reads that failed, converter differences

    // Adds one survey to a scenario's sum. A new counter in Result must be added here too, or it
    // is lost from the pooled table and the targets.
    void Add(const Result& r)
    {
        AccessPointsHeard += r.AccessPointsHeard;
        // The sum starts with empty lists and takes its length from the survey added. A survey
        // with a shorter list would cut the sums already made, so Run sizes both lists before it
        // can return early.
        ByMethod.resize(r.ByMethod.size());
        for (std::size_t i = 0; i < r.ByMethod.size(); ++i)
            Append(ByMethod[i], r.ByMethod[i]);
        Append(WigleEstimated, r.WigleEstimated);
        Append(Bound, r.Bound);
        Inside68.Add(r.Inside68);
        Inside95.Add(r.Inside95);
        OneSided += r.OneSided;
        KindDifferences.resize(r.KindDifferences.size());
        for (std::size_t i = 0; i < r.KindDifferences.size(); ++i)
            KindDifferences[i] += r.KindDifferences[i];
        KindsCompared += r.KindsCompared;
        ShuffledDifferences += r.ShuffledDifferences;
        FileOrderDifferences += r.FileOrderDifferences;
        OrderCompared += r.OrderCompared;
        FileOrderCompared += r.FileOrderCompared;
        JumpedAccessPoints += r.JumpedAccessPoints;
        MovedBeyondRadius += r.MovedBeyondRadius;
        // The worst case over the surveys, hence a maximum and not a sum.
        LargestJumpShift = std::max(LargestJumpShift, r.LargestJumpShift);
        Moving += r.Moving;
        MovingMarked += r.MovingMarked;
        StationaryMarked += r.StationaryMarked;
        Privacy.Add(r.Privacy);
        Problems.insert(Problems.end(), r.Problems.begin(), r.Problems.end());
    }
    // To be called after the last Add and before anything is printed or checked, as the medians
    // and percentiles are worked out here.
    void Finish()
    {
        for (Errors& errors : ByMethod)
            Summarise(errors);
        Summarise(WigleEstimated);
        Summarise(Bound);
    }
    // Relies on the methods' enum values being their positions in the list.
    const Errors& ErrorsOf(Method method) const { return ByMethod[static_cast<std::size_t>(method)]; }
};

struct Options {
    std::vector<std::uint64_t> Seeds{1, 2, 3};
    bool PerSeed = false;
    unsigned Threads = 4;
    std::string Converter;
    std::string Only;
};

// False for an unknown argument, for an option that lacks its value because it comes last, and for
// a value out of range. main then prints the usage.
bool ParseOptions(int argc, char* argv[], Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--per-seed") {
            options.PerSeed = true;
        } else if (argument == "--seeds" && i + 1 < argc) {
            // The given list replaces the default seeds instead of extending them.
            options.Seeds.clear();
            for (const char* p = argv[++i]; *p;) {
                char* end = nullptr;
                options.Seeds.push_back(std::strtoull(p, &end, 10));
                // Nothing was converted, so the text is not a number. Without this return the loop
                // would stay at the same character for ever.
                if (end == p)
                    return false;
                // Steps over one comma: "1,2" yields 1, then 2. A comma at the very end is
                // accepted, as the loop then meets the end of the text.
                p = *end == ',' ? end + 1 : end;
            }
        } else if (argument == "--threads" && i + 1 < argc) {
            // Text that is not a number gives 0, which the range below refuses.
            const long threads = std::strtol(argv[++i], nullptr, 10);
            if (threads < 1 || threads > 64)
                return false;
            options.Threads = static_cast<unsigned>(threads);
        } else if (argument == "--only" && i + 1 < argc) {
            options.Only = argv[++i];
        } else if (argument == "--converter" && i + 1 < argc) {
            options.Converter = argv[++i];
        } else {
            return false;
        }
    }
    // An empty --seeds value leaves no seeds, and main later divides by the number of surveys.
    return !options.Seeds.empty();
}

// The converter's selections on the survey written to a file; a line for
// each access point it places elsewhere than the core.
void CompareWithConverter(const std::string& converter, const std::string& survey, const std::string& gpx,
                          const std::vector<Placements>& core, std::vector<std::string>& differences)
{
    for (const MethodInfo& method : Methods()) {
        // A method without a point selection in the converter has nothing to be compared with.
        if (!method.ConverterPoints)
            continue;
        const std::optional<Placements> placed = PlaceByConverter(converter, survey, method.ConverterPoints, gpx);
        const Placements& expected = core[static_cast<std::size_t>(method.Id)];
        // With equal sizes, finding every expected address below also proves that the converter
        // placed no others.
        if (!placed || placed->size() != expected.size()) {
            differences.push_back(std::string(method.Name) + ": the converter failed or placed another number");
            continue;
        }
        // One centimetre of difference is allowed. An address missing from the converter's result
        // is reported like a displaced one.
        for (const auto& [mac, where] : expected) {
            auto found = placed->find(mac);
            if (found == placed->end() ||
                brisolde::DistanceMetres(where.Latitude, where.Longitude, found->second.Latitude,
                                         found->second.Longitude) > 0.01)
                differences.push_back(std::string(method.Name) + ": " + mac + " placed elsewhere");
        }
    }
}

// One survey's work, in its own folder for the files it writes.
class SurveyRun {
public:
    // Keeps references to the scenario and the options, so both must outlive the run. The folder
    // must be this run's own, since the file names in it are fixed.
    SurveyRun(const Scenario& scenario, std::uint64_t seed, std::int32_t privacyAreas, const Options& options,
              const std::filesystem::path& folder)
        : scenario_(scenario), seed_(seed), privacyAreas_(privacyAreas), options_(options), folder_(folder)
    {
    }

    // Works once for each object, because the result is moved out at the end. Reading the input
    // kinds comes first: it writes the survey files that the later checks read again, and gives
    // the placements they compare.
    Result Run()
    {
        std::filesystem::create_directories(folder_);
        result_.Of = &scenario_;
        result_.ByMethod.resize(Methods().size());
        // The first entry stays 0, as the first kind is the one the others are compared with.
        result_.KindDifferences.assign(InputKinds().size(), 0);
        const SimulatedSurvey survey = SimulateSurvey(scenario_, seed_);
        const std::string scanner = ScannerExport(survey, survey.Observations);

        // Follows the order of InputKinds(), which matters: the first kind is the reference for
        // all that follows and the second is handed to Measure as the WiGLE CSV.
        std::vector<std::vector<Placements>> byKind;
        for (const InputKindInfo& kind : InputKinds())
            byKind.push_back(ReadKind(survey, kind));
        const std::vector<Placements>& placements = byKind.front();
        // Without the reference nothing can be compared. ReadKind has already noted the problem,
        // so the returned result still makes the final check fail. The folder is left for RunTasks
        // to remove.
        if (placements.empty())
            return std::move(result_);
        const Placements& estimates = placements[static_cast<std::size_t>(Method::Estimated)];
        for (std::size_t k = 1; k < byKind.size(); ++k) {
            // A kind that could not be read counts as differing for every access point, rather
            // than as no difference.
            result_.KindDifferences[k] = byKind[k].empty() ? estimates.size()
                                                           : WrittenDifferently(estimates, byKind[k][static_cast<std::size_t>(Method::Estimated)]);
        }
        result_.KindsCompared = estimates.size();

        Measure(survey, placements, byKind[1]);
        CheckOrder(survey);
        if (scenario_.GpsJumps)
            CheckJumps(survey, estimates);
        // Mixing the scenario's name into the seed gives each survey its own areas, repeatable
        // whatever the number of threads.
        if (privacyAreas_ > 0)
            result_.Privacy = CheckPrivacy(survey, scanner, privacyAreas_, seed_ * 1000003u + Hash(scenario_.Name));
        if (!options_.Converter.empty())
            CompareWithConverter(options_.Converter, Path("survey.txt"), Path("survey.gpx"), placements,
                                 result_.Problems);
        // Last, because the order check and the converter read files from this folder.
        std::filesystem::remove_all(folder_);
        return std::move(result_);
    }

private:
    // FNV-1a over the name's bytes. Written out here so that the seeds made from it do not depend
    // on the library's std::hash, whose values are not fixed.
    static std::uint64_t Hash(const char* name)
    {
        std::uint64_t hash = 14695981039346656037ull;
        // The cast keeps a byte above 127 from being sign-extended before the exclusive or. The
        // product wraps at 64 bits by design of the hash.
        for (; *name; ++name)
            hash = (hash ^ static_cast<unsigned char>(*name)) * 1099511628211ull;
        return hash;
    }

    std::string Path(const std::string& name) const { return (folder_ / name).string(); }

    // Notes a failure instead of stopping the run. CheckTargets wants no problems at all, so a
    // single call makes the program exit with 1.
    void Problem(const std::string& what)
    {
        // Room for the longest seed: 7 characters before it, 20 digits, the bracket and the null
        // make 29.
        char seed[32];
        std::snprintf(seed, sizeof seed, " (seed %llu)", static_cast<unsigned long long>(seed_));
        result_.Problems.push_back(std::string(scenario_.Name) + ": " + what + seed);
    }

    // An empty list means that the files could not be opened. Callers test for that before they
    // index by method.
    std::vector<Placements> ReadFiles(const std::vector<std::string>& paths)
    {
        brisolde::SurveyData data;
        if (!OpenAsConverter(paths, data))
            return {};
        return PlaceByCore(data);
    }

    // Writes the survey in one format and reads it back. The file stays in the folder under
    // "survey" and the kind's extension for later steps.
    std::vector<Placements> ReadKind(const SimulatedSurvey& survey, const InputKindInfo& kind)
    {
        const std::string path = Path(std::string("survey") + kind.Extension);
        bool written = false;
        switch (kind.Kind) {
        case InputKind::ScannerText:
            written = WriteTextFile(path, ScannerExport(survey, survey.Observations));
            break;
        case InputKind::WigleCsv:
            written = WriteTextFile(path, WigleCsv(survey, survey.Observations));
            break;
        case InputKind::AirodumpLog:
            written = WriteTextFile(path, AirodumpLog(survey, survey.Observations));
            break;
        case InputKind::KismetLog:
            written = WriteKismetLog(survey, survey.Observations, path);
            break;
        }
        std::vector<Placements> placed;
        if (written)
            placed = ReadFiles({path});
        // Covers both a failed write, which skips the reading, and a failed read.
        if (placed.empty())
            Problem(std::string("the ") + kind.Name + " did not write or read");
        return placed;
    }

    // Compares the placements with the true places. Which access points count as heard is decided
    // by the Estimated method on the reference kind; the other methods must have placed those too,
    // as at() throws for a missing address. fromWigle may be empty, and its errors are then left
    // out.
    void Measure(const SimulatedSurvey& survey, const std::vector<Placements>& placements,
                 const std::vector<Placements>& fromWigle)
    {
        const Placements& estimates = placements[static_cast<std::size_t>(Method::Estimated)];
        for (const AccessPoint& ap : survey.AccessPoints) {
            const auto found = estimates.find(ap.Mac);
            if (found == estimates.end())
                continue;  // never heard
            const brisolde::PositionEstimate& e = found->second.Estimate;
            // A moving access point has no single true place, so it is only checked for its mark
            // and kept out of the errors, the bound and the regions.
            if (ap.Moving) {
                ++result_.Moving;
                result_.MovingMarked += e.Moving() ? 1 : 0;
                continue;
            }
            result_.StationaryMarked += e.Moving() ? 1 : 0;
            ++result_.AccessPointsHeard;
            for (const MethodInfo& method : Methods()) {
                const Placement& placed = placements[static_cast<std::size_t>(method.Id)].at(ap.Mac);
                result_.ByMethod[static_cast<std::size_t>(method.Id)].Metres.push_back(
                    brisolde::DistanceMetres(ap.Latitude, ap.Longitude, placed.Latitude, placed.Longitude));
            }
            if (!fromWigle.empty()) {
                const Placement& w = fromWigle[static_cast<std::size_t>(Method::Estimated)].at(ap.Mac);
                result_.WigleEstimated.Metres.push_back(
                    brisolde::DistanceMetres(ap.Latitude, ap.Longitude, w.Latitude, w.Longitude));
            }
            // One bound for each access point whose error was taken, so the medians of both cover
            // the same access points.
            result_.Bound.Metres.push_back(PositionBound(ap, scenario_, survey.Route));
            result_.OneSided += e.OneSided ? 1 : 0;
            // An estimate without a radius has no region to be inside of, so it does not lower the
            // shares. Both shares therefore have the same total.
            if (e.HasRadius()) {
                ++result_.Inside68.Of;
                ++result_.Inside95.Of;
                result_.Inside68.Inside += InsideRegion(ap.Latitude, ap.Longitude, e, brisolde::EstimateConfidence::Percent68) ? 1 : 0;
                result_.Inside95.Inside += InsideRegion(ap.Latitude, ap.Longitude, e, brisolde::EstimateConfidence::Percent95) ? 1 : 0;
            }
        }
    }

    // The WiGLE CSV with its rows shuffled, against the rows in time order;
    // the survey cut into three files by time, given in each other order
    // against the order of time.
    void CheckOrder(const SimulatedSurvey& survey)
    {
        CsvRows csv = WigleCsvRows(survey, survey.Observations);
        // Gives every file the head line, so each part can be read alone. It refers to csv rather
        // than copying it, so a call after the shuffle writes the shuffled rows.
        const auto text = [&](std::size_t begin, std::size_t end) {
            std::string out = csv.Head;
            for (std::size_t i = begin; i < end; ++i)
                out += csv.Rows[i];
            return out;
        };
        const std::size_t rows = csv.Rows.size();
        std::vector<std::string> thirds;
        for (int i = 0; i < 3; ++i) {
            thirds.push_back(Path("part" + std::to_string(i) + ".csv"));
            // Multiplying before dividing makes each part end where the next begins: 10 rows are
            // cut at 0, 3, 6 and 10, and no row is lost or doubled.
            if (!WriteTextFile(thirds.back(), text(rows * static_cast<std::size_t>(i) / 3,
                                                   rows * static_cast<std::size_t>(i + 1) / 3)))
                Problem("a file cut by time did not write");
        }
        const std::vector<Placements> inOrder = ReadFiles({Path("survey.csv")});
        const std::vector<Placements> thirdsInOrder = ReadFiles(thirds);
        const auto estimated = [](const std::vector<Placements>& p) -> const Placements& {
            return p[static_cast<std::size_t>(Method::Estimated)];
        };
        // The paths differ only in their digit and so start in sorted order, which
        // next_permutation needs to go through all of them. The first step already leaves the
        // order of time, so the loop sees the other five orders and ends when it wraps round.
        std::vector<std::string> order = thirds;
        while (!thirdsInOrder.empty() && std::next_permutation(order.begin(), order.end())) {
            const std::vector<Placements> otherwise = ReadFiles(order);
            if (otherwise.empty()) {
                Problem("the files cut by time did not read");
                return;
            }
            // Grows with every order tried, so each estimate is counted up to five times.
            result_.FileOrderCompared += estimated(thirdsInOrder).size();
            result_.FileOrderDifferences += WrittenDifferently(estimated(thirdsInOrder), estimated(otherwise));
        }
        std::seed_seq seeds{static_cast<std::uint32_t>(seed_), 0x0DE5u};
        std::mt19937_64 random(seeds);
        // Reorders the rows in place, so it has to come after the files cut by time are written.
        std::shuffle(csv.Rows.begin(), csv.Rows.end(), random);
        std::vector<Placements> shuffled;
        if (WriteTextFile(Path("shuffled.csv"), text(0, rows)))
            shuffled = ReadFiles({Path("shuffled.csv")});
        // Also reports parts that did not read in the order of time, for which the loop above is
        // skipped without a word. A failed write leaves shuffled empty and ends here too.
        if (inOrder.empty() || thirdsInOrder.empty() || shuffled.empty()) {
            Problem("the order's surveys did not read");
            return;
        }
        result_.OrderCompared += estimated(inOrder).size();
        result_.ShuffledDifferences += WrittenDifferently(estimated(inOrder), estimated(shuffled));
    }

    // Each access point with a jumped observation, against its estimate
    // from the same survey without the jumps.
    void CheckJumps(const SimulatedSurvey& survey, const Placements& withJumps)
    {
        // Goes through the scanner export like the estimates it is compared with, so both have the
        // same rounding of written digits and differ only by the jumps.
        const std::vector<Placements> without = PlaceByCore(ScannerExport(survey, survey.WithoutJumps));
        const Placements& reference = without[static_cast<std::size_t>(Method::Estimated)];
        std::vector<bool> jumped(survey.AccessPoints.size(), false);
        // Needs both lists in the same order and of the same length. Exact comparison is meant: a
        // row counts as jumped as soon as either coordinate differs at all.
        for (std::size_t i = 0; i < survey.Observations.size(); ++i)
            if (survey.Observations[i].Latitude != survey.WithoutJumps[i].Latitude
                || survey.Observations[i].Longitude != survey.WithoutJumps[i].Longitude)
                jumped[static_cast<std::size_t>(survey.Observations[i].AccessPoint)] = true;
        for (std::size_t i = 0; i < survey.AccessPoints.size(); ++i) {
            const AccessPoint& ap = survey.AccessPoints[i];
            const auto before = reference.find(ap.Mac);
            const auto after = withJumps.find(ap.Mac);
            // The radius without jumps is the unit of measurement, so an access point that has
            // none cannot be judged. Moving ones are left out because their place changes anyway.
            if (!jumped[i] || ap.Moving || before == reference.end() || !before->second.Estimate.HasRadius()
                || after == withJumps.end())
                continue;
            ++result_.JumpedAccessPoints;
            const brisolde::PositionEstimate& b = before->second.Estimate;
            const brisolde::PositionEstimate& a = after->second.Estimate;
            const double radius = brisolde::RegionAt(b, brisolde::EstimateConfidence::Percent68).RadiusMetres;
            // Losing the estimate altogether counts as an infinite shift, so it fails the check
            // instead of dropping out of it.
            const double shift = a.Exists() ? brisolde::DistanceMetres(a.Latitude, a.Longitude, b.Latitude, b.Longitude)
                                            : std::numeric_limits<double>::infinity();
            // With a radius of 20 m, a shift of 15 m gives 0.75 and is within bounds, while 25 m
            // gives 1.25 and is counted as beyond.
            result_.LargestJumpShift = std::max(result_.LargestJumpShift, shift / radius);
            result_.MovedBeyondRadius += shift > radius ? 1 : 0;
        }
    }

    const Scenario& scenario_;
    const std::uint64_t seed_;
    const std::int32_t privacyAreas_;
    const Options& options_;
    const std::filesystem::path folder_;
    Result result_;
};

// One scenario, given by its index in Scenarios(), with one seed and the number of excluded areas
// to try on it.
struct Task {
    std::size_t Scenario;
    std::uint64_t Seed;
    std::int32_t PrivacyAreas;
};

// Returns the results in the order of the tasks, whichever thread finishes first. main depends on
// that to find a survey by scenario and seed.
std::vector<Result> RunTasks(const std::vector<Task>& tasks, const Options& options)
{
    // Sized before the threads start and never resized, so each thread writes its own element
    // without a lock.
    std::vector<Result> results(tasks.size());
    std::atomic<std::size_t> next{0};
    // The process number keeps programs running at the same time out of each other's files.
    const std::filesystem::path base =
        std::filesystem::temp_directory_path() / ("brisolde-simulated-" + std::to_string(getpid()));
    const auto work = [&] {
        // The atomic increment hands out each index once. A thread that finishes early takes the
        // next task, so long surveys do not hold up the rest.
        for (std::size_t i = next++; i < tasks.size(); i = next++) {
            const Task& task = tasks[i];
            SurveyRun run(Scenarios()[task.Scenario], task.Seed, task.PrivacyAreas, options,
                          base / std::to_string(i));
            results[i] = run.Run();
        }
    };
    std::vector<std::thread> threads;
    // Starts at 1 because the calling thread works as well: 4 threads and 2 tasks start one extra
    // thread.
    for (unsigned t = 1; t < std::min<unsigned>(options.Threads, static_cast<unsigned>(tasks.size())); ++t)
        threads.emplace_back(work);
    work();
    for (std::thread& thread : threads)
        thread.join();
    // Only after every thread has joined. Also clears the folders of surveys that returned early.
    std::filesystem::remove_all(base);
    return results;
}

// Writes a Markdown table of median / 90th percentile. The results must have been through Finish,
// or all these figures are 0.
void PrintTable(const std::vector<Result>& results)
{
    std::printf("| Scenario | APs |");
    for (const MethodInfo& method : Methods())
        std::printf(" %s |", method.Name);
    std::printf(" Estimated, WiGLE CSV | Bound | Inside 68 %% | Inside 95 %% |\n|---|--:|");
    // The four columns after the methods: the WiGLE estimate, the bound and the two shares. A
    // column added to the heading must be counted here.
    for (std::size_t i = 0; i < Methods().size() + 4; ++i)
        std::printf("--:|");
    std::printf("\n");
    for (const Result& r : results) {
        std::printf("| %s | %zu |", r.Of->Name, r.AccessPointsHeard);
        for (const Errors& errors : r.ByMethod)
            std::printf(" %.0f / %.0f |", errors.Median, errors.Percentile90);
        std::printf(" %.0f / %.0f |", r.WigleEstimated.Median, r.WigleEstimated.Percentile90);
        std::printf(" %.1f / %.1f |", r.Bound.Median, r.Bound.Percentile90);
        std::printf(" %.0f %% of %zu | %.0f %% |\n", 100.0 * r.Inside68.Value(), r.Inside68.Of,
                    100.0 * r.Inside95.Value());
    }
}

// Prints each target and check and whether it holds; false when one does not.
bool CheckTargets(const std::vector<Result>& results, bool comparedWithConverter)
{
    bool met = true;
    char text[512];
    // The condition is worked out before the call, so every target is printed even after one was
    // missed. met can only go from true to false.
    const auto check = [&](bool holds, const char* format, auto... values) {
        std::snprintf(text, sizeof text, format, values...);
        std::printf("%s  %s\n", holds ? "met    " : "NOT MET", text);
        met = met && holds;
    };

    std::printf("Inside the regions (of the access points with a radius; the ellipse where it is drawn):\n");
    for (const Result& r : results) {
        const double in68 = 100.0 * r.Inside68.Value();
        const double in95 = 100.0 * r.Inside95.Value();
        // Too many inside fails as well as too few, since 85 % inside the 68 % region means that
        // the regions are drawn too large. A scenario without a single radius fails.
        check(r.Inside68.Of > 0 && in68 >= 58 && in68 <= 78 && in95 >= 88 && in95 <= 98,
              "%s: %.1f %% inside 68 %% (58 to 78), %.1f %% inside 95 %% (88 to 98)", r.Of->Name, in68, in95);
    }

    std::printf("\nAccuracy against the bound (routes round the access points) and the earlier figures:\n");
    for (const Result& r : results) {
        const Errors& e = r.ErrorsOf(Method::Estimated);
        // Only for routes that pass on several sides. With a bound of 4 m / 10 m, the estimate may
        // reach 5 m / 13.5 m.
        if (r.Of->PassesOnSeveralSides)
            check(e.Median <= 1.25 * r.Bound.Median && e.Percentile90 <= 1.35 * r.Bound.Percentile90,
                  "%s: median %.2f x the bound's (<= 1.25), 90th percentile %.2f x (<= 1.35)", r.Of->Name,
                  e.Median / r.Bound.Median, e.Percentile90 / r.Bound.Percentile90);
        // Rounded to whole metres before comparing: against an earlier 12 m, 12.4 m holds and 12.6
        // m does not. A scenario whose earlier median is 0 has none to compare with.
        if (r.Of->EarlierMedian > 0)
            check(std::round(e.Median) <= r.Of->EarlierMedian && std::round(e.Percentile90) <= r.Of->EarlierPercentile90,
                  "%s: %.0f / %.0f m, no worse than the earlier %.0f / %.0f m", r.Of->Name, e.Median, e.Percentile90,
                  r.Of->EarlierMedian, r.Of->EarlierPercentile90);
    }

    std::printf("\nPrivacy:\n");
    PrivacyCount privacy;
    for (const Result& r : results)
        privacy.Add(r.Privacy);
    // The number of areas is checked too, because a survey that could not be read never tries its
    // share. A failed run contributes no points and must not pass for one with none inside.
    check(privacy.Areas >= kPrivacyAreas && privacy.FailedRuns == 0 && privacy.PointsInside == 0
              && privacy.RingPointsInside == 0,
          "over %d random excluded areas: %lld of %lld points and %lld of %lld ring points written inside one "
          "(%d runs failed)",
          privacy.Areas, static_cast<long long>(privacy.PointsInside), static_cast<long long>(privacy.Points),
          static_cast<long long>(privacy.RingPointsInside), static_cast<long long>(privacy.RingPoints),
          privacy.FailedRuns);
    // A remark only: the check above has already failed in this case.
    if (privacy.PointsInside + privacy.RingPointsInside > 0)
        std::printf("         (expected until the core leaves out the access points placed in excluded areas)\n");

    std::printf("\nOutliers:\n");
    for (const Result& r : results) {
        // Requires at least one jumped access point, or a scenario in which no jump took effect
        // would pass with nothing tested.
        if (r.Of->GpsJumps)
            check(r.JumpedAccessPoints > 0 && r.MovedBeyondRadius == 0,
                  "%s: %zu of %zu access points with a jumped fix moved by more than their 68 %% radius "
                  "(at most %.2f x it)",
                  r.Of->Name, r.MovedBeyondRadius, r.JumpedAccessPoints, r.LargestJumpShift);
        if (r.Of->MovingAccessPoints > 0)
            check(r.Moving > 0 && r.MovingMarked == r.Moving,
                  "%s: %zu of %zu moving access points marked moving", r.Of->Name, r.MovingMarked, r.Moving);
    }
    std::size_t stationaryMarked = 0;
    std::size_t stationary = 0;
    for (const Result& r : results) {
        stationaryMarked += r.StationaryMarked;
        stationary += r.AccessPointsHeard;
    }
    // Summed over all scenarios, so one stationary access point marked as moving in any of them
    // fails it.
    check(stationaryMarked == 0, "every scenario: %zu of %zu access points that stay put marked moving",
          stationaryMarked, stationary);

    std::printf("\nOrder (WiGLE CSV, to the digits written):\n");
    std::size_t shuffled = 0;
    std::size_t files = 0;
    std::size_t compared = 0;
    std::size_t filesCompared = 0;
    for (const Result& r : results) {
        shuffled += r.ShuffledDifferences;
        files += r.FileOrderDifferences;
        compared += r.OrderCompared;
        filesCompared += r.FileOrderCompared;
    }
    // Zero differences prove nothing when nothing was compared, hence the first condition here and
    // in the next check.
    check(compared > 0 && shuffled == 0, "rows shuffled: %zu of %zu estimates written otherwise", shuffled, compared);
    check(filesCompared > 0 && files == 0,
          "three files in each other order: %zu of %zu estimates written otherwise than in the order of time", files,
          filesCompared);

    std::printf("\nCost: measured by bench/convert.sh, not here.\n");

    std::printf("\nMarked seen from one side of the road (for information):\n");
    for (const Result& r : results)
        std::printf("         %s: %zu of %zu\n", r.Of->Name, r.OneSided, r.AccessPointsHeard);

    std::printf("\nInput kinds (each against the scanner export, to the digits written):\n");
    // Starts at 1, as kind 0 is the reference itself. The total is the same for every kind, since
    // a kind that failed to read still counts with all its access points.
    for (std::size_t k = 1; k < InputKinds().size(); ++k) {
        std::size_t differences = 0;
        std::size_t of = 0;
        for (const Result& r : results) {
            differences += r.KindDifferences[k];
            of += r.KindsCompared;
        }
        check(differences == 0, "%s: %zu of %zu access points placed otherwise", InputKinds()[k].Name, differences, of);
    }
    std::size_t problems = 0;
    for (const Result& r : results)
        problems += r.Problems.size();
    // Counts failed writes and reads even when no converter was given. The details follow below
    // the line.
    check(problems == 0, "%s%zu surveys or converter runs failed or differed",
          comparedWithConverter ? "with the converter's point selections: " : "", problems);
    for (const Result& r : results)
        for (const std::string& problem : r.Problems)
            std::printf("         %s\n", problem.c_str());
    return met;
}

}  // namespace

// Exits with 2 for wrong arguments or when no scenario is chosen, which keeps such a call apart
// from a missed target.
int main(int argc, char* argv[])
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: brisolde-simulate-positions [--seeds 1,2,3] [--only TEXT] [--per-seed] "
                             "[--threads N] [--converter PATH]\n");
        return 2;
    }
    std::vector<std::size_t> chosen;
    // Without --only the text is empty, which strstr finds in every name, so all scenarios are
    // chosen. The comparison is case-sensitive.
    for (std::size_t s = 0; s < Scenarios().size(); ++s)
        if (std::strstr(Scenarios()[s].Name, options.Only.c_str()))
            chosen.push_back(s);
    if (chosen.empty()) {
        std::fprintf(stderr, "no scenario's name holds \"%s\"\n", options.Only.c_str());
        return 2;
    }
    // Every survey gets its share of the excluded areas.
    const std::size_t scenarios = chosen.size();
    std::vector<Task> tasks;
    const std::size_t surveys = scenarios * options.Seeds.size();
    // Scenarios outside and seeds inside: survey k of the chosen scenario s is at s * number of
    // seeds + k, the index used twice below.
    for (const std::size_t s : chosen)
        for (const std::uint64_t seed : options.Seeds) {
            const std::size_t i = tasks.size();
            // The difference of two rounded-down running totals, so the shares add up to the whole
            // exactly. With 7 surveys the totals run 142, 285, 428 and on to 1000, giving shares
            // of 142, 143, 143 and so on.
            const auto share = static_cast<std::int32_t>(kPrivacyAreas * (i + 1) / surveys - kPrivacyAreas * i / surveys);
            tasks.push_back({s, seed, share});
        }
    const std::vector<Result> perSurvey = RunTasks(tasks, options);

    std::printf("Errors and bounds in metres, median / 90th percentile, over %zu seed(s) of %d access points each.\n\n",
                options.Seeds.size(), kAccessPoints);
    if (options.PerSeed) {
        for (std::size_t k = 0; k < options.Seeds.size(); ++k) {
            std::vector<Result> results;
            for (std::size_t s = 0; s < scenarios; ++s) {
                // A copy, since Finish changes it and the untouched surveys are pooled again
                // below.
                Result r = perSurvey[s * options.Seeds.size() + k];
                r.Finish();
                results.push_back(std::move(r));
            }
            std::printf("Seed %llu:\n\n", static_cast<unsigned long long>(options.Seeds[k]));
            PrintTable(results);
            std::printf("\n");
        }
    }
    // Pools the access points of all seeds before taking percentiles, which is not the same as
    // averaging the tables of the single seeds.
    std::vector<Result> results(scenarios);
    for (std::size_t s = 0; s < scenarios; ++s) {
        results[s].Of = &Scenarios()[chosen[s]];
        for (std::size_t k = 0; k < options.Seeds.size(); ++k)
            results[s].Add(perSurvey[s * options.Seeds.size() + k]);
        results[s].Finish();
    }
    PrintTable(results);
    std::printf("\n");
    // Judged on the pooled results alone; the tables for each seed have no part in the exit code.
    return CheckTargets(results, !options.Converter.empty()) ? 0 : 1;
}

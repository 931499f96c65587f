// What estimating every access point's position costs: opens a survey,
// orders it as Strongest does, and times a walk over its access points'
// runs of records alone and then with an estimate for each (reading each
// run strongest first), on one thread.
//
//   brisolde-bench-estimate SURVEY [REPEATS]

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "bench_measure.h"
#include "field_text.h"
#include "file_io.h"
#include "messages.h"
#include "open_survey.h"
#include "position_estimate.h"

using namespace brisolde;

namespace {

constexpr PointSelection kStrongest = PointSelection::Strongest;

// This thread's processor time: on a busy machine steadier than wall time.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The list items' runs of the ordered table, as the export walks them.
std::vector<std::span<const TSurveyPoint>> Runs(const SurveyData& survey, const SelectorList& list)
{
    std::vector<std::span<const TSurveyPoint>> runs;
    const TSurveyPoint* const table = survey.PointTable.get();
    std::int32_t cursor = 0;
    for (const SelectorItem& item : list) {
        const std::int32_t begin = cursor;
        while (cursor < survey.PointCount && ItemIsFor(item.Text, FieldText(table[cursor].MAC)))
            ++cursor;
        runs.emplace_back(table + begin, table + cursor);
    }
    return runs;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SURVEY [REPEATS]\n", argv[0]);
        return 2;
    }
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 5;
    ReadResult read = ReadWholeFile(argv[1]);
    if (read.Status != ReadStatus::Ok) {
        std::fprintf(stderr, "%s\n", CannotOpenMessage(argv[1], read.Status).c_str());
        return 1;
    }
    SurveyData survey;
    SelectorList list;
    std::vector<SurveyInput> inputs;
    inputs.push_back({argv[1], std::move(read.Bytes)});
    const SurveyOpenResult opened = OpenSurveys(survey, list, std::move(inputs), kStrongest, LoadOptions());
    if (opened.Status != OpenStatus::Opened) {
        std::fprintf(stderr, "%s\n", SurveyOpenMessage(opened, survey.FileNames).c_str());
        return 1;
    }

    double bestWalk = 1e9;
    double bestEstimates = 1e9;
    double bestProcessor = 1e9;
    std::int64_t estimated = 0;
    std::int64_t used = 0;
    for (int r = 0; r < repeats; ++r) {
        const auto t0 = Clock::now();
        const std::vector<std::span<const TSurveyPoint>> runs = Runs(survey, list);
        const auto t1 = Clock::now();
        PositionEstimator estimator;
        estimated = used = 0;
        const double p1 = ThreadSeconds();
        for (const std::span<const TSurveyPoint> run : runs) {
            const PositionEstimate estimate = estimator.EstimateStrongestFirst(run);
            estimated += estimate.Exists() ? 1 : 0;
            used += estimate.Observations;
        }
        const auto t2 = Clock::now();
        bestProcessor = std::min(bestProcessor, ThreadSeconds() - p1);
        bestWalk = std::min(bestWalk, Seconds(t0, t1));
        bestEstimates = std::min(bestEstimates, Seconds(t1, t2));
    }
    std::printf("%d records, %zu access points, %lld estimated from %lld observations\n", survey.PointCount,
                list.size(), static_cast<long long>(estimated), static_cast<long long>(used));
    std::printf("best of %d: walk over the runs %.3f s, estimates %.3f s (processor %.3f s, %.0f ns a record)\n",
                repeats, bestWalk, bestEstimates, bestProcessor, bestProcessor * 1e9 / std::max(1, survey.PointCount));
    return 0;
}

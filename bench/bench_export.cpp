// Opens a survey once, then times the export alone for each format and point
// selection: formatting into a sink that drops the bytes, and the same into
// a checked save (write, sync, rename) of a file.
//
//   brisolde-bench-export SURVEY [OUTPUT_FILE] [REPEATS] [THREADS] [CASE]
//
// THREADS 1 times the single-threaded export; 0 (the default) lets the
// export use every core. CASE ("pcx5 all", "kml", ...) picks the cases whose
// name begins with it.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_measure.h"
#include "file_io.h"
#include "map_export.h"
#include "open_survey.h"
#include "point_order.h"
#include "messages.h"

using namespace brisolde;

namespace {

class CountingSink final : public ByteSink {
public:
    bool Put(std::string_view bytes) override
    {
        Bytes += bytes.size();
        return true;
    }
    std::size_t Bytes = 0;
};

struct Case {
    const char* Name;
    OutputFormat Format;
    std::int32_t Selection;
};

constexpr Case kCases[] = {
    {"old all", OutputFormat::OldAtlas, 0},  {"new all", OutputFormat::NewAtlas, 0},
    {"pcx5 all", OutputFormat::Pcx5, 0},     {"pcx5 first", OutputFormat::Pcx5, 1},
    {"pcx5 strongest", OutputFormat::Pcx5, 2}, {"kml all", OutputFormat::Kml, 0},
    {"gpx all", OutputFormat::Gpx, 0},       {"geojson all", OutputFormat::GeoJson, 0},
    {"kmz all", OutputFormat::Kmz, 0},
};

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SURVEY [OUTPUT_FILE] [REPEATS] [THREADS] [CASE]\n", argv[0]);
        return 2;
    }
    const std::string output = argc > 2 ? argv[2] : std::string("/tmp/brisolde-bench-export.out");
    const int repeats = argc > 3 ? std::atoi(argv[3]) : 3;
    const unsigned threads = argc > 4 ? static_cast<unsigned>(std::atoi(argv[4])) : 0;
    const std::string only = argc > 5 ? argv[5] : std::string();

    ReadResult read = ReadWholeFile(argv[1]);
    if (read.Status != ReadStatus::Ok) {
        std::fprintf(stderr, "%s\n", CannotOpenMessage(argv[1], read.Status).c_str());
        return 1;
    }
    const std::size_t fileSize = read.Bytes.size();
    SurveyData survey;
    SelectorList list;
    const auto t0 = Clock::now();
    OpenSurvey(survey, list, std::move(read.Bytes), PointSelection::All);
    std::printf("open %.3f s, %d records, %zu access points, peak after open %.1f MB\n", Seconds(t0, Clock::now()),
                survey.PointCount, list.size(), PeakKiB() / 1024.0);

    for (const Case& c : kCases) {
        if (std::string(c.Name).rfind(only, 0) != 0)
            continue;
        ExportOptions options;
        options.OutputFormat = c.Format;
        options.PointSelection = PointSelection(c.Selection);
        // The re-sort for the selection is the read side's work: done first.
        {
            CountingSink sink;
            WriteMapFile(survey, list, options, sink, threads);
        }
        // WriteMapFile sorts the table for the selection first; here it is
        // already in that order, which is what the converter leaves.
        double bestSort = 1e9;
        for (int r = 0; r < repeats; ++r) {
            const auto q0 = Clock::now();
            SortPoints(survey.PointTable.get(), survey.PointCount, PointSelection(c.Selection));
            bestSort = std::min(bestSort, Seconds(q0, Clock::now()));
        }
        double bestFormat = 1e9;
        double bestSave = 1e9;
        double bestCommit = 1e9;
        std::size_t bytes = 0;
        for (int r = 0; r < repeats; ++r) {
            CountingSink sink;
            const auto f0 = Clock::now();
            WriteMapFile(survey, list, options, sink, threads);
            const auto f1 = Clock::now();
            bytes = sink.Bytes;
            bestFormat = std::min(bestFormat, Seconds(f0, f1));

            FileSaver saver;
            const auto s0 = Clock::now();
            if (!saver.Open(output)) {
                std::fprintf(stderr, "%s\n", CannotCreateMessage(output, saver.Error()).c_str());
                return 1;
            }
            const MapFileResult result = WriteMapFile(survey, list, options, saver, threads);
            const auto s1 = Clock::now();
            if (result.SinkFailed || !saver.Commit()) {
                std::fprintf(stderr, "%s\n", CannotCreateMessage(output, saver.Error()).c_str());
                return 1;
            }
            const auto s2 = Clock::now();
            bestSave = std::min(bestSave, Seconds(s0, s2));
            bestCommit = std::min(bestCommit, Seconds(s1, s2));
        }
        std::printf("%-15s %7.1f MB: re-sort %.3f s, +format %.3f s (%6.1f MB/s), +write+sync %.3f s "
                    "(sync+rename %.3f s)\n",
                    c.Name, bytes / 1e6, bestSort, bestFormat, bytes / 1e6 / bestFormat, bestSave, bestCommit);
    }
    std::printf("peak memory %.1f MB (%.2f x the file)\n", PeakKiB() / 1024.0,
                PeakKiB() * 1024.0 / static_cast<double>(fileSize));
    return 0;
}

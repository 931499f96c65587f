// Opens a survey as the program does (read, parse, sort, list) and
// prints the time of each step and the peak memory. For an SQLite survey
// "read" is its opening and check, "parse" the reading of its rows.
//
//   brisolde-bench-open SURVEY [POINT_SELECTION] [REPEATS]

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_measure.h"
#include "file_io.h"
#include "open_survey.h"
#include "point_order.h"
#include "messages.h"
#include "survey_file.h"

using namespace brisolde;

// Times the stages of an open separately, with each round starting again from the file with a
// fresh survey and list. What was read moves into the inputs, LoadSurveys fills the survey's table
// from it, SortPoints orders that table, and the list is then filled from the ordered records. A
// failed read ends the run with 1, while the outcome of the load is only printed with the round's
// figures.
int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SURVEY [POINT_SELECTION] [REPEATS]\n", argv[0]);
        return 2;
    }
    const int selection = argc > 2 ? std::atoi(argv[2]) : 0;
    const int repeats = argc > 3 ? std::atoi(argv[3]) : 1;
    double best = 1e9;
    for (int r = 0; r < repeats; ++r) {
        const auto t0 = Clock::now();
        SurveyFileRead read = ReadSurveyFile(argv[1]);
        if (read.Status != ReadStatus::Ok) {
            const std::string message = read.Status == ReadStatus::Refused ? read.Message
                                                                            : CannotOpenMessage(argv[1], read.Status, read.Error);
            std::fprintf(stderr, "%s\n", message.c_str());
            return 1;
        }
        // An SQLite survey is not read into memory: its size on disk counts.
        std::ifstream sized(argv[1], std::ios::binary | std::ios::ate);
        // Taken before the input is moved away below. The stream was opened at its end, so its
        // position is the file's size.
        const std::size_t fileSize = read.Input.Database ? static_cast<std::size_t>(sized.tellg()) : read.Input.Bytes.size();
        const auto t1 = Clock::now();
        SurveyData survey;
        SelectorList list;
        std::vector<SurveyInput> inputs;
        inputs.push_back(std::move(read.Input));
        const SurveyOpenResult result = LoadSurveys(survey, std::move(inputs), LoadOptions());
        const auto t2 = Clock::now();
        SortPoints(survey.PointTable.get(), survey.PointCount, PointSelection(selection));
        const auto t3 = Clock::now();
        FillSelectorBox(list, survey.PointTable.get(), survey.PointCount);
        const auto t4 = Clock::now();
        const double total = Seconds(t0, t4);
        // Keeps the smallest total; 1e9 seconds stands above any real round, so the first one
        // replaces it.
        best = total < best ? total : best;
        // Set by hand from the filled list, before the summary text below is made from it.
        survey.Summary.AccessPoints = list.size();
        std::printf("file %.1f MB, %d records, %zu access points, %s\n", fileSize / 1e6, survey.PointCount,
                    list.size(), result.Status == OpenStatus::Opened ? "opened" : SurveyOpenMessage(result, survey.FileNames).c_str());
        std::printf("%s\n", SurveySummaryText(survey.Summary, survey.FileNames).c_str());
        std::printf("read %.3f s, parse %.3f s, sort %.3f s, list %.3f s, total %.3f s\n", Seconds(t0, t1),
                    Seconds(t1, t2), Seconds(t2, t3), Seconds(t3, t4), total);
        // The peak covers the whole process so far, so a later round can't show less than an
        // earlier one. With 204800 KiB and a file of 104857600 bytes this prints 200.0 MB and 2.00
        // x.
        std::printf("peak memory %.1f MB (%.2f x the file)\n", PeakKiB() / 1024.0,
                    PeakKiB() * 1024.0 / static_cast<double>(fileSize));
    }
    if (repeats > 1)
        std::printf("best total %.3f s\n", best);
    return 0;
}

// What the exclusions read with a survey cost: the open (parse, sort,
// list) without any, and with ten areas and twenty SSID patterns, best of
// REPEATS each, taken in turns. MODE "none" or "with" runs one of them only,
// for counting instructions under callgrind; "away" is "with" with the
// areas a degree south of the generated surveys, as a surveyor's home
// usually lies at one end of a drive rather than all over it.
//
//   brisolde-bench-exclusions SURVEY [REPEATS] [both|none|with|away]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_measure.h"
#include "messages.h"
#include "open_survey.h"
#include "survey_file.h"

using namespace brisolde;

namespace {

// Circles where the generated surveys lie (47.4 to 47.8 N, 90.8 to 91.1 W),
// so that the trigonometry runs for the observations in their bands, and
// patterns of the kinds users write, leading '*' included.
ReadExclusions TenAreasTwentyPatterns(double southward)
{
    ReadExclusions exclusions;
    for (int i = 0; i < 10; ++i)
        exclusions.Areas.push_back(
            {"area " + std::to_string(i), 47.42 + 0.04 * i - southward, -91.08 + 0.03 * i, 150.0 + 90 * i});
    for (const char* pattern : {"*_guest", "HP-Print-*", "DIRECT-*", "*iPhone*", "Tesla*", "AndroidAP????",
                                "Galaxy-*", "*-5G", "xfinitywifi", "attwifi", "NETGEAR??", "linksys*", "*Hotspot*",
                                "MySpectrumWiFi*", "Verizon-*", "home-?????", "*camper*", "Office*Printer",
                                "*car*", "TP-Link_????"})
        exclusions.SsidPatterns.push_back(pattern);
    return exclusions;
}

// One open from the file; its time without the read.
double TimedOpen(const char* path, const ReadExclusions& exclusions, SurveySummary& summary)
{
    SurveyFileRead read = ReadSurveyFile(path);
    if (read.Status != ReadStatus::Ok) {
        std::fprintf(stderr, "%s\n", CannotOpenMessage(path, read.Status, read.Error).c_str());
        std::exit(1);
    }
    std::vector<SurveyInput> inputs;
    inputs.push_back(std::move(read.Input));
    LoadOptions options;
    options.Exclusions = exclusions;
    SurveyData survey;
    SelectorList list;
    const auto start = Clock::now();
    OpenSurveys(survey, list, std::move(inputs), PointSelection::All, options);
    const double seconds = Seconds(start, Clock::now());
    summary = survey.Summary;
    return seconds;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SURVEY [REPEATS] [both|none|with]\n", argv[0]);
        return 2;
    }
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 5;
    const std::string mode = argc > 3 ? argv[3] : "both";
    ReadExclusions none;
    none.KeepNoMap = true;  // nothing at all is left out
    const ReadExclusions with = TenAreasTwentyPatterns(mode == "away" ? 1 : 0);
    double bestNone = 1e9;
    double bestWith = 1e9;
    SurveySummary summaryNone;
    SurveySummary summaryWith;
    for (int r = 0; r < repeats; ++r) {
        if (mode == "both" || mode == "none")
            bestNone = std::min(bestNone, TimedOpen(argv[1], none, summaryNone));
        if (mode != "none")
            bestWith = std::min(bestWith, TimedOpen(argv[1], with, summaryWith));
    }
    if (mode == "both" || mode == "none")
        std::printf("without exclusions: best %.3f s; %s\n", bestNone, SurveySummaryText(summaryNone, {}).c_str());
    if (mode != "none")
        std::printf("10 areas, 20 patterns: best %.3f s; %s\n", bestWith, SurveySummaryText(summaryWith, {}).c_str());
    if (mode == "both")
        std::printf("cost of the exclusions: %+.1f%% of the open\n", (bestWith / bestNone - 1) * 100);
    return 0;
}

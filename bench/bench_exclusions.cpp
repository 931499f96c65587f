// What the exclusions read with a survey cost: the open (parse, sort,
// list) without any, and with ten areas and twenty SSID patterns, best of
// REPEATS each, taken in turns, and the same with the areas a degree south
// of the generated surveys ("away"), as a surveyor's home usually lies at
// one end of a drive rather than all over it. MODE "none", "with" or "away"
// runs one of them only, for counting instructions under callgrind, and so
// does "default", the first start's reading (networks marked _nomap left
// out, nothing else).
//
//   brisolde-bench-exclusions SURVEY [REPEATS] [both|none|default|with|away|many]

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

// Many small circles over the surveys' box, as a list of every home in a
// town would be.
ReadExclusions ManyAreas(int count)
{
    ReadExclusions exclusions;
    std::uint64_t state = 12345;
    const auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    for (int i = 0; i < count; ++i)
        exclusions.Areas.push_back({"", 47.4 + 0.4 * next(), -91.1 + 0.3 * next(), 5.0 + 45 * next()});
    return exclusions;
}

struct Times {
    double Wall = 1e9;
    double Cpu = 1e9;  // of every thread: what the wall time would be on a quiet machine, with one core
};

// One open from the file; its times without the read.
Times TimedOpen(const char* path, const ReadExclusions& exclusions, SurveySummary& summary)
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
    const double cpuStart = ProcessCpuSeconds();
    OpenSurveys(survey, list, std::move(inputs), PointSelection::All, options);
    const Times times{Seconds(start, Clock::now()), ProcessCpuSeconds() - cpuStart};
    summary = survey.Summary;
    return times;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SURVEY [REPEATS] [both|none|default|with|away|many]\n", argv[0]);
        return 2;
    }
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 5;
    const std::string mode = argc > 3 ? argv[3] : "both";
    struct Case {
        const char* Name;
        const char* Title;
        ReadExclusions Exclusions;
        Times Best{};
        SurveySummary Summary{};
    };
    ReadExclusions none;
    none.KeepNoMap = true;  // nothing at all is left out
    std::vector<Case> cases{{"none", "without exclusions", none},
                            {"default", "the default (_nomap left out)", ReadExclusions()},
                            {"with", "10 areas in the drive, 20 patterns", TenAreasTwentyPatterns(0)},
                            {"away", "10 areas a degree away, 20 patterns", TenAreasTwentyPatterns(1)},
                            {"many", "100,000 small areas over the drive", ManyAreas(100000)}};
    for (int r = 0; r < repeats; ++r)
        for (Case& c : cases)
            if (mode == "both" || mode == c.Name)
            {
                const Times times = TimedOpen(argv[1], c.Exclusions, c.Summary);
                c.Best = {std::min(c.Best.Wall, times.Wall), std::min(c.Best.Cpu, times.Cpu)};
            }
    for (const Case& c : cases) {
        if (mode != "both" && mode != c.Name)
            continue;
        std::printf("%s: best %.3f s wall, %.3f s CPU", c.Title, c.Best.Wall, c.Best.Cpu);
        if (mode == "both" && &c != &cases.front())
            std::printf(" (%+.1f%%, %+.1f%% of the open)", (c.Best.Wall / cases.front().Best.Wall - 1) * 100,
                        (c.Best.Cpu / cases.front().Best.Cpu - 1) * 100);
        std::printf("; %s\n", SurveySummaryText(c.Summary, {}).c_str());
    }
    return 0;
}

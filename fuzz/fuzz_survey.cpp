// Feeds arbitrary bytes through line splitting, parsing, ordering for every
// point selection and list building, and checks what the rest of the program
// relies on.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "open_survey.h"
#include "point_order.h"

using namespace brisolde;

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

template <std::size_t N>
void RequireTerminated(const char (&field)[N])
{
    Require(std::memchr(field, '\0', N) != nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SurveyData survey;
    SelectorList list;
    for (std::int32_t selection = 0; selection <= 3; ++selection) {
        OpenSurvey(survey, list, std::string(reinterpret_cast<const char*>(data), size), selection);
        Require(survey.PointCount >= 0 && static_cast<std::size_t>(survey.PointCount) <= survey.SlotCount);
        Require(list.size() <= static_cast<std::size_t>(survey.PointCount));
        const SortMode mode = SortModeFor(selection);
        for (std::int32_t i = 0; i < survey.PointCount; ++i) {
            const TSurveyPoint& p = survey.PointTable[i];
            RequireTerminated(p.Latitude);
            RequireTerminated(p.Longitude);
            RequireTerminated(p.SSID);
            RequireTerminated(p.MAC);
            RequireTerminated(p.Time);
            Require(p.MAC[0] != '\0' && p.SSID[0] != '\0');
            if (i > 0) {
                // The word-at-a-time ordering must agree with a plain byte-wise one.
                const TSurveyPoint& q = survey.PointTable[i - 1];
                Require(ComparePoints(q, p, mode) <= 0);
                const int ssid = CompareTextNoCase(q.SSID, p.SSID);
                Require(ssid <= 0);
                if (ssid == 0) {
                    const int mac = CompareTextNoCase(q.MAC, p.MAC);
                    Require(mac <= 0);
                    if (mac == 0 && mode == SortMode::Time)
                        Require(std::strcmp(q.Time, p.Time) <= 0);
                }
            }
        }
        std::size_t item = 0;
        for (std::int32_t i = 0; i < survey.PointCount; ++i) {
            const TSurveyPoint& p = survey.PointTable[i];
            if (i > 0 && CompareTextNoCase(p.MAC, survey.PointTable[i - 1].MAC) == 0)
                continue;
            Require(item < list.size());
            const std::string& text = list[item++].Text;
            const std::size_t macLength = std::strlen(p.MAC);
            Require(text.size() > macLength && text.compare(0, macLength, p.MAC) == 0 && text[macLength] == ' ');
        }
        Require(item == list.size());
        CheckAllItems(list, selection % 2 == 0);
    }
    return 0;
}

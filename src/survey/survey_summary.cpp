/*
 * Words the counts gathered while surveys were opened as English phrases for the user.
 * SurveySummaryParts builds the phrases in a fixed order, and SurveySummaryText joins them into
 * one line. Counts go through the caller's formatter when there is one; line and row numbers do
 * not.
 */
#include "survey_summary.h"

namespace brisolde {

namespace {

std::string PlainCount(std::uint64_t n)
{
    return std::to_string(n);
}

}  // namespace

std::vector<std::string> SurveySummaryParts(const SurveySummary& summary, const std::vector<std::string>& fileNames,
                                            CountText countText)
{
    // Without a countText the plain digits are used, so the calls below need no check.
    const CountText number = countText ? countText : PlainCount;
    const auto Count = [number](std::uint64_t n, const char* one, const char* many) {
        // Just 1 takes the singular; 0 reads "0 observations".
        return number(n) + ' ' + (n == 1 ? one : many);
    };
    std::vector<std::string> parts;
    // Added even when both counts are 0, so the list is never empty.
    parts.push_back(Count(summary.Observations, "observation", "observations") + ", "
                    + Count(summary.AccessPoints, "access point", "access points"));
    if (summary.NoFixLeftOut)
        parts.push_back(Count(summary.NoFixLeftOut, "observation", "observations") + " without a GPS fix left out");
    if (summary.OtherRadioRows)
        parts.push_back(Count(summary.OtherRadioRows, "Bluetooth and cell row", "Bluetooth and cell rows")
                        + " skipped");
    if (summary.ClientRows)
        parts.push_back(Count(summary.ClientRows, "client row", "client rows") + " skipped");
    if (summary.FoldedPackets)
        parts.push_back(Count(summary.FoldedPackets, "packet", "packets") + " folded into one observation per second");
    if (summary.UnreadableRows) {
        std::string part = Count(summary.UnreadableRows, "unreadable row", "unreadable rows") + " skipped (first ";
        // The default index -1 becomes a huge value here, so the range check below also turns it
        // away and no file is named.
        const auto file = static_cast<std::size_t>(summary.FirstUnreadableFile);
        if (fileNames.size() > 1 && file < fileNames.size())
            part += "in " + fileNames[file] + ' ';
        part += (summary.FirstUnreadableInTable ? "at row " : "at line ") + std::to_string(summary.FirstUnreadableLine)
                + ')';
        parts.push_back(std::move(part));
    }
    for (const SurveySummary::UncleanFile& unclean : summary.UncleanFiles) {
        const auto file = static_cast<std::size_t>(unclean.File);
        // An index past the names yields an empty name instead of a read outside the vector.
        const std::string name = file < fileNames.size() ? fileNames[file] : std::string();
        parts.push_back(name + " was not closed cleanly; read as " + unclean.Writer + " last committed it");
    }
    return parts;
}

std::string SurveySummaryText(const SurveySummary& summary, const std::vector<std::string>& fileNames,
                              CountText countText)
{
    std::string text;
    for (const std::string& part : SurveySummaryParts(summary, fileNames, countText)) {
        if (!text.empty())
            text += "; ";
        text += part;
    }
    return text;
}

}  // namespace brisolde

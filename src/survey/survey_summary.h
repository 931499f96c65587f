#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brisolde {

// What opening the surveys found, for the summary shown after an open.
struct SurveySummary {
    std::uint64_t Observations = 0;    // records in the table
    std::uint64_t AccessPoints = 0;    // items of the list
    std::uint64_t NoFixLeftOut = 0;    // observations without a GPS fix, not read
    std::uint64_t OtherRadioRows = 0;  // Bluetooth, cell and other rows that are not Wi-Fi
    std::uint64_t ClientRows = 0;      // rows of Wi-Fi clients, not access points
    std::uint64_t FoldedPackets = 0;   // packets folded into one observation per second
    std::uint64_t UnreadableRows = 0;  // rows skipped because they could not be read
    std::int32_t FirstUnreadableFile = -1;  // index into the file names
    std::uint64_t FirstUnreadableLine = 0;  // one-based physical line where that row starts
    bool FirstUnreadableInTable = false;    // that "line" is a row of a database table
    // Databases whose writer stopped in the middle of a change: each was read
    // as its writer last committed it.
    struct UncleanFile {
        std::uint32_t File;   // index into the file names
        std::string Writer;   // "Kismet"
    };
    std::vector<UncleanFile> UncleanFiles;

    // Counts an unreadable row, keeping where the first one was.
    void AddUnreadable(std::int32_t file, std::uint64_t line, bool inTable = false)
    {
        if (UnreadableRows++ == 0) {
            FirstUnreadableFile = file;
            FirstUnreadableLine = line;
            FirstUnreadableInTable = inTable;
        }
    }
};

// How a count is written: plain digits unless the caller groups them.
using CountText = std::string (*)(std::uint64_t count);

// The summary's parts: "N observations, M access points" always, then each
// count that is not 0 ("12 observations without a GPS fix left out", "40
// Bluetooth and cell rows skipped", "7 client rows skipped", "900 packets
// folded into one observation per second", "3 unreadable rows skipped (first
// at line 57)", naming the file when several were opened; "at row 57" for a
// database table), then "PATH was not closed cleanly; read as Kismet last
// committed it" for each such file. Singular for 1. The counts are written
// by `countText` (the line number stays plain).
std::vector<std::string> SurveySummaryParts(const SurveySummary& summary, const std::vector<std::string>& fileNames,
                                            CountText countText = nullptr);

// The parts joined by "; ".
std::string SurveySummaryText(const SurveySummary& summary, const std::vector<std::string>& fileNames,
                              CountText countText = nullptr);

}  // namespace brisolde

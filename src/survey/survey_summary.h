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
    std::uint64_t AreaLeftOut = 0;     // observations inside an excluded area
    std::uint64_t NoMapLeftOut = 0;    // access points whose SSID asks not to be mapped
    std::uint64_t NameLeftOut = 0;     // access points whose SSID matches an excluded pattern
    std::uint64_t PlacedInAreaLeftOut = 0;  // access points estimated inside an excluded area, or near enough
    std::uint64_t OtherRadioRows = 0;  // Bluetooth, cell and other rows that are not Wi-Fi
    bool BluetoothRead = false;        // Bluetooth rows were read: OtherRadioRows are cells and others
    std::uint64_t ClientRows = 0;      // rows of Wi-Fi clients, not access points
    std::uint64_t FoldedPackets = 0;   // packets folded into one observation per second
    std::uint64_t UnreadableRows = 0;  // rows skipped because they could not be read
    std::uint64_t UnreadableDates = 0; // observations kept without the date they name (day and month undecided)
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

    // Adds the counts of a part of a file read after those already counted.
    void AddCounts(const SurveySummary& part)
    {
        NoFixLeftOut += part.NoFixLeftOut;
        OtherRadioRows += part.OtherRadioRows;
        ClientRows += part.ClientRows;
        if (part.UnreadableRows && !UnreadableRows) {
            FirstUnreadableFile = part.FirstUnreadableFile;
            FirstUnreadableLine = part.FirstUnreadableLine;
            FirstUnreadableInTable = part.FirstUnreadableInTable;
        }
        UnreadableRows += part.UnreadableRows;
    }
};

}  // namespace brisolde

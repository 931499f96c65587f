#pragma once

#include <cstdint>

namespace brisolde {

// What opening the surveys found, for the summary shown after an open.
struct SurveySummary {
    std::uint64_t Observations = 0;    // records in the table
    std::uint64_t AccessPoints = 0;    // items of the list
    std::uint64_t NoFixLeftOut = 0;    // observations without a GPS fix, not read
    std::uint64_t OtherRadioRows = 0;  // Bluetooth, cell and other rows that are not Wi-Fi
    std::uint64_t UnreadableRows = 0;  // rows skipped because they could not be read
    std::int32_t FirstUnreadableFile = -1;  // index into the file names
    std::uint64_t FirstUnreadableLine = 0;  // one-based physical line where that row starts

    // Counts an unreadable row, keeping where the first one was.
    void AddUnreadable(std::int32_t file, std::uint64_t line)
    {
        if (UnreadableRows++ == 0) {
            FirstUnreadableFile = file;
            FirstUnreadableLine = line;
        }
    }
};

}  // namespace brisolde

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "survey_point.h"

namespace brisolde {

// The distinct capability texts a reader meets ("[WPA2-PSK-CCMP][ESS]"),
// numbered from 1 in the order first met: a record names its text by the
// number (TSurveyPoint::Capabilities), 0 for none. A table may start from
// the texts already known, which keep their numbers.
class CapabilityTable {
public:
    CapabilityTable() = default;
    explicit CapabilityTable(const std::vector<std::string>& known);

    // The number of `text`, which is added when new; 0 for a text longer
    // than any Android writes, and once the table holds as many texts as a
    // record can number (so a file cannot make the table large).
    std::uint16_t Number(std::string_view text);

    const std::vector<std::string>& Texts() const { return texts_; }

private:
    std::vector<std::string> texts_;
    std::unordered_map<std::string, std::uint16_t> numbers_;
};

inline constexpr std::size_t kMostCapabilityTexts = 0xFFFF;
inline constexpr std::size_t kLongestCapabilityText = 256;

// Adds the texts of `part` that `into` lacks, in their order, and returns
// the number in `into` of each number of `part` (0 stays 0; a text past the
// limit gets 0). Empty when every number stays as it is.
std::vector<std::uint16_t> MergeCapabilityTexts(std::vector<std::string>& into, const std::vector<std::string>& part);

// Gives the records their numbers in the merged table.
void RenumberCapabilities(TSurveyPoint* records, std::size_t count, const std::vector<std::uint16_t>& numbers);

// The text a record names, empty for none.
std::string_view CapabilityText(const std::vector<std::string>& texts, const TSurveyPoint& point);

}  // namespace brisolde

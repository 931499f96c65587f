/*
 * Gives each distinct text a small number and carries those numbers across a merge of two lists.
 * MergeCapabilityTexts builds the combined list and a translation from old numbers to new, which
 * RenumberCapabilities must then apply once to the records of the added part. CapabilityText reads
 * a number back through the merged list.
 */
#include "capability_table.h"

namespace brisolde {

CapabilityTable::CapabilityTable(const std::vector<std::string>& known)
{
    for (const std::string& text : known)
        Number(text);
}

std::uint16_t CapabilityTable::Number(std::string_view text)
{
    if (text.size() > kLongestCapabilityText)
        return 0;
    // Few distinct texts, looked up only when a reader's memo of the last
    // ones misses.
    const std::string key(text);
    // Looked up before the limit is tested, so a full table still numbers the texts it holds.
    if (const auto found = numbers_.find(key); found != numbers_.end())
        return found->second;
    if (texts_.size() >= kMostCapabilityTexts)
        return 0;
    texts_.push_back(key);
    // The size after the push is the number, so text n sits at index n - 1.
    const auto number = static_cast<std::uint16_t>(texts_.size());
    numbers_.emplace(key, number);
    return number;
}

std::vector<std::uint16_t> MergeCapabilityTexts(std::vector<std::string>& into, const std::vector<std::string>& part)
{
    CapabilityTable merged(into);
    std::vector<std::uint16_t> numbers(part.size() + 1, 0);
    bool same = true;
    for (std::size_t i = 0; i < part.size(); ++i) {
        // With A, B in `into` and B, C in `part`, the result is {0, 2, 3}.
        numbers[i + 1] = merged.Number(part[i]);
        same = same && numbers[i + 1] == i + 1;
    }
    into = merged.Texts();
    if (same)
        numbers.clear();
    return numbers;
}

void RenumberCapabilities(TSurveyPoint* records, std::size_t count, const std::vector<std::uint16_t>& numbers)
{
    if (numbers.empty())
        return;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint16_t number = records[i].Capabilities;
        records[i].Capabilities = number < numbers.size() ? numbers[number] : 0;
    }
}

std::string_view CapabilityText(const std::vector<std::string>& texts, const TSurveyPoint& point)
{
    const std::size_t number = point.Capabilities;
    return number >= 1 && number <= texts.size() ? std::string_view(texts[number - 1]) : std::string_view();
}

}  // namespace brisolde

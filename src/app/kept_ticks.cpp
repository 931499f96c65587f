/*
 * Carries unticked MACs from one list to another: the constructor collects them, and ApplyTo
 * overwrites every tick of the new list from that set. Each list must come with the survey it was
 * made from, because the MAC is read through FirstRecord.
 */
#include "kept_ticks.h"

#include <cstring>

#include "ascii.h"

namespace brisolde {

namespace {

// The MAC of an item's first record, folded as the core folds letter case.
std::string FoldedMac(const SurveyData& survey, const SelectorItem& item)
{
    const TSurveyPoint& first = survey.PointTable[static_cast<std::size_t>(item.FirstRecord)];
    // strnlen stops at the end of the field when no terminator comes before it.
    std::string mac(first.MAC, strnlen(first.MAC, sizeof first.MAC));
    for (char& c : mac)
        c = static_cast<char>(FoldUpper(static_cast<unsigned char>(c)));
    return mac;
}

}  // namespace

KeptTicks::KeptTicks(const SurveyData& survey, const SelectorList& items)
{
    for (const SelectorItem& item : items) {
        if (!item.Checked)
            unticked_.insert(FoldedMac(survey, item));
    }
}

void KeptTicks::ApplyTo(const SurveyData& survey, SelectorList& items) const
{
    for (SelectorItem& item : items)
        item.Checked = unticked_.empty() || !unticked_.contains(FoldedMac(survey, item));
}

}  // namespace brisolde

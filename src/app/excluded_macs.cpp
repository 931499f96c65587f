/*
 * Clears the tick of the items that match one of the given MACs and leaves other ticks alone.
 */
#include "excluded_macs.h"

namespace brisolde {

void UntickExcludedMacs(SelectorList& list, const std::vector<std::string>& macs)
{
    for (const std::string& mac : macs) {
        for (SelectorItem& item : list) {
            if (ItemIsFor(item.Text, mac))
                item.Checked = false;
        }
    }
}

}  // namespace brisolde

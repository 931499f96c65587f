#pragma once

#include <string>
#include <vector>

#include "selector_list.h"

namespace brisolde {

// Unticks the items for each of `macs` (as ItemIsFor matches them): the
// converter's --exclude.
void UntickExcludedMacs(SelectorList& list, const std::vector<std::string>& macs);

}  // namespace brisolde

#pragma once

#include <memory>

namespace brisolde {

class MapWriter;
struct ExportContext;

// WiGLE CSV 1.6, as WiGLE takes uploads: its version line naming this
// program, the header line, then one WIFI row per observation with a valid
// position, a valid date and time and a signal reading. The capabilities
// text read from a WiGLE survey is written back as it was; other surveys get
// one made from the security class.
std::unique_ptr<MapWriter> MakeWigleCsvWriter(const ExportContext& context);

}  // namespace brisolde

#pragma once

#include <memory>

#include "package_sink.h"

namespace brisolde {

// KMZ: the KML document as doc.kml, the first member of a zip archive, with
// the files it refers to after it.
std::unique_ptr<PackageSink> MakeKmzPackage(ByteSink& file);

}  // namespace brisolde

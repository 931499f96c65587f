#pragma once

#include <memory>

namespace brisolde {

class MapWriter;
struct ExportContext;

// KML 2.2 for Google Earth: a Document named after the survey, one Folder
// per security class present (and, for the selection All, one per access
// point inside it), one Placemark per observation with a valid position,
// coloured, sized and shaped by shared styles.
std::unique_ptr<MapWriter> MakeKmlWriter(const ExportContext& context);

// The same document for a KMZ archive: its icons are our own, in the
// archive beside it (PackedFiles), named by relative paths.
std::unique_ptr<MapWriter> MakeKmzDocumentWriter(const ExportContext& context);

}  // namespace brisolde

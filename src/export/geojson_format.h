#pragma once

#include <memory>

namespace brisolde {

class MapWriter;
struct ExportContext;

// GeoJSON (RFC 7946): a FeatureCollection with one Point feature per
// observation with a valid position, at [longitude, latitude] rounded to 7
// decimals, its details as properties: name (the label, as KML's), the
// detail fields (ssid, mac, channel, security, signal_dbm, snr_db, time,
// file, and with an estimate observations and radius_m).
std::unique_ptr<MapWriter> MakeGeoJsonWriter(const ExportContext& context);

}  // namespace brisolde

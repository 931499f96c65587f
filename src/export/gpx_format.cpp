/*
 * Writes a survey's chosen observations as GPX waypoints. The export calls WriteHeader once, then
 * WriteEntry from formatting jobs that may run on several threads, and WriteFooter after all of
 * them have finished. The writer keeps nothing between entries, so a waypoint depends just on its
 * entry and the shared context.
 */
#include "gpx_format.h"

#include <string_view>

#include "map_writer.h"
#include "point_details.h"
#include "text_writer.h"
#include "xml_text.h"

namespace brisolde {

using namespace textout;

namespace {

class GpxWriter final : public MapWriter {
public:
    // Keeps a reference, so the context must outlive the writer.
    explicit GpxWriter(const ExportContext& context) : context_(context) {}

    void WriteHeader(ChunkWriter& out) override
    {
        out.Put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<gpx version=\"1.1\" creator=\"Brisolde\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
                "  <metadata>\n"
                "    <name>");
        PutXmlText(out, SurveyTitle(context_.Survey));
        out.Put("</name>\n  </metadata>\n");
    }

    bool WriteEntry(ChunkWriter& out, const MapEntry& entry) const override
    {
        const TSurveyPoint& point = entry.Point;
        double latitude = 0;
        double longitude = 0;
        // Leaves before the first Put, so an entry without a valid position adds no bytes to the
        // chunk and the caller counts it as left out.
        if (!ReadPosition(point, latitude, longitude))
            return false;
        // The texts are checked decimal numbers, safe in an attribute.
        out.Put("  <wpt lat=\"");
        out.Put(FieldText(point.Latitude));
        out.Put("\" lon=\"");
        // The schema's longitudes run from -180 to below 180.
        if (longitude == 180.0)
            out.Put("-");
        // With the sign put before it, a stored 180.0 comes out as -180.0, the same meridian.
        out.Put(FieldText(point.Longitude));
        out.Put("\">\n");

        char stamp[kDateTimeSize];
        const char* const stampEnd = PutDateTime(stamp, point);
        // An end equal to the start means that no date and time was put, so the element is left
        // out.
        if (stampEnd != stamp) {
            out.Put("    <time>");
            out.Put(std::string_view(stamp, static_cast<std::size_t>(stampEnd - stamp)));
            out.Put("</time>\n");
        }

        out.Put("    <name>");
        PutPointName(out, point, context_);
        out.Put("</name>\n    <desc>");
        PutPointDescription(out, point, context_, entry.Estimate);
        out.Put("</desc>\n    <sym>");
        if (!context_.WepSymbol)
            out.Put("Waypoint");
        else
            out.Put((point.Flags & kWepFlag) != 0 ? "Navaid, Red" : "Navaid, Green");
        out.Put("</sym>\n    <type>");
        out.Put(SecurityName(point.Security));
        out.Put("</type>\n  </wpt>\n");
        return true;
    }

    void WriteFooter(OrderedOutput& out, std::size_t) override { out.Text().Put("</gpx>\n"); }

private:
    const ExportContext& context_;
};

}  // namespace

std::unique_ptr<MapWriter> MakeGpxWriter(const ExportContext& context)
{
    return std::make_unique<GpxWriter>(context);
}

}  // namespace brisolde

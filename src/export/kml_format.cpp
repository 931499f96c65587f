#include "kml_format.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string_view>
#include <vector>

#include "estimated_position.h"
#include "kmz_icons.h"
#include "map_writer.h"
#include "point_order.h"
#include "point_details.h"
#include "signal_codes.h"
#include "text_writer.h"
#include "xml_text.h"

namespace brisolde {

using namespace textout;

namespace {

constexpr std::size_t kSecurityClasses = kSecurityClassCount;

// A circle for the plain symbol, a diamond for encrypted access points, as
// the "Old" Street Atlas format draws them: Google's icons on the web, or in
// a KMZ archive our own drawings beside the document.
struct IconSet {
    std::string_view Plain;
    std::string_view Wep;
    bool Packed;  // the icons go in the archive with the document
};
constexpr IconSet kWebIcons = {"http://maps.google.com/mapfiles/kml/shapes/placemark_circle.png",
                               "http://maps.google.com/mapfiles/kml/shapes/open-diamond.png", false};
constexpr IconSet kPackedIcons = {kCircleIconPath, kDiamondIconPath, true};

// A style: the signal class 0 to 4 whose colour or size it shows, or 5 for
// the default colour and size; twice, for the plain and the WEP shape.
constexpr std::uint8_t kDefaultStyleClass = 5;
constexpr std::size_t kStyleCount = (kDefaultStyleClass + 1) * 2;

constexpr std::array<std::string_view, kDefaultStyleClass + 1> kStyleNames = {
    "signal0", "signal1", "signal2", "signal3", "signal4", "default"};

// Bytes of a typical placemark, for the size of a job.
constexpr std::size_t kPlacemarkSizeHint = 512;

// An access point's estimated area is drawn as a closed ring of this many
// points around the estimate (on its circle or its ellipse), hidden at first.
constexpr int kRingPoints = 36;
constexpr std::string_view kAreasFolderName = "Estimated areas";

// No ring reaches farther than this from its estimate, so that every point
// of it is a position (its latitude within a degree of the estimate's); a
// length that is not a number is 0.
constexpr double kLongestRingMetres = 100000.0;
double RingMetres(double metres)
{
    return metres > 0 ? (metres < kLongestRingMetres ? metres : kLongestRingMetres) : 0.0;
}
// The Schema that declares the placemarks' fields.
constexpr std::string_view kSchemaId = "details";

// An entry of the walk: its position in the table, as -1 - Position when it
// has no valid position (it is not written, but may still be its access
// point's strongest observation).
struct Placed {
    std::int32_t Position;
    std::int32_t Item;

    bool Written() const { return Position >= 0; }
    std::size_t Record() const { return static_cast<std::size_t>(Position >= 0 ? Position : -1 - Position); }
};

class KmlWriter final : public MapWriter {
public:
    KmlWriter(const ExportContext& context, const IconSet& icons)
        : context_(context), icons_(icons), kept_(new Placed[context.MostEntries]),
          estimates_(context.PlacedAtEstimate ? new PositionEstimate[context.MostEntries] : nullptr),
          placemarksPerJob_(std::max<std::size_t>(64, OrderedOutput::kPieceSize / kPlacemarkSizeHint))
    {
    }

    void WriteHeader(ChunkWriter& out) override
    {
        out.Put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n"
                "<Document>\n"
                "  <name>");
        PutXmlText(out, SurveyTitle(context_.Survey));
        out.Put("</name>\n");
    }

    // The walk decides what is written; where it goes (folders by security
    // class) is decided once all are known, so each entry is kept in its own
    // slot until the footer.
    bool WriteEntry(ChunkWriter&, const MapEntry& entry) const override
    {
        const bool valid = HasValidPosition(entry.Point);
        kept_[entry.Ordinal] = {valid ? entry.Position : -1 - entry.Position, entry.Item};
        if (estimates_)
            estimates_[entry.Ordinal] = entry.Estimate ? *entry.Estimate : PositionEstimate{};
        return valid;
    }

    void WriteFooter(OrderedOutput& out, std::size_t entries) override
    {
        FolderClasses(entries);
        std::array<std::size_t, kSecurityClasses> classCounts{};
        std::array<bool, kStyleCount> stylesUsed{};
        for (std::size_t i = 0; i < entries; ++i) {
            if (!kept_[i].Written())
                continue;
            stylesUsed[StyleOf(Point(kept_[i]))] = true;
            ++classCounts[folderClass_[i]];
        }
        for (std::size_t style = 0; style < kStyleCount; ++style) {
            if (stylesUsed[style]) {
                WriteStyle(out.Text(), style);
                (style % 2 != 0 ? wepIconUsed_ : plainIconUsed_) = true;
            }
        }

        if (!icons_.Packed)
            WriteSchema(out.Text());

        // Stable counting sort by security class: the walk's order inside each.
        for (std::size_t c = 0; c < kSecurityClasses; ++c)
            classStart_[c + 1] = classStart_[c] + classCounts[c];
        order_.resize(classStart_[kSecurityClasses]);
        std::array<std::size_t, kSecurityClasses> next{};
        std::copy_n(classStart_.begin(), kSecurityClasses, next.begin());
        for (std::size_t i = 0; i < entries; ++i) {
            if (kept_[i].Written())
                order_[next[folderClass_[i]]++] = static_cast<std::int32_t>(i);
        }

        // The placemarks, with the folders around them, a run at a time.
        for (std::size_t begin = 0; begin < order_.size(); begin += placemarksPerJob_) {
            const std::size_t end = std::min(order_.size(), begin + placemarksPerJob_);
            out.Add([this, begin, end](ChunkWriter& chunk) { WritePlacemarks(chunk, begin, end); });
        }
        if (estimates_)
            WriteAreas(out);
        out.Text().Put("</Document>\n</kml>\n");
    }

    std::vector<PackedFile> PackedFiles() const override
    {
        std::vector<PackedFile> files;
        if (icons_.Packed && plainIconUsed_)
            files.push_back({icons_.Plain, CircleIconPng()});
        if (icons_.Packed && wepIconUsed_)
            files.push_back({icons_.Wep, DiamondIconPng()});
        return files;
    }

private:
    // The shared style a placemark points to: its signal class (or the
    // default) and its shape.
    std::size_t StyleOf(const TSurveyPoint& point) const
    {
        const ExportOptions& options = context_.Options;
        const bool bySignal = context_.SignalCoded && (options.ColorCode || options.SizeCode);
        const std::size_t styleClass =
            bySignal ? static_cast<std::size_t>(SignalClass(point.Signal)) : kDefaultStyleClass;
        const bool wep = context_.WepSymbol && (point.Flags & kWepFlag) != 0;
        return styleClass * 2 + (wep ? 1 : 0);
    }

    static std::uint8_t ClassIndex(const TSurveyPoint& point)
    {
        const auto c = static_cast<std::size_t>(point.Security);
        return static_cast<std::uint8_t>(c < kSecurityClasses ? c : static_cast<std::size_t>(SecurityClass::Unknown));
    }

    // The security folder of each entry. With All, an access point's
    // observations may differ in class (one survey tells WPA2, another only
    // the privacy bit): they all go with its strongest observation, the one
    // Strongest would write, so that each access point is in one folder.
    void FolderClasses(std::size_t entries)
    {
        folderClass_.resize(entries);
        const bool everyObservation = context_.EveryObservation;
        for (std::size_t begin = 0; begin < entries;) {
            std::size_t end = begin + 1;
            if (everyObservation) {
                while (end < entries && kept_[end].Item == kept_[begin].Item)
                    ++end;
            }
            std::size_t strongest = begin;
            for (std::size_t i = begin + 1; i < end; ++i) {
                if (ComparePoints(Point(kept_[i]), Point(kept_[strongest]), SortMode::Signal) < 0)
                    strongest = i;
            }
            const std::uint8_t c = ClassIndex(Point(kept_[strongest]));
            std::fill(folderClass_.begin() + static_cast<std::ptrdiff_t>(begin),
                      folderClass_.begin() + static_cast<std::ptrdiff_t>(end), c);
            begin = end;
        }
    }

    const TSurveyPoint& Point(const Placed& placed) const { return context_.Survey.PointTable[placed.Record()]; }

    // The colour (aabbggrr) of a style's icon.
    std::string_view ColorOf(std::size_t style) const
    {
        const ExportOptions& options = context_.Options;
        const std::size_t styleClass = style / 2;
        std::int32_t color = options.DefaultColor;
        if (styleClass != kDefaultStyleClass && options.ColorCode)
            color = kSignalColorTable[styleClass];
        return ColorOrBlack(color).KmlColor;
    }

    void WriteStyle(ChunkWriter& out, std::size_t style) const
    {
        const ExportOptions& options = context_.Options;
        const std::size_t styleClass = style / 2;
        const bool wep = style % 2 != 0;
        std::int32_t size = options.DefaultSize;
        if (styleClass != kDefaultStyleClass && options.SizeCode)
            size = static_cast<std::int32_t>(styleClass);

        out.Put("  <Style id=\"");
        PutStyleId(out, style);
        out.Put("\">\n    <IconStyle>\n      <color>");
        out.Put(ColorOf(style));
        out.Put("</color>\n      <scale>");
        out.Put(NearestSize(size).KmlScale);
        out.Put("</scale>\n      <Icon><href>");
        out.Put(wep ? icons_.Wep : icons_.Plain);
        out.Put("</href></Icon>\n    </IconStyle>\n  </Style>\n");
    }

    // The fields' declaration, so that GIS programs read numbers as numbers.
    void WriteSchema(ChunkWriter& out) const
    {
        out.Put("  <Schema name=\"");
        out.Put(kSchemaId);
        out.Put("\" id=\"");
        out.Put(kSchemaId);
        out.Put("\">\n");
        for (const DetailColumn& column : KmlDetailColumns(estimates_ != nullptr)) {
            out.Put("    <SimpleField name=\"");
            out.Put(column.Name);
            out.Put(column.Kind == DetailKind::Number ? "\" type=\"int\"/>\n" : "\" type=\"string\"/>\n");
        }
        out.Put("  </Schema>\n");
    }

    static void PutStyleId(ChunkWriter& out, std::size_t style)
    {
        out.Put(kStyleNames[style / 2]);
        if (style % 2 != 0)
            out.Put("-wep");
    }

    // The estimate of the entry at `ordinal` of the walk, if it has one or
    // tells that the access point moved.
    const PositionEstimate* EstimateOf(std::size_t ordinal) const
    {
        return estimates_ && (estimates_[ordinal].Exists() || estimates_[ordinal].Moving()) ? &estimates_[ordinal]
                                                                                             : nullptr;
    }

    void WritePlacemark(ChunkWriter& out, const Placed& placed, const PositionEstimate* estimate,
                        std::string_view indent) const
    {
        const TSurveyPoint point =
            estimate && estimate->Exists() ? PlacedAtEstimate(Point(placed), *estimate) : Point(placed);
        out.Put(indent);
        out.Put("<Placemark>\n");
        out.Put(indent);
        out.Put("  <name>");
        PutPointName(out, point, context_);
        out.Put("</name>\n");
        out.Put(indent);
        out.Put("  <description>");
        PutPointDescription(out, point, context_, estimate);
        out.Put("</description>\n");
        // The time an observation was made; an estimate rests on the
        // observations from its first to its last.
        char stamp[kDateTimeSize];
        if (estimate && estimate->Exists()) {
            char last[kDateTimeSize];
            const char* const firstEnd = PutUtcSeconds(stamp, estimate->FirstSecond);
            const char* const lastEnd = PutUtcSeconds(last, estimate->LastSecond);
            if (firstEnd != stamp && lastEnd != last) {
                out.Put(indent);
                out.Put("  <TimeSpan><begin>");
                out.Put(std::string_view(stamp, static_cast<std::size_t>(firstEnd - stamp)));
                out.Put("</begin><end>");
                out.Put(std::string_view(last, static_cast<std::size_t>(lastEnd - last)));
                out.Put("</end></TimeSpan>\n");
            }
        } else if (const char* const stampEnd = estimate ? stamp : PutDateTime(stamp, point); stampEnd != stamp) {
            out.Put(indent);
            out.Put("  <TimeStamp><when>");
            out.Put(std::string_view(stamp, static_cast<std::size_t>(stampEnd - stamp)));
            out.Put("</when></TimeStamp>\n");
        }
        out.Put(indent);
        out.Put("  <styleUrl>#");
        PutStyleId(out, StyleOf(point));
        out.Put("</styleUrl>\n");
        WriteDetailData(out, point, estimate, indent);
        out.Put(indent);
        // Longitude first. The texts are checked decimal numbers.
        out.Put("  <Point><coordinates>");
        out.Put(FieldText(point.Longitude));
        out.Put(",");
        out.Put(FieldText(point.Latitude));
        out.Put("</coordinates></Point>\n");
        out.Put(indent);
        out.Put("</Placemark>\n");
    }

    // The details again as fields, which GIS programs read as columns:
    // declared by the Schema, or in a KMZ as untyped Data. GDAL opening a
    // KMZ finds a Schema only in archives laid out as its own (a document
    // of links to layer files), and would read no field at all.
    void WriteDetailData(ChunkWriter& out, const TSurveyPoint& point, const PositionEstimate* estimate,
                         std::string_view indent) const
    {
        if (icons_.Packed) {
            WriteUntypedData(out, point, estimate, indent);
            return;
        }
        out.Put(indent);
        out.Put("  <ExtendedData><SchemaData schemaUrl=\"#");
        out.Put(kSchemaId);
        out.Put("\">\n");
        for (const DetailField& field : DetailFields(point, context_, estimate, DetailColumns::Kml)) {
            out.Put(indent);
            out.Put("    <SimpleData name=\"");
            out.Put(field.Name);
            out.Put("\">");
            PutDetailText(out, field, PutXmlText);
            out.Put("</SimpleData>\n");
        }
        out.Put(indent);
        out.Put("  </SchemaData></ExtendedData>\n");
    }

    void WriteUntypedData(ChunkWriter& out, const TSurveyPoint& point, const PositionEstimate* estimate,
                          std::string_view indent) const
    {
        out.Put(indent);
        out.Put("  <ExtendedData>\n");
        for (const DetailField& field : DetailFields(point, context_, estimate, DetailColumns::Kml)) {
            out.Put(indent);
            out.Put("    <Data name=\"");
            out.Put(field.Name);
            out.Put("\"><value>");
            PutDetailText(out, field, PutXmlText);
            out.Put("</value></Data>\n");
        }
        out.Put(indent);
        out.Put("  </ExtendedData>\n");
    }

    // After the security folders, a hidden folder with a ring around each
    // estimate that has a radius, in the colour of its access point: the
    // ellipse of the export's level where it is long and thin, else its
    // circle.
    void WriteAreas(OrderedOutput& out)
    {
        areas_.clear();
        for (const std::int32_t ordinal : order_) {
            const PositionEstimate* estimate = EstimateOf(static_cast<std::size_t>(ordinal));
            if (estimate && estimate->HasRadius())
                areas_.push_back(ordinal);
        }
        if (areas_.empty())
            return;
        out.Text().Put("  <Folder>\n    <name>");
        out.Text().Put(kAreasFolderName);
        out.Text().Put("</name>\n    <visibility>0</visibility>\n");
        for (std::size_t begin = 0; begin < areas_.size(); begin += placemarksPerJob_) {
            const std::size_t end = std::min(areas_.size(), begin + placemarksPerJob_);
            out.Add([this, begin, end](ChunkWriter& chunk) {
                for (std::size_t k = begin; k < end; ++k)
                    WriteArea(chunk, static_cast<std::size_t>(areas_[k]));
            });
        }
        out.Text().Put("  </Folder>\n");
    }

    void WriteArea(ChunkWriter& out, std::size_t ordinal) const
    {
        const PositionEstimate& estimate = estimates_[ordinal];
        const TSurveyPoint& point = Point(kept_[ordinal]);
        out.Put("    <Placemark>\n      <name>");
        PutPointName(out, point, context_);
        out.Put("</name>\n      <Style><LineStyle><color>");
        out.Put(ColorOf(StyleOf(point)));
        out.Put("</color><width>2</width></LineStyle></Style>\n      <LineString><coordinates>");
        // Longitude first; the first point again at the end closes the ring.
        static const std::array<std::array<double, 2>, kRingPoints> kUnitCircle = [] {
            std::array<std::array<double, 2>, kRingPoints> circle{};
            for (int i = 0; i < kRingPoints; ++i) {
                const double bearing = 2.0 * std::numbers::pi * i / kRingPoints;  // clockwise from north
                circle[static_cast<std::size_t>(i)] = {std::sin(bearing), std::cos(bearing)};
            }
            return circle;
        }();
        const LocalPlane plane(estimate.Latitude, estimate.Longitude);
        const EstimateRegion region = RegionOf(estimate, context_.Options.EstimateConfidence);
        // The circle, or the ellipse: the unit circle's point at bearing t
        // taken to a cos t along the major axis and b sin t along the minor,
        // which lies 90 degrees clockwise of it.
        const double radius = RingMetres(region.RadiusMetres);
        const double axisBearing = (std::isfinite(region.BearingDegrees) ? region.BearingDegrees : 0.0) *
                                   (std::numbers::pi / 180.0);
        const double axisEast = std::sin(axisBearing);
        const double axisNorth = std::cos(axisBearing);
        const double major = RingMetres(region.SemiMajorMetres);
        const double minor = RingMetres(region.SemiMinorMetres);
        // The whole ring in one room: a separator and two coordinates of at
        // most 12 characters each per point.
        char* const ring = out.Room((kRingPoints + 1) * 26);
        char* p = ring;
        std::size_t firstPointSize = 0;
        for (int i = 0; i < kRingPoints; ++i) {
            const auto& [east, north] = kUnitCircle[static_cast<std::size_t>(i)];
            double latitude = 0;
            double longitude = 0;
            if (region.Elliptic) {
                const double along = major * north;
                const double across = minor * east;
                plane.FromPlane(along * axisEast + across * axisNorth, along * axisNorth - across * axisEast, latitude,
                                longitude);
            } else {
                plane.FromPlane(east * radius, north * radius, latitude, longitude);
            }
            if (i > 0)
                p = Put(p, ' ');
            p = PutSevenDecimals(p, longitude);
            p = Put(p, ',');
            p = PutSevenDecimals(p, latitude);
            if (i == 0)
                firstPointSize = static_cast<std::size_t>(p - ring);
        }
        p = Put(p, ' ');
        std::memcpy(p, ring, firstPointSize);
        out.Commit(p + firstPointSize);
        out.Put("</coordinates></LineString>\n    </Placemark>\n");
    }

    // Placemarks [begin, end) of the file's order, each in the folder of its
    // security class, opening and closing the folders at their first and
    // last. An access point's observations follow one another there: a
    // folder of their own would be a layer of its own to GIS programs.
    void WritePlacemarks(ChunkWriter& out, std::size_t begin, std::size_t end) const
    {
        std::size_t c = 0;
        for (std::size_t k = begin; k < end; ++k) {
            while (k >= classStart_[c + 1])
                ++c;
            if (k == classStart_[c]) {
                out.Put("  <Folder>\n    <name>");
                out.Put(SecurityName(static_cast<SecurityClass>(c)));
                out.Put("</name>\n");
            }
            const Placed& placed = kept_[static_cast<std::size_t>(order_[k])];
            WritePlacemark(out, placed, EstimateOf(static_cast<std::size_t>(order_[k])), "    ");
            if (k == classStart_[c + 1] - 1)
                out.Put("  </Folder>\n");
        }
    }

    const ExportContext& context_;
    const IconSet icons_;
    bool plainIconUsed_ = false;
    bool wepIconUsed_ = false;
    // One slot per entry of the walk, each written by the entry's own call.
    const std::unique_ptr<Placed[]> kept_;
    // With Estimated, the estimate of each entry, in the same slots.
    const std::unique_ptr<PositionEstimate[]> estimates_;
    const std::size_t placemarksPerJob_;
    // The security folder of each entry.
    std::vector<std::uint8_t> folderClass_;
    // The kept entries with a position, by security class: those of class c
    // at [classStart_[c], classStart_[c + 1]).
    std::vector<std::int32_t> order_;
    std::array<std::size_t, kSecurityClasses + 1> classStart_{};
    // The entries with an estimated area, in the file's order.
    std::vector<std::int32_t> areas_;
};

}  // namespace

std::unique_ptr<MapWriter> MakeKmlWriter(const ExportContext& context)
{
    return std::make_unique<KmlWriter>(context, kWebIcons);
}

std::unique_ptr<MapWriter> MakeKmzDocumentWriter(const ExportContext& context)
{
    return std::make_unique<KmlWriter>(context, kPackedIcons);
}

}  // namespace brisolde

#include "geojson_format.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>

#include "estimated_position.h"
#include "json_text.h"
#include "map_writer.h"
#include "point_details.h"
#include "text_writer.h"

namespace brisolde {

using namespace textout;

namespace {

constexpr std::uint64_t kUnitsPerDegree = 10'000'000;

// Bytes of a typical feature, for the size of a job.
constexpr std::size_t kFeatureSizeHint = 320;

// Room for a coordinate: a sign, three digits, a point and seven decimals.
constexpr std::size_t kCoordinateSize = 12;

// A checked decimal coordinate text ("-12.5", "12.", ".5"), rounded half away
// from zero to 7 decimals from its digits, without trailing zeros after the
// point ("12.5", "-0.0000001", "0").
char* PutRoundedCoordinate(char* p, std::string_view text)
{
    const bool negative = !text.empty() && text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    const std::size_t point = std::min(text.find('.'), text.size());
    std::uint64_t units = 0;
    for (std::size_t i = 0; i < point; ++i)
        units = units * 10 + static_cast<std::uint64_t>(text[i] - '0');
    const std::string_view fraction = point < text.size() ? text.substr(point + 1) : std::string_view();
    for (std::size_t i = 0; i < 7; ++i)
        units = units * 10 + (i < fraction.size() ? static_cast<std::uint64_t>(fraction[i] - '0') : 0);
    if (fraction.size() > 7 && fraction[7] >= '5')
        ++units;
    if (negative && units != 0)
        p = Put(p, '-');
    p = PutUnsigned(p, static_cast<std::uint32_t>(units / kUnitsPerDegree));
    std::uint32_t decimals = static_cast<std::uint32_t>(units % kUnitsPerDegree);
    if (decimals == 0)
        return p;
    int digits = 7;
    while (decimals % 10 == 0) {
        decimals /= 10;
        --digits;
    }
    return PutUnsigned(Put(p, '.'), decimals, digits);
}

class GeoJsonWriter final : public MapWriter {
public:
    explicit GeoJsonWriter(const ExportContext& context)
        : context_(context), kept_(new std::int32_t[context.MostEntries]),
          estimates_(context.PlacedAtEstimate ? new PositionEstimate[context.MostEntries] : nullptr),
          featuresPerJob_(std::max<std::size_t>(64, OrderedOutput::kPieceSize / kFeatureSizeHint))
    {
    }

    void WriteHeader(ChunkWriter& out) override { out.Put("{\"type\":\"FeatureCollection\",\"features\":["); }

    // Features are separated by commas, which only the first written one
    // goes without; that is known once the walk is over, so each entry is
    // kept in its own slot until the footer.
    bool WriteEntry(ChunkWriter&, const MapEntry& entry) const override
    {
        const bool valid = HasValidPosition(entry.Point);
        kept_[entry.Ordinal] = valid ? entry.Position : -1;
        if (estimates_)
            estimates_[entry.Ordinal] = entry.Estimate ? *entry.Estimate : PositionEstimate{};
        return valid;
    }

    void WriteFooter(OrderedOutput& out, std::size_t entries) override
    {
        firstWritten_ = 0;
        while (firstWritten_ < entries && kept_[firstWritten_] < 0)
            ++firstWritten_;
        for (std::size_t begin = firstWritten_; begin < entries; begin += featuresPerJob_) {
            const std::size_t end = std::min(entries, begin + featuresPerJob_);
            out.Add([this, begin, end](ChunkWriter& chunk) {
                for (std::size_t i = begin; i < end; ++i) {
                    if (kept_[i] >= 0)
                        WriteFeature(chunk, i);
                }
            });
        }
        out.Text().Put("\n]}\n");
    }

private:
    void WriteFeature(ChunkWriter& out, std::size_t ordinal) const
    {
        const TSurveyPoint& record = context_.Survey.PointTable[static_cast<std::size_t>(kept_[ordinal])];
        // A moving access point has an estimate that tells so, but no place.
        const PositionEstimate* const estimate =
            estimates_ && (estimates_[ordinal].Exists() || estimates_[ordinal].Moving()) ? &estimates_[ordinal]
                                                                                          : nullptr;
        const TSurveyPoint point = estimate && estimate->Exists() ? PlacedAtEstimate(record, *estimate) : record;

        constexpr std::string_view kStart = "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[";
        constexpr std::string_view kProperties = "]},\"properties\":{\"name\":\"";
        char* p = out.Room(2 + kStart.size() + 2 * kCoordinateSize + 1 + kProperties.size());
        p = Put(p, ordinal == firstWritten_ ? std::string_view("\n") : std::string_view(",\n"));
        p = Put(p, kStart);
        p = PutRoundedCoordinate(p, FieldText(point.Longitude));
        p = Put(p, ',');
        p = PutRoundedCoordinate(p, FieldText(point.Latitude));
        out.Commit(Put(p, kProperties));
        PutPointName(out, point, context_, PutJsonText);
        out.Put("\"");
        for (const DetailField& field : DetailFields(point, context_, estimate, DetailColumns::GeoJson)) {
            out.Put(",\"");
            out.Put(field.Name);
            if (field.Kind == DetailKind::Number || field.Kind == DetailKind::Flag) {
                out.Put("\":");
                out.Put(field.Text);
                continue;
            }
            out.Put("\":\"");
            PutDetailText(out, field, PutJsonText);
            out.Put("\"");
        }
        out.Put("}}");
    }

    const ExportContext& context_;
    // One slot per entry of the walk, each written by the entry's own call:
    // the record's position in the table, or -1 when it is not written.
    const std::unique_ptr<std::int32_t[]> kept_;
    // With Estimated, the estimate of each entry, in the same slots.
    const std::unique_ptr<PositionEstimate[]> estimates_;
    const std::size_t featuresPerJob_;
    std::size_t firstWritten_ = 0;
};

}  // namespace

std::unique_ptr<MapWriter> MakeGeoJsonWriter(const ExportContext& context)
{
    return std::make_unique<GeoJsonWriter>(context);
}

}  // namespace brisolde

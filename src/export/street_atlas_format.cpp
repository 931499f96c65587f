/*
 * Writes observations as comma-separated Street Atlas lines, in an old form with numeric symbol,
 * size and colour codes and a new form with a symbol name. For each entry a writer builds the
 * label in a local buffer, reserves room for the longest possible line, and lets WriteOldAtlasLine
 * or WriteNewAtlasLine fill it before the line end is added and committed. The Format functions
 * run the same line code into a string, without a line end.
 */
#include "street_atlas_format.h"

#include "map_writer.h"
#include "signal_codes.h"
#include "text_writer.h"

namespace brisolde {

using namespace textout;

namespace {

// A comma would start a new field, so it becomes a semicolon: "a,b" is written "a;b". One
// character replaces one, so room worked out from the label's size stays right.
char* PutLabel(char* p, std::string_view label)
{
    for (const char c : label)
        *p++ = (c == ',') ? ';' : c;
    return p;
}

// Ends with a comma, so the label must follow directly.
char* PutPosition(char* p, std::string_view latitude, std::string_view longitude)
{
    p = Put(p, latitude);
    p = Put(p, ',');
    p = Put(p, longitude);
    return Put(p, ',');
}

// Allocates for the longest case, lets write fill the buffer, then cuts the string at the returned
// end. kAtlasLineExtraSize must cover all that is added to the three texts: the commas and the
// codes or symbol name.
template <typename Write>
std::string FormatLine(std::size_t textSize, Write write)
{
    std::string line(textSize + kAtlasLineExtraSize, '\0');
    char* end = write(line.data());
    line.resize(static_cast<std::size_t>(end - line.data()));
    return line;
}

constexpr std::string_view kLineEnd = "\r\n";

// What both Street Atlas formats share: the label, the symbol, the room of
// a line.
class AtlasWriter : public MapWriter {
public:
    explicit AtlasWriter(const ExportContext& context) : context_(context) {}

    // These files consist of entry lines alone, so nothing comes before or after them.
    void WriteHeader(ChunkWriter&) override {}
    void WriteFooter(OrderedOutput&, std::size_t) override {}

protected:
    // Channel, " SSID", " MAC", each as its option says.
    std::string_view Label(const TSurveyPoint& point, char (&buffer)[kMaxLabelSize]) const
    {
        // The result is a view into the caller's buffer, which must live as long as the view is
        // used. Nothing checks the space, so kMaxLabelSize must cover the channel, both spaces and
        // the longest SSID and MAC.
        char* p = buffer;
        if (context_.LabelChannel)
            p = PutInt(p, point.Channel);
        if (context_.Options.IncludeSSID) {
            // The space belongs to the part itself, so without a channel the label starts with
            // one. An empty SSID still leaves its space.
            p = Put(p, ' ');
            p = Put(p, FieldText(point.SSID));
        }
        if (context_.Options.IncludeMAC) {
            p = Put(p, ' ');
            p = Put(p, FieldText(point.MAC));
        }
        return std::string_view(buffer, static_cast<std::size_t>(p - buffer));
    }

    std::int32_t Symbol(const TSurveyPoint& point) const
    {
        // The WEP symbol needs both the context's setting and the observation's flag; otherwise
        // the plain one is used.
        return (context_.WepSymbol && (point.Flags & kWepFlag) != 0) ? kWepSymbol : kPlainSymbol;
    }

    // Room for a line of these texts and its line end.
    static std::size_t LineBound(const TSurveyPoint& point, std::string_view label)
    {
        return FieldText(point.Latitude).size() + FieldText(point.Longitude).size() + label.size() +
               kAtlasLineExtraSize + kLineEnd.size();
    }

    // Held by reference: the context must outlive the writer.
    const ExportContext& context_;
};

class OldAtlasWriter final : public AtlasWriter {
public:
    using AtlasWriter::AtlasWriter;

    bool WriteEntry(ChunkWriter& out, const MapEntry& entry) const override
    {
        const ExportOptions& options = context_.Options;
        std::int32_t size = options.DefaultSize;
        std::int32_t color = options.DefaultColor;
        // The signal replaces the default size and colour, each only where its own option is on.
        // Signal 45 is class 2: the colour becomes yellow, code 4, and the size becomes 2.
        if (context_.SignalCoded) {
            const std::int32_t signalClass = SignalClass(entry.Point.Signal);
            if (options.ColorCode)
                color = kSignalColorTable[signalClass];
            if (options.SizeCode)
                size = signalClass;
        }
        char label[kMaxLabelSize];
        const std::string_view labelText = Label(entry.Point, label);
        // Room comes after the label because its length is part of the bound. The bound includes
        // the line end, which is put before Commit so that text and line end go out together.
        char* p = out.Room(LineBound(entry.Point, labelText));
        p = WriteOldAtlasLine(p, FieldText(entry.Point.Latitude), FieldText(entry.Point.Longitude), labelText,
                              Symbol(entry.Point), size, color);
        out.Commit(Put(p, kLineEnd));
        return true;
    }
};

class NewAtlasWriter final : public AtlasWriter {
public:
    using AtlasWriter::AtlasWriter;

    // Size and colour have no place in this form, so the signal options play no part here.
    bool WriteEntry(ChunkWriter& out, const MapEntry& entry) const override
    {
        char label[kMaxLabelSize];
        const std::string_view labelText = Label(entry.Point, label);
        char* p = out.Room(LineBound(entry.Point, labelText));
        p = WriteNewAtlasLine(p, FieldText(entry.Point.Latitude), FieldText(entry.Point.Longitude), labelText,
                              Symbol(entry.Point));
        out.Commit(Put(p, kLineEnd));
        return true;
    }
};

}  // namespace

std::unique_ptr<MapWriter> MakeOldAtlasWriter(const ExportContext& context)
{
    return std::make_unique<OldAtlasWriter>(context);
}

std::unique_ptr<MapWriter> MakeNewAtlasWriter(const ExportContext& context)
{
    return std::make_unique<NewAtlasWriter>(context);
}

// Coordinates are copied as they stand; only the label has its commas replaced. With size 2 and
// colour 4 the line ends in the symbol code followed by ",2,4".
char* WriteOldAtlasLine(char* out, std::string_view latitude, std::string_view longitude,
                        std::string_view label, std::int32_t symbolCode, std::int32_t sizeCode,
                        std::int32_t colorCode)
{
    char* p = PutPosition(out, latitude, longitude);
    p = PutLabel(p, label);
    p = Put(p, ',');
    p = PutInt(p, symbolCode);
    p = Put(p, ',');
    p = PutInt(p, sizeCode);
    p = Put(p, ',');
    return PutInt(p, colorCode);
}

char* WriteNewAtlasLine(char* out, std::string_view latitude, std::string_view longitude,
                        std::string_view label, std::int32_t symbolCode)
{
    char* p = PutPosition(out, latitude, longitude);
    p = PutLabel(p, label);
    p = Put(p, ',');
    // Only the plain code gives "Map Pin"; every other code gives "Red X".
    return Put(p, symbolCode == kPlainSymbol ? std::string_view("Map Pin") : std::string_view("Red X"));
}

std::string FormatOldAtlasLine(std::string_view latitude, std::string_view longitude,
                               std::string_view label, std::int32_t symbolCode,
                               std::int32_t sizeCode, std::int32_t colorCode)
{
    return FormatLine(latitude.size() + longitude.size() + label.size(), [&](char* out) {
        return WriteOldAtlasLine(out, latitude, longitude, label, symbolCode, sizeCode, colorCode);
    });
}

std::string FormatNewAtlasLine(std::string_view latitude, std::string_view longitude,
                               std::string_view label, std::int32_t symbolCode)
{
    return FormatLine(latitude.size() + longitude.size() + label.size(), [&](char* out) {
        return WriteNewAtlasLine(out, latitude, longitude, label, symbolCode);
    });
}

}  // namespace brisolde

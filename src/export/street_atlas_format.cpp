#include "street_atlas_format.h"

#include "text_writer.h"

namespace brisolde {

using namespace textout;

namespace {

char* PutLabel(char* p, std::string_view label)
{
    for (const char c : label)
        *p++ = (c == ',') ? ';' : c;
    return p;
}

char* PutPosition(char* p, std::string_view latitude, std::string_view longitude)
{
    p = Put(p, latitude);
    p = Put(p, ',');
    p = Put(p, longitude);
    return Put(p, ',');
}

template <typename Write>
std::string FormatLine(std::size_t textSize, Write write)
{
    std::string line(textSize + kAtlasLineExtraSize, '\0');
    char* end = write(line.data());
    line.resize(static_cast<std::size_t>(end - line.data()));
    return line;
}

}  // namespace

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

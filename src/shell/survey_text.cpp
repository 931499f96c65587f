#include "survey_text.h"

#include "text_encoding.h"

namespace brisolde {

QString DecodeSurveyText(std::string_view bytes)
{
    if (IsValidUtf8(bytes))
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // Windows-1252 has every character in the Basic Multilingual Plane.
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    ForEachCharacter(bytes, [&text](char32_t c) { text.append(QChar(static_cast<char16_t>(c))); });
    return text;
}

}  // namespace brisolde

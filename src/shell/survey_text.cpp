#include "survey_text.h"

#include "text_encoding.h"


namespace brisolde {

QString DecodeSurveyText(std::string_view bytes)
{
    const auto size = static_cast<qsizetype>(bytes.size());
    return IsValidUtf8(bytes) ? QString::fromUtf8(bytes.data(), size) : QString::fromLatin1(bytes.data(), size);
}

}  // namespace brisolde

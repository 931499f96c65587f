#pragma once

#include <QString>

#include <string_view>

namespace brisolde {

// A survey's text (an SSID, a MAC) for display, decoded as ForEachCharacter
// reads it: UTF-8 when its own bytes are valid UTF-8, otherwise Windows-1252.
// Surveys carry no code page and one file may mix both, so each text is
// judged alone.
QString DecodeSurveyText(std::string_view bytes);

}  // namespace brisolde

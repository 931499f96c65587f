/*
 * Builds records and inputs for the survey tests and turns a loaded survey into plain text that a
 * test can compare at once. The text helpers copy the point table, sort the copy by Sequence and
 * write one entry per record, so expected values follow the input's lines whatever order the table
 * is in. Input wraps bytes for the loader, and SurveyTestFile supplies such bytes from the test
 * data directory.
 */
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "capability_table.h"
#include "channel.h"
#include "survey_data.h"
#include "test_records.h"

// A record for the ordering and list tests, where position and flags do not
// matter; `sequence` is the position of its line.
inline brisolde::TSurveyPoint MakePoint(const char* ssid, const char* mac, const char* time = "00:00:00",
                                        int signal = 0, int snr = 0, unsigned bits = 0, unsigned sequence = 0)
{
    brisolde::TSurveyPoint p = MakeRecord("", "", ssid, mac, time, signal, snr, 0, bits);
    // The channel is derived from the same bits that go into the record, so a caller cannot set
    // the two apart.
    p.Channel = static_cast<std::uint16_t>(brisolde::ChannelFromBits(bits));
    p.Sequence = sequence;
    return p;
}

inline const char* SecurityLabel(brisolde::SecurityClass security)
{
    switch (security) {
    case brisolde::SecurityClass::Open:
        return "Open";
    case brisolde::SecurityClass::WEP:
        return "WEP";
    case brisolde::SecurityClass::WPA:
        return "WPA";
    case brisolde::SecurityClass::WPA2:
        return "WPA2";
    case brisolde::SecurityClass::WPA3:
        return "WPA3";
    case brisolde::SecurityClass::Encrypted:
        return "Encrypted";
    case brisolde::SecurityClass::Unknown:
        return "Unknown";
    case brisolde::SecurityClass::Bluetooth:
        return "Bluetooth";
    case brisolde::SecurityClass::BLE:
        return "BLE";
    }
    // The switch has no default, so compilers that check enum switches can point out a class added
    // later; a value without a case ends up here.
    return "?";
}

// Everything a reader puts into a record, in one line:
// "MAC|SSID|latitude|longitude|date time|channel|signal/SNR/noise|security|flags".
inline QByteArray RecordText(const brisolde::TSurveyPoint& p)
{
    char text[256];
    // snprintf cuts the line at 255 characters and still terminates it, so long fields shorten the
    // text. Flags are printed in hex: 10 means 16.
    std::snprintf(text, sizeof text, "%s|%s|%s|%s|%u %s|%u|%d/%d/%d|%s|%x", p.MAC, p.SSID, p.Latitude, p.Longitude,
                  p.Date, p.Time, p.Channel, p.Signal, p.SNR, p.Noise, SecurityLabel(p.Security), p.Flags);
    return text;
}

inline std::vector<brisolde::TSurveyPoint> RecordsInLineOrder(const brisolde::SurveyData& survey)
{
    // Sorting a copy leaves the survey's table as it is. Sequence values should differ, because
    // std::sort leaves the order of equal ones open.
    std::vector<brisolde::TSurveyPoint> records(survey.PointTable.get(), survey.PointTable.get() + survey.PointCount);
    std::sort(records.begin(), records.end(),
              [](const auto& a, const auto& b) { return a.Sequence < b.Sequence; });
    return records;
}

// The table's records in the order of the lines they came from.
inline QByteArrayList RecordsInFileOrder(const brisolde::SurveyData& survey)
{
    QByteArrayList texts;
    for (const brisolde::TSurveyPoint& p : RecordsInLineOrder(survey))
        texts << RecordText(p);
    return texts;
}

// Which values each record measured, in the order of the lines: "S" for the
// signal, "N" the noise, "R" the SNR, "-" for none; records apart by spaces.
inline QByteArray MeasuredInFileOrder(const brisolde::SurveyData& survey)
{
    QByteArrayList texts;
    for (const brisolde::TSurveyPoint& p : RecordsInLineOrder(survey)) {
        QByteArray text;
        if (p.Measured & brisolde::kMeasuredSignal)
            text += 'S';
        if (p.Measured & brisolde::kMeasuredNoise)
            text += 'N';
        if (p.Measured & brisolde::kMeasuredSnr)
            text += 'R';
        texts << (text.isEmpty() ? QByteArray("-") : text);
    }
    return texts.join(' ');
}

// Per record in line order "frequency|capabilities|altitude|accuracy"
// ("2437|[ESS]|12.5|4"), "-" for what is not there.
inline QByteArray DetailsInFileOrder(const brisolde::SurveyData& survey)
{
    QByteArrayList texts;
    for (const brisolde::TSurveyPoint& p : RecordsInLineOrder(survey)) {
        // The bit decides here, not the value: a measured altitude of 0 prints as 0, whereas a
        // frequency of 0 counts as missing.
        const auto metres = [&p](float value, std::uint8_t bit) {
            return (p.Measured & bit) ? QByteArray::number(value) : QByteArray("-");
        };
        const std::string_view capabilities = brisolde::CapabilityText(survey.CapabilityTexts, p);
        texts << (p.Frequency ? QByteArray::number(p.Frequency) : QByteArray("-")) + '|'
                     + (p.Capabilities ? QByteArray(capabilities.data(), qsizetype(capabilities.size())) : "-") + '|'
                     + metres(p.Altitude, brisolde::kMeasuredAltitude) + '|'
                     + metres(p.Accuracy, brisolde::kMeasuredAccuracy);
    }
    return texts.join(' ');
}

inline brisolde::SurveyInput Input(const std::string& name, const QByteArray& bytes)
{
    // Passing the size keeps null bytes inside the input; a length taken from a C string would
    // stop at the first.
    return {name, brisolde::ByteBuffer(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))};
}

inline QByteArray SurveyTestFile(const QString& name)
{
    QFile file(QStringLiteral(BRISOLDE_TEST_DATA "/survey/") + name);
    // A file that cannot be opened yields a text with its name, so a failed comparison shows which
    // one it was and does not look like an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<cannot read " + name.toUtf8() + ">");
    return file.readAll();
}

// GCC announces AddressSanitizer by a macro, Clang through __has_feature. That second test is
// nested because a preprocessor without __has_feature could not parse the call in the same
// condition.
inline bool InSanitizerBuild()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
    return false;
}

#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QFile>
#include <QString>

#include <cstring>
#include <string>
#include <vector>

#include "point_order.h"
#include "selector_list.h"
#include "survey_data.h"

// Builds a record for the export tests.
inline brisolde::TSurveyPoint MakeRecord(const char* latitude, const char* longitude, const char* ssid,
                                         const char* mac, const char* time, int signal, int snr,
                                         unsigned flags, unsigned channelBits)
{
    brisolde::TSurveyPoint p{};
    std::strncpy(p.Latitude, latitude, sizeof p.Latitude - 1);
    std::strncpy(p.Longitude, longitude, sizeof p.Longitude - 1);
    std::strncpy(p.SSID, ssid, sizeof p.SSID - 1);
    std::strncpy(p.MAC, mac, sizeof p.MAC - 1);
    std::strncpy(p.Time, time, sizeof p.Time - 1);
    p.Signal = signal;
    p.SNR = snr;
    p.Flags = flags;
    p.ChannelBits = channelBits;
    return p;
}

// A survey whose table holds `records` in this order, followed by
// `spareSlots` unfilled slots that each hold a copy of `spare`.
inline brisolde::SurveyData MakeSurvey(const std::vector<brisolde::TSurveyPoint>& records, bool hasExtendedFields,
                                       std::size_t spareSlots = 0, const brisolde::TSurveyPoint& spare = {})
{
    brisolde::SurveyData survey;
    survey.SlotCount = records.size() + spareSlots;
    survey.PointTable = brisolde::LargeArray<brisolde::TSurveyPoint>(survey.SlotCount);
    for (std::size_t i = 0; i < survey.SlotCount; ++i)
        survey.PointTable[i] = i < records.size() ? records[i] : spare;
    survey.PointCount = static_cast<std::int32_t>(records.size());
    survey.HasExtendedFields = hasExtendedFields;
    return survey;
}

// The list as the Open command leaves it: the table in time order and one
// ticked item per access point.
inline brisolde::SelectorList OpenList(brisolde::SurveyData& survey)
{
    brisolde::SortPoints(survey.PointTable.get(), survey.PointCount, 0);
    brisolde::SelectorList list;
    brisolde::FillSelectorBox(list, survey.PointTable.get(), survey.PointCount);
    return list;
}

// The entries of a map file, split at CR LF only (the PCX5 header stays one
// entry with its line feeds). Every entry must end in CR LF; a file that does
// not gets a last entry that says so, which no expected list holds.
inline QByteArrayList Entries(const std::string& bytes)
{
    const QByteArray data = QByteArray::fromStdString(bytes);
    QByteArrayList entries;
    qsizetype start = 0;
    while (start < data.size()) {
        const qsizetype end = data.indexOf("\r\n", start);
        if (end < 0) {
            entries << "<file does not end in CR LF>";
            break;
        }
        entries << data.mid(start, end - start);
        start = end + 2;
    }
    return entries;
}

inline QByteArray ReadTestFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<cannot read " + path.toUtf8() + ">");
    return file.readAll();
}

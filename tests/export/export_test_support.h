#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QString>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "export_options.h"

#include "point_order.h"
#include "test_records.h"
#include "selector_list.h"
#include "survey_data.h"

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
    brisolde::SortPoints(survey.PointTable.get(), survey.PointCount, brisolde::PointSelection::All);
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

// A golden file of the export tests, and what differs from it kept in the
// temporary folder as NAME.actual, for a look at what was written.
inline QByteArray GoldenFile(const QString& name, const QByteArray& actual)
{
    const QByteArray expected = ReadTestFile(QStringLiteral(BRISOLDE_TEST_DATA "/export/") + name);
    if (actual != expected) {
        QFile dump(QDir::temp().filePath(name + ".actual"));
        if (dump.open(QIODevice::WriteOnly))
            dump.write(actual);
        qWarning("the file written is in %s", qPrintable(dump.fileName()));
    }
    return expected;
}

// Options with the six check boxes off except those named.
inline brisolde::ExportOptions Options(brisolde::OutputFormat format, int selection,
                                      std::initializer_list<std::string_view> on = {}, int defaultSize = 0,
                                      int defaultColor = brisolde::kRed)
{
    brisolde::ExportOptions o;
    o.OutputFormat = format;
    o.PointSelection = brisolde::PointSelection(selection);
    o.IncludeChannel = o.IncludeSSID = o.IncludeMAC = o.WEPCode = o.ColorCode = o.SizeCode = false;
    for (std::string_view name : on) {
        if (name == "channel")
            o.IncludeChannel = true;
        else if (name == "ssid")
            o.IncludeSSID = true;
        else if (name == "mac")
            o.IncludeMAC = true;
        else if (name == "wep")
            o.WEPCode = true;
        else if (name == "color")
            o.ColorCode = true;
        else if (name == "size")
            o.SizeCode = true;
        else
            qFatal("unknown option %s", std::string(name).c_str());
    }
    o.DefaultSize = defaultSize;
    o.DefaultColor = defaultColor;
    return o;
}

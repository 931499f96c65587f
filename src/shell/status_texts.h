#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "map_export.h"

namespace brisolde {

// The summary field of the status bar: the survey's summary, then "K of N
// ticked" when the list has items, "K of N ticked, M shown" while filters
// narrow the list to `shown` items; empty before a survey is opened. The
// counts are grouped as the locale writes them.
QString SummaryFieldText(const QString& surveySummary, std::size_t ticked, std::size_t items,
                         std::optional<std::size_t> shown = std::nullopt);

// A count with the locale's digit grouping ("12,345"), as UTF-8.
std::string GroupedCount(std::uint64_t count);

// A set of survey files in a line: the first one's path and how many more,
// "/data/a.txt (+2)".
QString SurveySetText(const QStringList& paths);

// The window's caption with surveys open: "Brisolde - /data/a.txt", and with
// several the first one's path and how many more, "Brisolde - /data/a.txt (+2)".
QString SurveyCaption(const QString& baseCaption, const QStringList& paths);

// "Saved 40 access points to x.wpt", and what was left out.
QString SavedText(const MapFileResult& written, const QString& fileName);
QString SavedText(std::size_t accessPoints, const QString& fileName);

// "Cannot create file %s", and the system's reason for `errorNumber` (an
// errno value) on a second line; the first line alone when it is 0.
QString CannotCreateText(const QString& path, int errorNumber);

// "Cannot open file %s", and the reason likewise.
QString CannotOpenText(const QString& path, int errorNumber);

// The name a Save suggests in `folder` (which ends with its separator): the
// first survey's base name with `extension` (no dot); where that is one of
// the surveys or a file that is there, the base name and " map", then
// " map 2", " map 3"... ("mytrip map.txt"). Empty without a survey.
QString SuggestedSaveName(const QString& folder, const QStringList& surveyPaths, const QString& extension);

}  // namespace brisolde

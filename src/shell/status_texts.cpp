/*
 * Builds the status, caption and error texts, and proposes a free name for saving. The counted and
 * error wordings come from message functions outside Qt's string type and are converted to QString
 * here, with GroupedCount passed in to write the counts. File names and paths go in last, through
 * a "%1" left in the wording, so they never pass through that conversion. No state is kept between
 * calls.
 */
#include "status_texts.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>

#include "messages.h"

namespace brisolde {

QString SummaryFieldText(const QString& surveySummary, std::size_t ticked, std::size_t items,
                         std::optional<std::size_t> shown)
{
    if (items == 0)
        return surveySummary;
    std::optional<std::uint64_t> shownCount;
    if (shown)
        shownCount = *shown;
    return surveySummary + QString::fromStdString(TickedCountText(ticked, items, GroupedCount, shownCount));
}

std::string GroupedCount(std::uint64_t count)
{
    return QLocale().toString(static_cast<qulonglong>(count)).toStdString();
}

QString SurveySetText(const QStringList& paths)
{
    if (paths.isEmpty())
        return {};
    QString text = QDir::toNativeSeparators(paths.constFirst());
    if (paths.size() > 1)
        text += QStringLiteral(" (+%1)").arg(paths.size() - 1);
    return text;
}

QString SurveyCaption(const QString& baseCaption, const QStringList& paths)
{
    if (paths.isEmpty())
        return baseCaption;
    return baseCaption + QStringLiteral(" - ") + SurveySetText(paths);
}

QString SavedText(const MapFileResult& written, const QString& fileName)
{
    return QString::fromStdString(SavedMessage(written, "%1", GroupedCount)).arg(QFileInfo(fileName).fileName());
}

QString SavedText(std::size_t accessPoints, const QString& fileName)
{
    // Only the written count is set; the other fields keep their defaults.
    MapFileResult written;
    written.AccessPointsWritten = static_cast<std::int64_t>(accessPoints);
    return SavedText(written, fileName);
}

// The reason comes in the locale's encoding; the path is put in after it.
QString CannotCreateText(const QString& path, int errorNumber)
{
    return QString::fromLocal8Bit(CannotCreateMessage("%1", errorNumber)).arg(path);
}

QString CannotOpenText(const QString& path, int errorNumber)
{
    return QString::fromLocal8Bit(CannotOpenMessage("%1", ReadStatus::CannotOpen, errorNumber)).arg(path);
}

QString SuggestedSaveName(const QString& folder, const QStringList& surveyPaths, const QString& extension)
{
    if (surveyPaths.isEmpty() || surveyPaths.constFirst().isEmpty())
        return {};
    QString base = QFileInfo(surveyPaths.constFirst()).fileName();
    // A packed survey is named after what it holds ("drive.csv.gz": drive).
    if (base.endsWith(QLatin1String(".gz"), Qt::CaseInsensitive))
        base.chop(3);
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    // "drive.csv.gz" has become "drive.csv" and is now cut to "drive". A dot in first place is
    // kept, or ".survey" would leave an empty name.
    if (dot > 0)
        base.truncate(dot);
    const QString ending = extension.isEmpty() ? QString() : QLatin1Char('.') + extension;

    // Street Atlas files end in ".txt" like the scanner's exports: the name
    // that comes first may be a survey's own.
    const auto taken = [&](const QString& name) {
        const QFileInfo candidate(folder + name);
        // exists() follows links, so a link whose target is gone needs the second test.
        if (candidate.exists() || candidate.isSymLink())
            return true;
        // Compared by path as well, so an open survey's name stays taken even if its file has
        // since disappeared.
        return std::any_of(surveyPaths.begin(), surveyPaths.end(), [&](const QString& survey) {
            return QFileInfo(survey).absoluteFilePath() == candidate.absoluteFilePath();
        });
    };
    QString name = base + ending;
    // Tries "drive.txt", "drive map.txt", then "drive map 2.txt", and stops at the first free one.
    for (int n = 1; taken(name); ++n)
        name = base + (n == 1 ? QStringLiteral(" map") : QStringLiteral(" map %1").arg(n)) + ending;
    return folder + name;
}

}  // namespace brisolde

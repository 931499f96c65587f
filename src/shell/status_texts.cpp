#include "status_texts.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include "file_io.h"

namespace brisolde {

QString CountedText(std::size_t count, const char* singular, const char* plural)
{
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? singular : plural));
}

QString SummaryFieldText(const QString& surveySummary, std::size_t ticked, std::size_t items)
{
    if (items == 0)
        return surveySummary;
    const QLocale locale;
    return surveySummary
           + QStringLiteral("; %1 of %2 ticked")
                 .arg(locale.toString(static_cast<qulonglong>(ticked)), locale.toString(static_cast<qulonglong>(items)));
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

QString SavedText(std::size_t accessPoints, const QString& fileName)
{
    return QStringLiteral("Saved %1 to %2")
        .arg(CountedText(accessPoints, "access point", "access points"), QFileInfo(fileName).fileName());
}

// The reason comes in the locale's encoding; the path is put in after it.
QString CannotCreateText(const QString& path, int errorNumber)
{
    return QString::fromLocal8Bit(WithSystemReason(CannotCreateMessage("%1"), errorNumber)).arg(path);
}

QString CannotOpenText(const QString& path, int errorNumber)
{
    return QString::fromLocal8Bit(WithSystemReason(CannotOpenMessage("%1"), errorNumber)).arg(path);
}

QString SuggestedSaveName(const QString& folder, const QString& surveyPath, const QString& extension)
{
    if (surveyPath.isEmpty())
        return {};
    QString name = QFileInfo(surveyPath).fileName();
    // A packed survey is named after what it holds ("drive.csv.gz": drive).
    if (name.endsWith(QLatin1String(".gz"), Qt::CaseInsensitive))
        name.chop(3);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    if (!extension.isEmpty())
        name += QLatin1Char('.') + extension;
    return folder + name;
}

}  // namespace brisolde

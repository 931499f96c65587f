#include "status_texts.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>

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
    if (dot > 0)
        base.truncate(dot);
    const QString ending = extension.isEmpty() ? QString() : QLatin1Char('.') + extension;

    // Street Atlas files end in ".txt" like the scanner's exports: the name
    // that comes first may be a survey's own.
    const auto taken = [&](const QString& name) {
        const QFileInfo candidate(folder + name);
        if (candidate.exists() || candidate.isSymLink())
            return true;
        return std::any_of(surveyPaths.begin(), surveyPaths.end(), [&](const QString& survey) {
            return QFileInfo(survey).absoluteFilePath() == candidate.absoluteFilePath();
        });
    };
    QString name = base + ending;
    for (int n = 1; taken(name); ++n)
        name = base + (n == 1 ? QStringLiteral(" map") : QStringLiteral(" map %1").arg(n)) + ending;
    return folder + name;
}

}  // namespace brisolde

#include "status_texts.h"

#include <QDir>
#include <QFileInfo>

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
    return surveySummary + QStringLiteral("; %1 of %2 ticked").arg(ticked).arg(items);
}

QString SurveyCaption(const QString& baseCaption, const QStringList& paths)
{
    if (paths.isEmpty())
        return baseCaption;
    QString caption = baseCaption + QStringLiteral(" - ") + QDir::toNativeSeparators(paths.constFirst());
    if (paths.size() > 1)
        caption += QStringLiteral(" (+%1)").arg(paths.size() - 1);
    return caption;
}

QString SavedText(std::size_t accessPoints, const QString& fileName)
{
    return QStringLiteral("Saved %1 to %2")
        .arg(CountedText(accessPoints, "access point", "access points"), QFileInfo(fileName).fileName());
}

QString CannotCreateText(const QString& path, int errorNumber)
{
    // The system's reason comes in the locale's encoding.
    return QString::fromLocal8Bit(CannotCreateMessage("%1", errorNumber)).arg(path);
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

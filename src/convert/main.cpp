// brisolde-convert: the batch face of the program, over the same core.

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "convert_options.h"
#include "excluded_macs.h"
#include "excluded_area.h"
#include "file_io.h"
#include "messages.h"
#include "open_files.h"
#include "private_folder.h"
#include "program_version.h"
#include "read_whole_file.h"
#include "save_map_file.h"

#ifdef _WIN32
#include "console_windows.h"
#endif

using namespace brisolde;

namespace {

// File names reach the system as the bytes the user gave. On POSIX systems
// the arguments are taken as Latin-1, one character per byte, so that a name
// that is not valid in the locale's encoding survives the option parser and
// toLatin1 gives back its bytes. Windows hands over UTF-16, kept as UTF-8.
QStringList ArgumentTexts(int argc, char* argv[])
{
#ifdef _WIN32
    (void)argc;
    (void)argv;
    return QCoreApplication::arguments();
#else
    QStringList texts;
    for (int i = 0; i < argc; ++i)
        texts.append(QString::fromLatin1(argv[i]));
    return texts;
#endif
}

std::string Bytes(const QString& text)
{
#ifdef _WIN32
    return text.toUtf8().toStdString();
#else
    return text.toLatin1().toStdString();
#endif
}

void PrintError(const std::string& text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
}

// The summary's first part (the counts of observations and access points)
// is left out: the output shows them. What was left out or skipped is not.
void PrintSummary(const SurveyData& survey)
{
    const std::vector<std::string> parts = SurveySummaryParts(survey.Summary, survey.FileNames);
    for (std::size_t i = 1; i < parts.size(); ++i)
        PrintError(parts[i]);
}

int PrintList(const SelectorList& list)
{
    std::string out;
    try {
        for (const SelectorItem& item : list) {
            out += item.Text;
            out += '\n';
        }
    } catch (const std::bad_alloc&) {
        PrintError(OutOfMemoryMessage());
        return 1;
    }
    int error = 0;
    if (!SaveWholeFile("-", out, &error)) {
        PrintError(CannotCreateMessage("-", error));
        return 1;
    }
    return 0;
}

int SaveMap(SurveyData& survey, SelectorList& list, const ConvertRequest& request,
            const std::vector<std::string>& names, const std::vector<FileIdentity>& surveyFiles)
{
    std::vector<std::string> excluded;
    for (const QString& mac : request.ExcludedMacs)
        excluded.push_back(Bytes(mac));
    UntickExcludedMacs(list, excluded);
    UntickFilteredOut(list, survey.PointTable.get(), request.Filters);
    const SavedMapFile saved =
        SaveMapFile(Bytes(request.OutputPath), survey, list, request.Options.Export, {names, surveyFiles});
    if (saved.Outcome != SaveOutcome::Saved) {
        PrintError(saved.Message);
        return 1;
    }
    if (const std::string leftOut = LeftOutMessage(saved.Written); !leftOut.empty())
        PrintError(leftOut);
    for (const std::string& note : EstimateNotes(saved.Written))
        PrintError(note);
    return 0;
}

// The areas and patterns of the arguments and the areas files, into the
// reading options. A bad area or areas file is told as bad usage (false);
// nothing has been read or written yet.
bool TakeExclusions(const ConvertRequest& request, ReadExclusions& exclusions)
{
    for (const QString& given : request.ExcludedAreas) {
        const std::string text = Bytes(given);
        std::optional<ExcludedArea> area = ParseArea(text);
        if (!area) {
            PrintError(BadAreaMessage(text));
            return false;
        }
        exclusions.Areas.push_back(std::move(*area));
    }
    for (const QString& file : request.AreaFiles) {
        const std::string name = Bytes(file);
        const ReadResult read = ReadWholeFile(name);
        if (read.Status != ReadStatus::Ok) {
            PrintError(CannotOpenMessage(name, read.Status, read.Error));
            return false;
        }
        AreaList list = ParseAreaList(read.Bytes.view());
        if (list.BadLine > 0) {
            PrintError(BadAreaFileMessage(name, list.BadLine));
            return false;
        }
        for (ExcludedArea& area : list.Areas)
            exclusions.Areas.push_back(std::move(area));
    }
    for (const QString& pattern : request.ExcludedSsids)
        exclusions.SsidPatterns.push_back(Bytes(pattern));
    return true;
}

// Test hooks of the save layer, for tests that run the converter.
void ApplyTestHooks()
{
    if (std::getenv("BRISOLDE_TEST_HOOK_NAMED_TEMPORARY"))
        ForceNamedTemporaryForTesting(true);
    if (std::getenv("BRISOLDE_TEST_HOOK_PAUSE_BEFORE_COMMIT"))
        PauseBeforeCommitForTesting(true);
    if (const char* bytes = std::getenv("BRISOLDE_TEST_HOOK_READ_LIMIT"))
        SetReadLimitForTesting(std::strtoull(bytes, nullptr, 10));
    if (const char* lines = std::getenv("BRISOLDE_TEST_HOOK_LINE_LIMIT"))
        SetLineLimitForTesting(std::strtoull(lines, nullptr, 10));
}

}  // namespace

int main(int argc, char* argv[])
{
#ifdef _WIN32
    PrepareWindowsConsole();
#endif
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brisolde-convert"));
    const std::string_view version = ProgramVersion();
    QCoreApplication::setApplicationVersion(QString::fromUtf8(version.data(), qsizetype(version.size())));
    ApplyTestHooks();
    // Private copies that an earlier run could not remove (it was killed).
    RemoveAbandonedPrivateFolders();

    ConvertRequest request;
    QString error;
    QString help;
    bool helpRequested = false;
    if (!ParseConvertArguments(ArgumentTexts(argc, argv), request, error, help, helpRequested)) {
        if (helpRequested) {
            std::fputs(help.toLocal8Bit().constData(), stdout);
            return 0;
        }
        PrintError(Bytes(error));
        std::fputs(help.toLocal8Bit().constData(), stderr);
        return 2;
    }

    if (!TakeExclusions(request, request.Options.Load.Exclusions))
        return 2;

    SurveyData survey;
    SelectorList list;
    std::vector<std::string> names;
    for (const QString& path : request.SurveyPaths)
        names.push_back(Bytes(path));
    OpenSettings settings;
    settings.Selection = request.Options.Export.PointSelection;
    settings.Load = request.Options.Load;
    OpenedFiles opened = OpenSurveyFiles(names, survey, list, settings);
    if (opened.Outcome != OpenOutcome::Opened) {
        PrintError(opened.Message);
        return 1;
    }
    PrintSummary(survey);
    return request.ListOnly ? PrintList(list) : SaveMap(survey, list, request, names, opened.Identities);
}

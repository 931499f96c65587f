// brisolde-convert: the batch face of the program, over the same core.

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <string>

#include "convert_options.h"
#include "file_io.h"
#include "map_export.h"
#include "open_survey.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

using namespace brisolde;

namespace {

void PrintError(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

// True when the item's MAC text (up to its first space) equals `mac`,
// folding only a to z.
bool ItemHasMac(const std::string& text, const QByteArray& mac)
{
    const std::size_t length = text.find(' ');
    if (length != static_cast<std::size_t>(mac.size()))
        return false;
    for (std::size_t i = 0; i < length; ++i) {
        auto fold = [](unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; };
        if (fold(static_cast<unsigned char>(text[i])) != fold(static_cast<unsigned char>(mac[static_cast<qsizetype>(i)])))
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[])
{
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brisolde-convert"));

    ConvertRequest request;
    QString error;
    QString help;
    bool helpRequested = false;
    if (!ParseConvertArguments(QCoreApplication::arguments(), request, error, help, helpRequested)) {
        if (helpRequested) {
            std::fputs(help.toLocal8Bit().constData(), stdout);
            return 0;
        }
        PrintError(error);
        std::fputs(help.toLocal8Bit().constData(), stderr);
        return 2;
    }

    std::optional<ByteBuffer> bytes = ReadWholeFile(request.surveyPath);
    if (!bytes) {
        PrintError(CannotOpenMessage(request.surveyPath));
        return 1;
    }

    SurveyData survey;
    SelectorList list;
    const std::int32_t errorLine = OpenSurvey(survey, list, std::move(*bytes), request.options.PointSelection);
    if (errorLine >= 0) {
        std::fprintf(stderr, "%s\n", FormatErrorMessage(errorLine).c_str());
        return 1;
    }

    std::string out;
    MapFileResult written;
    QString outputPath = QStringLiteral("-");
    if (request.listOnly) {
        for (const SelectorItem& item : list) {
            out += item.Text;
            out += '\n';
        }
    } else {
        for (const QString& mac : request.excludedMacs) {
            const QByteArray macBytes = mac.toLocal8Bit();
            for (SelectorItem& item : list)
                if (ItemHasMac(item.Text, macBytes))
                    item.Checked = false;
        }
        // As in the window: without the flags and channel-bits fields the
        // channel and WEP options are switched off.
        if (!survey.HasExtendedFields) {
            request.options.IncludeChannel = false;
            request.options.WEPCode = false;
        }
        out = BuildMapFile(survey, list, request.options, &written);
        outputPath = request.outputPath;
    }
    if (!SaveWholeFile(outputPath, out)) {
        PrintError(CannotCreateMessage(outputPath));
        return 1;
    }
    if (const std::string leftOut = LeftOutMessage(written); !leftOut.empty())
        std::fprintf(stderr, "%s\n", leftOut.c_str());
    return 0;
}

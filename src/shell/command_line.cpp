/*
 * Sets the program's name and version, describes its options, and turns file arguments into full
 * paths that are opened from the event loop. The information options are answered by a short-lived
 * core application of their own.
 */
#include "command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

#include "program_version.h"
#include "sdi_main.h"

namespace brisolde {

void SetApplicationIdentity()
{
    QCoreApplication::setApplicationName(QStringLiteral("Brisolde"));
    const std::string_view version = ProgramVersion();
    QCoreApplication::setApplicationVersion(QString::fromUtf8(version.data(), qsizetype(version.size())));
}

void DescribeCommandLine(QCommandLineParser& parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Lists the access points of wireless survey files and writes the ticked ones as map files."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("Survey files to open at start."),
                                 QStringLiteral("[FILE...]"));
    // Qt's own options ("-platform offscreen") are words after one dash.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
}

// Qt allows one application object at a time. The probe is destroyed on return, so the full
// application can only be created after this call.
void AnswerInformationOptions(int argc, char* argv[])
{
    // Only the core application: it needs no display. Options that belong
    // to the window system are left for the real parse.
    QCoreApplication probe(argc, argv);
    SetApplicationIdentity();
    QCommandLineParser parser;
    DescribeCommandLine(parser);
    // Unlike process(), parse() does not end the program on an option it does not know.
    parser.parse(QCoreApplication::arguments());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
}

QStringList SurveysToOpen(const QCommandLineParser& parser)
{
    QStringList files;
    for (const QString& argument : parser.positionalArguments())
        files.append(QFileInfo(argument).absoluteFilePath());
    return files;
}

void OpenFilesAtStart(TSDIAppForm& form, const QStringList& files)
{
    if (files.isEmpty())
        return;
    // The list is captured by value because the call runs after this function has returned. With
    // the form as context, the call is dropped if the form is destroyed first.
    QTimer::singleShot(0, &form, [&form, files] { form.OpenSurveyFiles(files); });
}

}  // namespace brisolde

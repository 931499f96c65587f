#pragma once

#include <QStringList>

class QCommandLineParser;

namespace brisolde {

class TSDIAppForm;

// Names the program and its version for Qt (window titles, --version).
void SetApplicationIdentity();

// The program's command line: brisolde [FILE...], --help, --version.
void DescribeCommandLine(QCommandLineParser& parser);

// Answers --help and --version on standard output and ends the process,
// before anything needs a window system (so they work over ssh and in
// scripts). Returns when neither is given.
void AnswerInformationOptions(int argc, char* argv[]);

// The survey files named on the command line, as full paths.
QStringList SurveysToOpen(const QCommandLineParser& parser);

// Opens the files once the event loop runs, so the window shows first.
void OpenFilesAtStart(TSDIAppForm& form, const QStringList& files);

}  // namespace brisolde

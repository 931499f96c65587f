#pragma once

#include <QString>
#include <QStringList>

#include "export_options.h"

namespace brisolde {

// What one run of the converter is asked to do.
struct ConvertRequest {
    bool listOnly = false;      // --list: print the access-point list
    QString surveyPath;         // "-" is standard input
    QString outputPath;         // "-" is standard output
    ExportOptions options;      // defaults equal the program's first start
    QStringList excludedMacs;
};

// Parses the arguments (program name first). On bad usage returns false and
// sets `error` to a message for standard error; `helpText` is the usage text.
bool ParseConvertArguments(const QStringList& arguments, ConvertRequest& request, QString& error,
                           QString& helpText, bool& helpRequested);

}  // namespace brisolde

#pragma once

#include <QString>
#include <QStringList>

#include "access_point_filter.h"
#include "option_settings.h"

namespace brisolde {

// What one run of the converter is asked to do.
struct ConvertRequest {
    bool ListOnly = false;    // --list: print the access-point list
    QStringList SurveyPaths;  // read in this order as one survey; "-" is standard input
    QString OutputPath;       // "-" is standard output
    ProgramOptions Options;   // defaults equal the program's first start
    QStringList ExcludedMacs;
    AccessPointFilters Filters;  // --security, --band, --min-dbm: untick who does not pass
    // Taken apart into Options.Load.Exclusions before the open, as bytes:
    QStringList ExcludedAreas;  // --exclude-area LAT,LON,RADIUS_M
    QStringList AreaFiles;      // --exclude-areas FILE
    QStringList ExcludedSsids;  // --exclude-ssid PATTERN
};

// Parses the arguments (program name first). On bad usage returns false and
// sets `error` to a message for standard error; `helpText` is the usage text.
// --help and --version return false with `helpRequested` set and `helpText`
// the text to print ("brisolde-convert 0.8.1" for --version).
bool ParseConvertArguments(const QStringList& arguments, ConvertRequest& request, QString& error,
                           QString& helpText, bool& helpRequested);

}  // namespace brisolde

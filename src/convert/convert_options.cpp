#include "convert_options.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace brisolde {

namespace {

int IndexOf(const QStringList& names, const QString& value)
{
    return static_cast<int>(names.indexOf(value));
}

// Qt's usage line names one way to call the program; the list has another.
QString WithListUsage(const QString& help)
{
    const qsizetype lineEnd = help.indexOf(QLatin1Char('\n'));
    const qsizetype options = help.indexOf(QStringLiteral(" [options]"));
    const QString usage = QStringLiteral("Usage: ");
    if (lineEnd < 0 || !help.startsWith(usage) || options < 0 || options > lineEnd)
        return help;
    const QString program = help.mid(usage.size(), options - usage.size());
    return help.left(lineEnd + 1) + QString(usage.size(), QLatin1Char(' ')) + program
           + QStringLiteral(" --list [--points P] SURVEY...\n") + help.mid(lineEnd + 1);
}

}  // namespace

bool ParseConvertArguments(const QStringList& arguments, ConvertRequest& request, QString& error,
                           QString& helpText, bool& helpRequested)
{
    QStringList formats;
    QStringList formatHelp;
    for (const OutputFormatInfo& info : OutputFormats()) {
        formats << QString::fromUtf8(info.ConverterName.data(), static_cast<qsizetype>(info.ConverterName.size()));
        formatHelp << QStringLiteral("%1 (.%2)").arg(formats.constLast(),
                                                   QString::fromUtf8(info.Extension.data(),
                                                                     static_cast<qsizetype>(info.Extension.size())));
    }
    const QStringList points{QStringLiteral("all"), QStringLiteral("first"), QStringLiteral("strongest"),
                             QStringLiteral("best-snr")};
    const QStringList colors{QStringLiteral("black"), QStringLiteral("red"), QStringLiteral("blue"),
                             QStringLiteral("green"), QStringLiteral("yellow")};

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes the access points of surveys (NetStumbler text exports, WiGLE CSV, airodump-ng logs, Kismet logs,\n"
        "WiGLE app databases, any of them gzip-packed) as a Street Atlas, PCX5, KML or GPX map file. Several\n"
        "surveys are read as one, in the order given."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption list(QStringLiteral("list"),
                                  QStringLiteral("Print the access-point list instead of writing a map file."));
    const QCommandLineOption format(QStringLiteral("format"),
                                    QStringLiteral("Output format: %1.").arg(formatHelp.join(QStringLiteral(", "))),
                                    formats.join(QLatin1Char('|')), formats.constFirst());
    const QCommandLineOption pointSel(QStringLiteral("points"),
                                      QStringLiteral("Observations to write: all, first, strongest or best-snr."),
                                      QStringLiteral("selection"), QStringLiteral("all"));
    const QCommandLineOption channel(QStringLiteral("channel"), QStringLiteral("Include the channel in labels."));
    const QCommandLineOption mac(QStringLiteral("mac"), QStringLiteral("Include the MAC address in labels."));
    const QCommandLineOption wep(QStringLiteral("wep"), QStringLiteral("Mark WEP access points with their own symbol."));
    const QCommandLineOption noSsid(QStringLiteral("no-ssid"), QStringLiteral("Leave the SSID out of labels."));
    const QCommandLineOption noColor(QStringLiteral("no-color-code"),
                                     QStringLiteral("Do not colour points by signal strength."));
    const QCommandLineOption noSize(QStringLiteral("no-size-code"),
                                    QStringLiteral("Do not size points by signal strength."));
    const QCommandLineOption size(QStringLiteral("size"), QStringLiteral("Default size, -1 (none) to 5."),
                                  QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption color(QStringLiteral("color"),
                                   QStringLiteral("Default colour: black, red, blue, green or yellow."),
                                   QStringLiteral("colour"), QStringLiteral("red"));
    const QCommandLineOption keepNoFix(QStringLiteral("keep-no-fix"),
                                       QStringLiteral("Write observations that have no GPS fix as they were recorded."));
    const QCommandLineOption everyPacket(
        QStringLiteral("every-packet"),
        QStringLiteral("Keep every packet of a Kismet log, not the strongest one per access point and second."));
    const QCommandLineOption exclude(QStringLiteral("exclude"),
                                     QStringLiteral("Leave out the access point with this MAC address (repeatable)."),
                                     QStringLiteral("MAC"));
    parser.addOptions(
        {list, format, pointSel, channel, mac, wep, noSsid, noColor, noSize, size, color, keepNoFix, everyPacket, exclude});
    parser.addPositionalArgument(QStringLiteral("SURVEY"),
                                 QStringLiteral("Survey file, - for standard input (once at most)."),
                                 QStringLiteral("SURVEY..."));
    parser.addPositionalArgument(QStringLiteral("OUTPUT"),
                                 QStringLiteral("Map file to write, - for standard output (not with --list)."));

    helpText = WithListUsage(parser.helpText());
    helpRequested = false;
    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return false;
    }
    if (parser.isSet(helpOption)) {
        helpRequested = true;
        return false;
    }
    if (parser.isSet(versionOption)) {
        helpRequested = true;
        helpText = QCoreApplication::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion()
                   + QLatin1Char('\n');
        return false;
    }

    request.ListOnly = parser.isSet(list);
    QStringList positional = parser.positionalArguments();
    if (!request.ListOnly) {
        if (positional.size() < 2) {
            error = QStringLiteral("Give one or more survey files and an output file.");
            return false;
        }
        request.OutputPath = positional.takeLast();
    } else if (positional.isEmpty()) {
        error = QStringLiteral("--list takes one or more survey files.");
        return false;
    }
    if (positional.count(QStringLiteral("-")) > 1) {
        error = QStringLiteral("Standard input (-) can be read only once.");
        return false;
    }
    request.SurveyPaths = positional;

    ExportOptions& o = request.Options;
    const int f = IndexOf(formats, parser.value(format));
    const int p = IndexOf(points, parser.value(pointSel));
    const int c = IndexOf(colors, parser.value(color));
    bool sizeOk = false;
    const int s = parser.value(size).toInt(&sizeOk);
    if (f < 0) {
        error = QStringLiteral("Unknown format: %1").arg(parser.value(format));
        return false;
    }
    if (p < 0) {
        error = QStringLiteral("Unknown point selection: %1").arg(parser.value(pointSel));
        return false;
    }
    if (c < 0) {
        error = QStringLiteral("Unknown colour: %1").arg(parser.value(color));
        return false;
    }
    if (!sizeOk || s < -1 || s > 5) {
        error = QStringLiteral("The size must be a number from -1 to 5.");
        return false;
    }
    o.OutputFormat = OutputFormats()[static_cast<std::size_t>(f)].Format;
    o.PointSelection = p;
    o.IncludeChannel = parser.isSet(channel);
    o.IncludeSSID = !parser.isSet(noSsid);
    o.IncludeMAC = parser.isSet(mac);
    o.WEPCode = parser.isSet(wep);
    o.ColorCode = !parser.isSet(noColor);
    o.SizeCode = !parser.isSet(noSize);
    o.DefaultSize = s;
    o.DefaultColor = c;
    request.Load.KeepNoFix = parser.isSet(keepNoFix);
    request.Load.EveryPacket = parser.isSet(everyPacket);
    request.ExcludedMacs = parser.values(exclude);
    return true;
}

}  // namespace brisolde

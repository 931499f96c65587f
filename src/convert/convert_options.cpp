/*
 * Turns the converter's command line into a ConvertRequest by way of Qt's parser: the options are
 * declared, the help text is built from them, the arguments are parsed, and the values are then
 * checked and copied. Defaults come from a default ProgramOptions, are handed to the parser as
 * text and pass the same checks as typed values. The first bad value ends the work with one
 * message in `error`. Fields filled before that point keep their new values, so a request is
 * complete only when true is returned.
 */
#include "convert_options.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <optional>

#include "local_time_offset.h"
#include "messages.h"

namespace brisolde {

namespace {

// The size is passed along because a string_view need not end in a zero byte.
QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString FromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

// "a, b, c or d".
QString NamesInWords(const QStringList& names)
{
    // Fewer than two names need no " or ", and constLast below must not be called on an empty
    // list. For a, b and c, the first two are joined to "a, b", then " or " and "c" follow.
    if (names.size() < 2)
        return names.join(QString());
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") + names.constLast();
}

// A level of --confidence as its percentage, in plain digits.
std::optional<EstimateConfidence> ConfidenceByText(const QString& text)
{
    // The comparison is of text, not of numbers, so a leading zero, a plus sign, a space or a
    // percent sign makes the value unknown.
    for (const EstimateConfidence level : {EstimateConfidence::Percent68, EstimateConfidence::Percent95}) {
        if (text == QString::number(ConfidencePercent(level)))
            return level;
    }
    return std::nullopt;
}

// Qt's usage line names one way to call the program; the list has another.
QString WithListUsage(const QString& help)
{
    // With "Usage: prog [options] ..." the prefix is 7 characters long and " [options]" starts at
    // 11, so the program's name is the 4 characters from 7. The new line is indented by the same 7
    // spaces, which puts both names in one column.
    const qsizetype lineEnd = help.indexOf(QLatin1Char('\n'));
    const qsizetype options = help.indexOf(QStringLiteral(" [options]"));
    const QString usage = QStringLiteral("Usage: ");
    // Help of another shape, for example with a translated usage line, is returned unchanged. The
    // last test makes sure that " [options]" was found in the first line and not in a later
    // description.
    if (lineEnd < 0 || !help.startsWith(usage) || options < 0 || options > lineEnd)
        return help;
    const QString program = help.mid(usage.size(), options - usage.size());
    return help.left(lineEnd + 1) + QString(usage.size(), QLatin1Char(' ')) + program
           + QStringLiteral(" --list [--points P] SURVEY...\n") + help.mid(lineEnd + 1);
}

// Several --security or --band options add up.
template <typename Parse, typename Set>
bool TakeSets(const QStringList& values, Parse parse, Set& set, QString& error,
              std::string (*message)(std::string_view))
{
    // An option that was not given has no values, so the loop does not run and `set` stays as the
    // caller had it. Values before a bad one have already been added when false is returned.
    for (const QString& value : values) {
        const std::string text = value.toStdString();
        const auto parsed = parse(text);
        if (!parsed) {
            error = FromUtf8(message(text));
            return false;
        }
        // Joining keeps what earlier options chose: bits 1 and then 4 give 5. The cast brings the
        // result back to Set where | yields an int.
        set = static_cast<Set>(set | *parsed);
    }
    return true;
}

bool TakeFilters(const QCommandLineParser& parser, const QCommandLineOption& security, const QCommandLineOption& band,
                 const QCommandLineOption& minDbm, AccessPointFilters& filters, QString& error)
{
    // Security is read before bands, and || stops at the first failure, so `error` holds the
    // message for that one alone.
    if (!TakeSets(parser.values(security), SecuritySetFromNames, filters.Securities, error, BadSecurityListMessage)
        || !TakeSets(parser.values(band), BandSetFromNames, filters.Bands, error, BadBandListMessage))
        return false;
    // Without the option, MinimumDbm is left untouched, which keeps "no limit given" apart from a
    // limit of 0.
    if (!parser.isSet(minDbm))
        return true;
    const QString value = parser.value(minDbm);
    bool ok = false;
    // toInt gives 0 for text that is not a number, and 0 is a limit the help allows, so `ok` must
    // be tested besides the range.
    const int dbm = value.toInt(&ok);
    if (!ok || dbm < kLowestMinimumDbm || dbm > kHighestMinimumDbm) {
        error = FromUtf8(BadMinimumDbmMessage(value.toStdString()));
        return false;
    }
    filters.MinimumDbm = dbm;
    return true;
}

}  // namespace

// False has two meanings: with `helpRequested` set, `helpText` is to be shown and `error` is not
// written; otherwise `error` says what was wrong. Pass a fresh request, since time offsets are
// appended and filter sets joined to what it already holds, while most other fields are
// overwritten.
bool ParseConvertArguments(const QStringList& arguments, ConvertRequest& request, QString& error,
                           QString& helpText, bool& helpRequested)
{
    // The defaults are the program's first start.
    const ProgramOptions defaults;
    QStringList formats;
    QStringList formatHelp;
    // Names and extensions are taken from the table that also drives the lookup by name, so the
    // help follows when a format is added.
    for (const OutputFormatInfo& info : OutputFormats()) {
        formats << FromUtf8(info.ConverterName);
        formatHelp << QStringLiteral("%1 (.%2)").arg(formats.constLast(), FromUtf8(info.Extension));
    }
    QStringList points;
    for (const PointSelectionInfo& info : PointSelections())
        points << FromUtf8(info.ConverterName);
    QStringList colors;
    for (const ColorInfo& info : kColors)
        colors << FromUtf8(info.Name);

    QCommandLineParser parser;
    QStringList formatCaptions;
    for (const OutputFormatInfo& info : OutputFormats())
        formatCaptions << FromUtf8(info.Caption);
    parser.setApplicationDescription(
        QStringLiteral("Writes the access points of surveys (NetStumbler text exports, WiGLE CSV, airodump-ng logs, "
                       "Kismet logs,\nWiGLE app databases, any of them gzip-packed) as a map file:\n%1.\nSeveral "
                       "surveys are read as one, in the order given.")
            .arg(NamesInWords(formatCaptions)));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption list(QStringLiteral("list"),
                                  QStringLiteral("Print the access-point list instead of writing a map file."));
    // The default format must be in the table, as the result of the lookup is dereferenced at
    // once. The same holds for the default point selection below.
    const QCommandLineOption formatOption(QStringLiteral("format"),
                                    QStringLiteral("Output format: %1.").arg(formatHelp.join(QStringLiteral(", "))),
                                    formats.join(QLatin1Char('|')),
                                    FromUtf8(FindOutputFormat(defaults.Export.OutputFormat)->ConverterName));
    const QCommandLineOption pointSel(QStringLiteral("points"),
                                      QStringLiteral("Observations to write: %1.").arg(NamesInWords(points)),
                                      QStringLiteral("selection"),
                                      FromUtf8(FindPointSelection(defaults.Export.PointSelection)->ConverterName));
    const QCommandLineOption confidence(
        QStringLiteral("confidence"),
        QStringLiteral("With estimated points, the share of access points that lie within the written radius and "
                       "area: %1 or %2 (percent).")
            .arg(ConfidencePercent(EstimateConfidence::Percent68))
            .arg(ConfidencePercent(EstimateConfidence::Percent95)),
        QStringLiteral("PERCENT"), QString::number(ConfidencePercent(defaults.Export.EstimateConfidence)));
    // Options declared without a value name, like this one, are plain switches: they take no value
    // and are read with isSet.
    const QCommandLineOption channel(QStringLiteral("channel"), QStringLiteral("Include the channel in labels."));
    const QCommandLineOption mac(QStringLiteral("mac"), QStringLiteral("Include the MAC address in labels."));
    const QCommandLineOption wep(QStringLiteral("wep"), QStringLiteral("Mark WEP access points with their own symbol."));
    const QCommandLineOption noSsid(QStringLiteral("no-ssid"), QStringLiteral("Leave the SSID out of labels."));
    const QCommandLineOption noColor(QStringLiteral("no-color-code"),
                                     QStringLiteral("Do not colour points by signal strength."));
    const QCommandLineOption noSize(QStringLiteral("no-size-code"),
                                    QStringLiteral("Do not size points by signal strength."));
    const QCommandLineOption size(QStringLiteral("size"),
                                  QStringLiteral("Default size, %1 (none) to %2.").arg(kNoSize).arg(kLargestSize),
                                  QStringLiteral("N"), QString::number(defaults.Export.DefaultSize));
    const QCommandLineOption color(QStringLiteral("color"),
                                   QStringLiteral("Default colour: %1.").arg(NamesInWords(colors)),
                                   QStringLiteral("colour"), FromUtf8(ColorOrBlack(defaults.Export.DefaultColor).Name));
    const QCommandLineOption keepNoFix(QStringLiteral("keep-no-fix"),
                                       QStringLiteral("Write observations that have no GPS fix as they were recorded."));
    const QCommandLineOption everyPacket(
        QStringLiteral("every-packet"),
        QStringLiteral("Keep every packet of a Kismet log, not the strongest one per access point and second."));
    const QCommandLineOption exclude(QStringLiteral("exclude"),
                                     QStringLiteral("Leave out the access point with this MAC address (repeatable)."),
                                     QStringLiteral("MAC"));
    const QCommandLineOption security(
        QStringLiteral("security"),
        QStringLiteral("Leave out the access points of other security classes: a comma list of %1 (encrypted: "
                       "only the privacy bit is known).")
            .arg(FromUtf8(SecurityConverterNames())),
        QStringLiteral("CLASSES"));
    const QCommandLineOption band(
        QStringLiteral("band"),
        QStringLiteral("Leave out the access points not heard on these bands: a comma list of %1 (GHz).")
            .arg(FromUtf8(BandConverterNames())),
        QStringLiteral("BANDS"));
    // The range stands here as plain text, while TakeFilters checks against kLowestMinimumDbm and
    // kHighestMinimumDbm; change them together.
    const QCommandLineOption minDbm(
        QStringLiteral("min-dbm"),
        QStringLiteral("Leave out the access points whose strongest signal is below N dBm (-200 to 0) or not measured."),
        QStringLiteral("N"));
    const QCommandLineOption excludeArea(
        QStringLiteral("exclude-area"),
        QStringLiteral("Leave out the observations within RADIUS_M metres (1 to 100000) of LAT,LON (repeatable)."),
        QStringLiteral("LAT,LON,RADIUS_M"));
    const QCommandLineOption excludeAreas(
        QStringLiteral("exclude-areas"),
        QStringLiteral("Leave out the observations in the areas of FILE, one a line: lat,lon,radius_m[,name]."),
        QStringLiteral("FILE"));
    const QCommandLineOption excludeSsid(
        QStringLiteral("exclude-ssid"),
        QStringLiteral("Leave out the access points whose whole SSID matches PATTERN (* and ?, any case; repeatable)."),
        QStringLiteral("PATTERN"));
    const QCommandLineOption localTimeOffset(
        QStringLiteral("local-time-offset"),
        QStringLiteral("The local times of FILE (a WiGLE app CSV before release 2.78) are HH:MM ahead of UTC "
                       "(-HH:MM: behind); repeatable."),
        QStringLiteral("FILE=+HH:MM"));
    const QCommandLineOption bluetooth(
        QStringLiteral("bluetooth"),
        QStringLiteral("Read the Bluetooth and BLE devices of WiGLE files and Kismet logs as access points of their own "
                       "classes (most are phones and watches whose addresses change)."));
    const QCommandLineOption keepNoMap(QStringLiteral("keep-nomap"),
                                       QStringLiteral("Keep the networks whose SSID ends in _nomap or _optout."));
    // An option missing from this list would be refused by parse() as unknown and would not appear
    // in the help.
    parser.addOptions({list, formatOption, pointSel, confidence, channel, mac, wep, noSsid, noColor, noSize, size, color,
                       keepNoFix, everyPacket, bluetooth, exclude, excludeArea, excludeAreas, excludeSsid, keepNoMap,
                       localTimeOffset, security, band, minDbm});
    // Qt uses these two declarations for the help only and does not enforce a number of files;
    // that is checked after parsing.
    parser.addPositionalArgument(QStringLiteral("SURVEY"),
                                 QStringLiteral("Survey file, - for standard input (once at most)."),
                                 QStringLiteral("SURVEY..."));
    parser.addPositionalArgument(QStringLiteral("OUTPUT"),
                                 QStringLiteral("Map file to write, - for standard output (not with --list)."));

    // Built after the last declaration, so that it shows them all, and before parsing, so that the
    // caller has it even when the arguments are wrong.
    helpText = WithListUsage(parser.helpText());
    helpRequested = false;
    // parse() only reports, whereas process() would print and end the program itself. It skips the
    // first argument, which must be the program's name.
    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return false;
    }
    // Tested before the files and values, so that --help works alone. An unknown option beside it
    // has already failed above.
    if (parser.isSet(helpOption)) {
        helpRequested = true;
        return false;
    }
    // The version takes the same way out as the help, with its own text in place of the help's.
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
            error = FromUtf8(MissingFilesMessage());
            return false;
        }
        // The last name is the output: "a b out" leaves a and b as surveys. With --list, all three
        // would be surveys.
        request.OutputPath = positional.takeLast();
    } else if (positional.isEmpty()) {
        error = FromUtf8(ListWithoutFilesMessage());
        return false;
    }
    // Counted after the output was taken off, so "- -" is allowed: it reads standard input and
    // writes standard output.
    if (positional.count(QStringLiteral("-")) > 1) {
        error = FromUtf8(StandardInputTwiceMessage());
        return false;
    }
    request.SurveyPaths = positional;

    // value() gives the declared default when an option is absent and the last value when it is
    // repeated, so isSet is not needed here. Everything is looked up first and then tested in a
    // fixed order, which decides the message when several values are bad.
    const auto format = OutputFormatByName(parser.value(formatOption).toStdString());
    const auto selection = PointSelectionByName(parser.value(pointSel).toStdString());
    const auto colorIndex = ColorByName(parser.value(color).toStdString());
    bool sizeOk = false;
    const int s = parser.value(size).toInt(&sizeOk);
    if (!format) {
        error = FromUtf8(UnknownFormatMessage(parser.value(formatOption).toStdString()));
        return false;
    }
    if (!selection) {
        error = FromUtf8(UnknownPointSelectionMessage(parser.value(pointSel).toStdString()));
        return false;
    }
    if (!colorIndex) {
        error = FromUtf8(UnknownColorMessage(parser.value(color).toStdString()));
        return false;
    }
    if (!sizeOk || s < kNoSize || s > kLargestSize) {
        error = FromUtf8(SizeRangeMessage());
        return false;
    }
    const std::optional<EstimateConfidence> level = ConfidenceByText(parser.value(confidence));
    if (!level) {
        error = FromUtf8(BadConfidenceMessage(parser.value(confidence).toStdString()));
        return false;
    }
    ExportOptions& o = request.Options.Export;
    o.OutputFormat = *format;
    o.PointSelection = *selection;
    o.IncludeChannel = parser.isSet(channel);
    // The no- switches turn off what is otherwise on, hence the negation here and for the colour
    // and size codes.
    o.IncludeSSID = !parser.isSet(noSsid);
    o.IncludeMAC = parser.isSet(mac);
    o.WEPCode = parser.isSet(wep);
    o.ColorCode = !parser.isSet(noColor);
    o.SizeCode = !parser.isSet(noSize);
    o.DefaultSize = s;
    o.DefaultColor = *colorIndex;
    o.EstimateConfidence = *level;
    request.Options.Load.KeepNoFix = parser.isSet(keepNoFix);
    request.Options.Load.EveryPacket = parser.isSet(everyPacket);
    request.Options.Load.IncludeBluetooth = parser.isSet(bluetooth);
    // These lists go on as typed: no address, area or pattern is checked here, and no area file is
    // opened.
    request.ExcludedMacs = parser.values(exclude);
    request.ExcludedAreas = parser.values(excludeArea);
    request.AreaFiles = parser.values(excludeAreas);
    request.ExcludedSsids = parser.values(excludeSsid);
    request.Options.Load.Exclusions.KeepNoMap = parser.isSet(keepNoMap);
    for (const QString& value : parser.values(localTimeOffset)) {
        const std::string text = value.toStdString();
        auto offset = ParseFileUtcOffset(text);
        if (!offset) {
            error = FromUtf8(BadLocalTimeOffsetMessage(text));
            return false;
        }
        // The name must be spelled as in the survey list: "./a.csv" does not match "a.csv". The
        // output's name is no longer in that list, so an offset for it is refused too.
        if (!request.SurveyPaths.contains(QString::fromStdString(offset->first))) {
            error = FromUtf8(LocalTimeOffsetFileMessage(offset->first));
            return false;
        }
        // Moved only here, after the last use of its file name in the check and the message above.
        request.Options.Load.LocalTimeOffsets.push_back(std::move(*offset));
    }
    return TakeFilters(parser, security, band, minDbm, request.Filters, error);
}

}  // namespace brisolde

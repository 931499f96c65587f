#include "survey_data.h"

#include <climits>
#include <cstring>
#include <new>
#include <utility>

#include "gzip_input.h"
#include "input_limit.h"
#include "parallel_read.h"
#include "survey_database.h"
#include "survey_readers.h"
#include "text_encoding.h"
#include "utc_time.h"

namespace brisolde {

void ClearSurvey(SurveyData& survey)
{
    survey.PointTable.reset();
    survey.SlotCount = 0;
    survey.PointCount = 0;
    survey.HasExtendedFields = true;
    survey.BluetoothRead = false;
    survey.CapabilityTexts.clear();
    survey.Summary = SurveySummary();
}

namespace {

// Text cut from a damaged gzip stream ends at its last complete line.
std::string_view CompleteLines(std::string_view text)
{
    // "a\nb\nc" has its last break at 3, so "a\nb\n" is returned. A text without a break has no
    // complete line and gives an empty view.
    const std::size_t lastBreak = text.find_last_of("\r\n");
    return lastBreak == std::string_view::npos ? std::string_view() : text.substr(0, lastBreak + 1);
}

std::int32_t ClampLine(std::uint64_t line)
{
    return static_cast<std::int32_t>(line > INT32_MAX ? INT32_MAX : line);
}

// A first line longer than this is judged by its start.
constexpr std::size_t kHeadBytes = std::size_t(1) << 20;

bool IsSurveyInput(std::string_view bytes)
{
    if (!IsGzip(bytes))
        return FindSurveyReader(WithoutByteOrderMark(bytes)) != nullptr;
    return FindSurveyReader(WithoutByteOrderMark(UnpackGzipHead(bytes, kHeadBytes))) != nullptr;
}

}  // namespace

std::int32_t FindInputNotASurvey(const std::vector<SurveyInput>& inputs)
{
    // An input with a Database is passed over, as its kind was settled when it was opened.
    for (std::size_t file = 0; file < inputs.size(); ++file)
        if (!inputs[file].Database && !IsSurveyInput(inputs[file].Bytes.view()))
            return static_cast<std::int32_t>(file);
    return -1;
}

namespace {

// The records of a file whose local times are `offsetMinutes` ahead of UTC,
// in UTC; a local time without a known date and time stays unknown.
void LocalTimesToUtc(TSurveyPoint* records, std::size_t count, std::int32_t offsetMinutes)
{
    for (std::size_t i = 0; i < count; ++i) {
        TSurveyPoint& point = records[i];
        if (!HasLocalTime(point))
            continue;
        point.Measured &= static_cast<std::uint8_t>(~kLocalTime);
        if (!LocalToUtc(point.Date, point.Time, offsetMinutes)) {
            point.Date = 0;
            std::memset(point.Time, 0, sizeof point.Time);
        }
    }
}

}  // namespace

SurveyOpenResult LoadSurveys(SurveyData& survey, std::vector<SurveyInput> inputs, const LoadOptions& options)
{
    return LoadSurveysWith(survey, std::move(inputs), options, ReadThreads());
}

SurveyOpenResult LoadSurveysWith(SurveyData& survey, std::vector<SurveyInput> inputs, const LoadOptions& options,
                                 const ReadThreads& threads)
{
    SurveyOpenResult result;
    std::size_t file = 0;
    try {
        // Every file is judged before the survey changes.
        if (const std::int32_t foreign = FindInputNotASurvey(inputs); foreign >= 0)
            return {OpenStatus::NotASurvey, foreign, 0, {}};
        ClearSurvey(survey);
        survey.FileNames.clear();
        survey.BluetoothRead = survey.Summary.BluetoothRead = options.IncludeBluetooth;
        // Every file's text counts against one limit: the packed files as
        // they were read, each unpacked one by the size it unpacks to.
        std::size_t held = 0;
        for (const SurveyInput& input : inputs) {
            survey.FileNames.push_back(input.Name);
            held += input.Bytes.size();
        }
        const std::size_t limit = ReadLimit();
        std::uint64_t sequence = 0;
        for (; file < inputs.size(); ++file) {
            ReadContext context;
            context.FileIndex = static_cast<std::uint32_t>(file);
            context.FirstSequence = static_cast<std::uint32_t>(sequence);
            context.KeepNoFix = options.KeepNoFix;
            context.EveryPacket = options.EveryPacket;
            context.IncludeBluetooth = options.IncludeBluetooth;
            context.Cancel = options.Cancel;
            if (const std::shared_ptr<const SurveyDatabase> database = std::move(inputs[file].Database)) {
                const DatabaseRead read = ReadSurveyDatabase(survey, *database, context, threads);
                if (!read.Error.empty()) {
                    ClearSurvey(survey);
                    return {read.Cancelled ? OpenStatus::Cancelled : OpenStatus::DatabaseError,
                            static_cast<std::int32_t>(file), -1, read.Error};
                }
                // Its rows count against the same line limit as the texts' lines.
                if (sequence + read.Outcome.LineCount > LineLimit()) {
                    ClearSurvey(survey);
                    return {OpenStatus::TooManyLines, static_cast<std::int32_t>(file), -1, {}};
                }
                survey.PointCount += read.Outcome.RecordCount;
                sequence += read.Outcome.LineCount;
                continue;
            }
            ByteBuffer bytes = std::move(inputs[file].Bytes);
            bool damaged = false;
            if (IsGzip(bytes.view())) {
                const std::size_t others = held - bytes.size();
                if (others >= limit)
                    throw std::bad_alloc();
                UnpackedText unpacked = UnpackGzip(bytes.view(), limit - others);
                held = others + unpacked.Text.size();
                bytes = std::move(unpacked.Text);
                damaged = unpacked.Damaged;
            }
            // A byte-order mark is no part of the first line (the bytes given
            // back as the reader passes them stay within what it passed).
            const std::string_view text = WithoutByteOrderMark(damaged ? CompleteLines(bytes.view()) : bytes.view());
            // Judged by its head above; a damaged stream's text may have lost
            // its first line, and the scanner's reader reports what it finds.
            const SurveyReader* found = FindSurveyReader(text);
            const SurveyReader& reader = found ? *found : *FindSurveyReader(std::string_view());

            // The table grows by this file's bound; earlier records stay.
            ReadOutcome outcome = ReadSurveyText(survey, reader, text, context, &bytes, threads);
            if (outcome.TooManyLines) {
                ClearSurvey(survey);
                return {OpenStatus::TooManyLines, static_cast<std::int32_t>(file), -1, {}};
            }
            if (reader.Finish && outcome.NeedsFinish)
                reader.Finish(survey.PointTable.get() + survey.PointCount, static_cast<std::size_t>(outcome.RecordCount),
                              survey.Summary);
            for (const auto& [name, minutes] : options.LocalTimeOffsets)
                if (name == inputs[file].Name) {
                    LocalTimesToUtc(survey.PointTable.get() + survey.PointCount,
                                    static_cast<std::size_t>(outcome.RecordCount), minutes);
                    break;
                }

            survey.PointCount += outcome.RecordCount;
            survey.HasExtendedFields = survey.HasExtendedFields && outcome.HasExtendedFields;
            sequence += outcome.LineCount;
            if (outcome.ErrorLine >= 0) {
                result = {OpenStatus::FormatError, static_cast<std::int32_t>(file), outcome.ErrorLine, {}};
                break;
            }
            if (damaged) {
                result = {OpenStatus::PackedDataCut, static_cast<std::int32_t>(file), ClampLine(outcome.LineCount), {}};
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        ClearSurvey(survey);
        const std::size_t last = inputs.empty() ? 0 : inputs.size() - 1;
        return {OpenStatus::OutOfMemory, static_cast<std::int32_t>(file < last ? file : last), -1, {}};
    }
    survey.Summary.Observations = static_cast<std::uint64_t>(survey.PointCount);
    return result;
}

std::int32_t LoadSurvey(SurveyData& survey, ByteBuffer bytes)
{
    std::vector<SurveyInput> inputs;
    inputs.push_back({std::string(), std::move(bytes)});
    const SurveyOpenResult result = LoadSurveys(survey, std::move(inputs), LoadOptions());
    // Both carry the line index -1, which the caller would take for success, so they have to be
    // thrown.
    if (result.Status == OpenStatus::OutOfMemory || result.Status == OpenStatus::TooManyLines)
        throw std::bad_alloc();
    return result.Status == OpenStatus::Opened ? -1 : result.LineIndex;
}

}  // namespace brisolde

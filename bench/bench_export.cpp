// The converter's work with the map file streamed to its destination a chunk
// at a time (written, synced and renamed into place) instead of built in
// memory first. It takes the converter's arguments that bench/convert.sh
// gives, so that both are measured the same way:
//
//   brisolde-bench-export --format FORMAT --points POINTS SURVEY OUTPUT
//   CONVERTER=build/bin/brisolde-bench-export bash bench/convert.sh

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include <QString>

#include "file_io.h"
#include "map_export.h"
#include "open_survey.h"
#include "output_format.h"

using namespace brisolde;

namespace {

// Writes everything it is handed to a file descriptor.
class FileSink final : public ByteSink {
public:
    explicit FileSink(int fd) : fd_(fd) {}

    bool Put(std::string_view bytes) override
    {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

private:
    int fd_;
};

int Usage(const char* program)
{
    std::fprintf(stderr, "usage: %s --format FORMAT --points all|first|strongest|best-snr SURVEY OUTPUT\n", program);
    return 2;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 7 || std::strcmp(argv[1], "--format") != 0 || std::strcmp(argv[3], "--points") != 0)
        return Usage(argv[0]);
    const std::optional<OutputFormat> format = OutputFormatByName(argv[2]);
    const std::string_view points[] = {"all", "first", "strongest", "best-snr"};
    int selection = -1;
    for (int i = 0; i < 4; ++i) {
        if (points[i] == argv[4])
            selection = i;
    }
    if (!format || selection < 0)
        return Usage(argv[0]);
    const char* const surveyPath = argv[5];
    const std::string outputPath = argv[6];

    std::optional<ByteBuffer> bytes = ReadWholeFile(QString::fromLocal8Bit(surveyPath));
    if (!bytes) {
        std::fprintf(stderr, "Cannot open file %s\n", surveyPath);
        return 1;
    }
    SurveyData survey;
    SelectorList list;
    if (OpenSurvey(survey, list, std::move(*bytes), selection) >= 0) {
        std::fprintf(stderr, "Format error in input file\n");
        return 1;
    }
    ExportOptions options;  // the converter's defaults
    options.OutputFormat = *format;
    options.PointSelection = selection;

    const std::string temporary = outputPath + ".part";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        std::fprintf(stderr, "Cannot create file %s\n", outputPath.c_str());
        return 1;
    }
    FileSink sink(fd);
    const MapFileResult result = WriteMapFile(survey, list, options, sink);
    const bool synced = ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (result.SinkFailed || !synced || !closed || std::rename(temporary.c_str(), outputPath.c_str()) != 0) {
        std::remove(temporary.c_str());
        std::fprintf(stderr, "Cannot create file %s\n", outputPath.c_str());
        return 1;
    }
    if (const std::string leftOut = LeftOutMessage(result); !leftOut.empty())
        std::fprintf(stderr, "%s\n", leftOut.c_str());
    return 0;
}

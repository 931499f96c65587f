#include "survey_lines.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace brisolde {

void SurveyLineList::Assign(std::string bytes)
{
    // A NUL byte ends the whole text.
    const void* nul = std::memchr(bytes.data(), '\0', bytes.size());
    const std::size_t size = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - bytes.data())
                                 : bytes.size();

    std::vector<Range> ranges;
    ranges.reserve(static_cast<std::size_t>(std::count(bytes.data(), bytes.data() + size, '\n')) + 1);
    std::size_t pos = 0;
    while (pos < size) {
        const std::size_t begin = pos;
        const char* p = bytes.data() + pos;
        const char* end = bytes.data() + size;
        while (p < end && *p != '\r' && *p != '\n')
            ++p;
        pos = static_cast<std::size_t>(p - bytes.data());
        ranges.push_back({begin, pos});
        // One CR, then one LF, may follow: so LF CR ends a line and starts an
        // empty one, and a break at the very end adds no line.
        if (pos < size && bytes[pos] == '\r')
            ++pos;
        if (pos < size && bytes[pos] == '\n')
            ++pos;
    }
    bytes_ = std::move(bytes);
    ranges_ = std::move(ranges);
}

void SurveyLineList::Clear()
{
    bytes_.clear();
    bytes_.shrink_to_fit();
    ranges_.clear();
    ranges_.shrink_to_fit();
}

}  // namespace brisolde

#include "survey_lines.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace brisolde {

void SurveyLineList::Assign(ByteBuffer bytes)
{
    const char* const data = bytes.data();
    // A NUL byte ends the whole text.
    const void* nul = bytes.size() ? std::memchr(data, '\0', bytes.size()) : nullptr;
    const char* const end = nul ? static_cast<const char*>(nul) : data + bytes.size();

    std::vector<Range> ranges;
    ranges.reserve(static_cast<std::size_t>(std::count(data, end, '\n')) + 1);
    const char* p = data;
    while (p < end) {
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        const char* stop = lf ? lf : end;
        const char* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(stop - p)));
        if (cr)
            stop = cr;
        ranges.push_back({static_cast<std::size_t>(p - data), static_cast<std::size_t>(stop - data)});
        p = stop;
        // One CR, then one LF, may follow: so LF CR ends a line and starts an
        // empty one, and a break at the very end adds no line.
        if (p < end && *p == '\r')
            ++p;
        if (p < end && *p == '\n')
            ++p;
    }
    bytes_ = std::move(bytes);
    ranges_ = std::move(ranges);
}

}  // namespace brisolde

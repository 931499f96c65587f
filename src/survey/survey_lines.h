#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "large_block.h"

namespace brisolde {

// The lines of a loaded survey file. The file's bytes are kept once; each
// line is a range in them, without its line break.
class SurveyLineList {
public:
    // Takes over the file's bytes and splits them: CR, LF and CR LF each end
    // one line (so LF CR ends a line and then an empty one), a NUL byte ends
    // the whole text, and a break at the very end adds no empty line.
    void Assign(ByteBuffer bytes);
    void Assign(std::string_view bytes) { Assign(ByteBuffer(bytes)); }

    std::size_t Count() const { return ranges_.size(); }
    std::string_view Line(std::size_t index) const
    {
        const Range& r = ranges_[index];
        return std::string_view(bytes_.data() + r.begin, r.end - r.begin);
    }

private:
    struct Range {
        std::size_t begin;
        std::size_t end;
    };
    ByteBuffer bytes_;
    std::vector<Range> ranges_;
};

}  // namespace brisolde

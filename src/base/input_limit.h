#pragma once

#include <cstddef>
#include <cstdint>

namespace brisolde {

// The most bytes of survey text one open holds: every file read and every
// gzip file unpacked counts, together. Half the physical memory, so that an
// endless input or a gzip bomb ends with a message long before the machine
// runs short.
std::size_t ReadLimit();

// Test hook: sets the read limit; 0 brings back the default.
void SetReadLimitForTesting(std::size_t bytes);

// The most lines the surveys of one open may have together, so that every
// line number and every record's place among the lines read fits its field.
std::uint64_t LineLimit();

// Test hook: sets the line limit; 0 brings back the default.
void SetLineLimitForTesting(std::uint64_t lines);

}  // namespace brisolde

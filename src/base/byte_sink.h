#pragma once

#include <string_view>

namespace brisolde {

// Where a writer's bytes go, in order: a file being saved, standard output,
// a string in memory. Put returns false once the bytes cannot be taken; the
// writer then stops and reports the failure.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual bool Put(std::string_view bytes) = 0;
};

}  // namespace brisolde

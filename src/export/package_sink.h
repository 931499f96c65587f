#pragma once

#include <span>
#include <string_view>

#include "byte_sink.h"

namespace brisolde {

// A file an archive format packs beside its document.
struct PackedFile {
    std::string_view Name;
    std::string_view Bytes;
};

// Where a format that packs its document into an archive (KMZ) collects the
// document, which the writers put as they would put a file: Finish packs it
// with the files the writer names and hands the archive to the real sink.
class PackageSink : public ByteSink {
public:
    // False when the sink refused the archive's bytes. Throws std::bad_alloc
    // when the archive cannot be made.
    virtual bool Finish(std::span<const PackedFile> files) = 0;
};

}  // namespace brisolde

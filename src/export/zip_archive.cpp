#include "zip_archive.h"

#include <ctime>
#include <memory>
#include <vector>

#include <zip.h>

namespace brisolde {

namespace {

// The earliest time a zip entry can hold, in local time as libzip stores it.
std::time_t ZipEpoch()
{
    std::tm tm{};
    tm.tm_year = 80;
    tm.tm_mon = 0;
    tm.tm_mday = 1;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

struct SourceFree {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using SourceHandle = std::unique_ptr<zip_source_t, SourceFree>;

bool AddMembers(zip_t* zip, std::span<const ZipMember> members)
{
    const std::time_t epoch = ZipEpoch();
    for (const ZipMember& member : members) {
        std::vector<zip_buffer_fragment_t> fragments;
        for (const std::string_view fragment : member.Fragments) {
            // libzip only reads them.
            fragments.push_back({reinterpret_cast<zip_uint8_t*>(const_cast<char*>(fragment.data())), fragment.size()});
        }
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* const data = zip_source_buffer_fragment_create(fragments.data(), fragments.size(), 0, &error);
        zip_error_fini(&error);
        if (!data)
            return false;
        const zip_int64_t index =
            zip_file_add(zip, std::string(member.Name).c_str(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(data);
            return false;
        }
        const auto entry = static_cast<zip_uint64_t>(index);
        if (zip_set_file_compression(zip, entry, ZIP_CM_DEFLATE, 1) != 0 || zip_file_set_mtime(zip, entry, epoch, 0) != 0)
            return false;
    }
    return true;
}

// The bytes the archive's source holds after zip_close.
bool ReadSource(zip_source_t* source, std::string& archive)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(source, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) || zip_source_open(source) != 0)
        return false;
    archive.resize(stat.size);
    const zip_int64_t read = zip_source_read(source, archive.data(), stat.size);
    zip_source_close(source);
    return read == static_cast<zip_int64_t>(stat.size);
}

}  // namespace

bool BuildZipArchive(std::span<const ZipMember> members, std::string& archive)
{
    zip_error_t error;
    zip_error_init(&error);
    // The archive is written into a buffer of libzip's, kept past zip_close.
    SourceHandle source(zip_source_buffer_create(nullptr, 0, 0, &error));
    zip_error_fini(&error);
    if (!source)
        return false;
    zip_error_init(&error);
    zip_t* const zip = zip_open_from_source(source.get(), ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    if (!zip)
        return false;
    zip_source_keep(source.get());
    if (!AddMembers(zip, members) || zip_close(zip) != 0) {
        zip_discard(zip);
        return false;
    }
    return ReadSource(source.get(), archive);
}

}  // namespace brisolde

/*
 * Builds a zip archive in memory with libzip. Each member gets a source that libzip pulls bytes
 * from: a fragment buffer for plain members, which libzip deflates, or a callback for members that
 * are deflated already. Adding a member only registers its source; the bytes are read and the
 * archive is written during zip_close. The members and the fragments they view must therefore stay
 * alive and unchanged until then. Afterwards the finished bytes are copied from libzip's buffer
 * into the caller's string.
 */
#include "zip_archive.h"

#include <algorithm>
#include <cstring>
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
    // Years count from 1900 and months from 0.
    tm.tm_year = 80;
    tm.tm_mon = 0;
    tm.tm_mday = 1;
    // -1 lets mktime work out whether daylight time applied, so the hour stays 00:00 in the local
    // zone.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// A regular file that its owner may write and everyone may read (unzip
// gives the extracted files this mode; libzip's own is 0666).
constexpr zip_uint32_t kRegularFileMode = 0100644;

struct SourceFree {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using SourceHandle = std::unique_ptr<zip_source_t, SourceFree>;

// A member's bytes that are deflated already: libzip copies them as they
// are, taking their size and CRC-32 from the source's stat.
class DeflatedSource {
public:
    explicit DeflatedSource(const ZipMember& member) : member_(member)
    {
        // Summed up front because the stat must give the compressed size.
        for (const std::string_view fragment : member.Fragments)
            deflatedSize_ += fragment.size();
        zip_error_init(&error_);
    }
    ~DeflatedSource() { zip_error_fini(&error_); }

    static zip_int64_t Call(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        return static_cast<DeflatedSource*>(self)->Answer(data, length, command);
    }

private:
    zip_int64_t Answer(void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        switch (command) {
        case ZIP_SOURCE_OPEN:
            // Each open rewinds to the first fragment, so the source can be read more than once.
            fragment_ = 0;
            offset_ = 0;
            return 0;
        case ZIP_SOURCE_READ:
            return Read(static_cast<char*>(data), length);
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            zip_stat_t* const stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error_);
            if (!stat)
                return -1;
            zip_stat_init(stat);
            // Size is the inflated length and comp_size the length delivered: fragments of 300 and
            // 200 bytes that inflate to 10000 give 10000 and 500.
            stat->size = member_.Deflated->Size;
            stat->comp_size = deflatedSize_;
            stat->comp_method = ZIP_CM_DEFLATE;
            stat->crc = member_.Deflated->Crc32;
            stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&error_, data, length);
        case ZIP_SOURCE_FREE:
            // libzip holds the only pointer to this object, so it ends here and no member may be
            // touched afterwards.
            delete this;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                  ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&error_, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

    zip_int64_t Read(char* out, zip_uint64_t length)
    {
        zip_uint64_t done = 0;
        // With fragments of 5 and 3 bytes, a read of 6 takes 5 and 1, the next returns 2, and the
        // one after returns 0, the end of the data. An empty fragment takes nothing and is stepped
        // over by the offset test below.
        while (done < length && fragment_ < member_.Fragments.size()) {
            const std::string_view fragment = member_.Fragments[fragment_];
            const std::size_t taken =
                std::min<std::size_t>(fragment.size() - offset_, static_cast<std::size_t>(length - done));
            std::memcpy(out + done, fragment.data() + offset_, taken);
            done += taken;
            offset_ += taken;
            if (offset_ == fragment.size()) {
                ++fragment_;
                offset_ = 0;
            }
        }
        return static_cast<zip_int64_t>(done);
    }

    const ZipMember& member_;
    zip_uint64_t deflatedSize_ = 0;
    std::size_t fragment_ = 0;
    std::size_t offset_ = 0;
    zip_error_t error_;
};

// A source of the member's bytes, plain or deflated already; null when
// libzip cannot make one.
zip_source_t* MemberSource(zip_t* zip, const ZipMember& member)
{
    if (member.Deflated) {
        auto* const deflated = new DeflatedSource(member);
        // Once this succeeds, the source owns the object and deletes it through ZIP_SOURCE_FREE.
        zip_source_t* const source = zip_source_function(zip, &DeflatedSource::Call, deflated);
        if (!source)
            delete deflated;
        return source;
    }
    std::vector<zip_buffer_fragment_t> fragments;
    for (const std::string_view fragment : member.Fragments) {
        // libzip only reads them.
        fragments.push_back({reinterpret_cast<zip_uint8_t*>(const_cast<char*>(fragment.data())), fragment.size()});
    }
    zip_error_t error;
    zip_error_init(&error);
    // The 0 keeps the bytes the caller's: libzip does not free them.
    zip_source_t* const source = zip_source_buffer_fragment_create(fragments.data(), fragments.size(), 0, &error);
    zip_error_fini(&error);
    return source;
}

bool AddMembers(zip_t* zip, std::span<const ZipMember> members)
{
    const std::time_t epoch = ZipEpoch();
    for (const ZipMember& member : members) {
        zip_source_t* const data = MemberSource(zip, member);
        if (!data)
            return false;
        // The name is copied because a string_view need not end in a zero. With ZIP_FL_OVERWRITE a
        // repeated name replaces the earlier entry instead of failing.
        const zip_int64_t index =
            zip_file_add(zip, std::string(member.Name).c_str(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        // The archive owns the source only after a successful add, so a failure frees it here;
        // later failures leave it to zip_discard.
        if (index < 0) {
            zip_source_free(data);
            return false;
        }
        const auto entry = static_cast<zip_uint64_t>(index);
        // Level 1 is set only for plain members. The Unix mode belongs in the upper 16 bits of the
        // external attributes, hence the shift.
        if ((!member.Deflated && zip_set_file_compression(zip, entry, ZIP_CM_DEFLATE, 1) != 0)
            || zip_file_set_mtime(zip, entry, epoch, 0) != 0
            || zip_file_set_external_attributes(zip, entry, 0, ZIP_OPSYS_UNIX, kRegularFileMode << 16) != 0)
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
    // A short read counts as failure.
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
    // The open archive has taken over one reference, which zip_close or zip_discard drops. This
    // second one belongs to the handle and keeps the buffer readable after the close.
    zip_source_keep(source.get());
    if (!AddMembers(zip, members) || zip_close(zip) != 0) {
        // A failed zip_close leaves the archive open, so it needs discarding too; a successful one
        // has already freed it.
        zip_discard(zip);
        return false;
    }
    return ReadSource(source.get(), archive);
}

}  // namespace brisolde

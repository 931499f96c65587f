#include "kmz_package.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "ordered_output.h"
#include "zip_archive.h"

namespace brisolde {

namespace {

class KmzPackage final : public PackageSink {
public:
    explicit KmzPackage(ByteSink& file) : file_(file) {}

    // The document is kept in blocks of a fixed size, never moved as it
    // grows.
    bool Put(std::string_view bytes) override
    {
        while (!bytes.empty()) {
            if (document_.empty() || document_.back().size() == kBlockSize) {
                document_.emplace_back();
                document_.back().reserve(kBlockSize);
            }
            std::string& block = document_.back();
            const std::size_t taken = std::min(bytes.size(), kBlockSize - block.size());
            block.append(bytes.substr(0, taken));
            bytes.remove_prefix(taken);
        }
        return true;
    }

    bool Finish(std::span<const PackedFile> files) override
    {
        const std::vector<std::string_view> document(document_.begin(), document_.end());
        std::vector<std::string_view> others;
        for (const PackedFile& file : files)
            others.push_back(file.Bytes);
        std::vector<ZipMember> members;
        members.push_back({"doc.kml", document});
        for (std::size_t i = 0; i < files.size(); ++i)
            members.push_back({files[i].Name, std::span<const std::string_view>(&others[i], 1)});
        std::string archive;
        if (!BuildZipArchive(members, archive))
            throw std::bad_alloc();
        document_.clear();
        // In pieces, as the other formats hand their bytes on.
        const std::string_view bytes(archive);
        for (std::size_t done = 0; done < bytes.size(); done += OrderedOutput::kPieceSize) {
            if (!file_.Put(bytes.substr(done, OrderedOutput::kPieceSize)))
                return false;
        }
        return true;
    }

private:
    static constexpr std::size_t kBlockSize = std::size_t(4) << 20;

    ByteSink& file_;
    std::vector<std::string> document_;
};

}  // namespace

std::unique_ptr<PackageSink> MakeKmzPackage(ByteSink& file)
{
    return std::make_unique<KmzPackage>(file);
}

}  // namespace brisolde

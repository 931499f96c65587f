#include "kmz_package.h"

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

    bool Put(std::string_view bytes) override
    {
        document_.append(bytes);
        return true;
    }

    bool Finish(std::span<const PackedFile> files) override
    {
        std::vector<ZipMember> members;
        members.push_back({"doc.kml", document_});
        for (const PackedFile& file : files)
            members.push_back({file.Name, file.Bytes});
        std::string archive;
        if (!BuildZipArchive(members, archive))
            throw std::bad_alloc();
        std::string().swap(document_);
        // In pieces, as the other formats hand their bytes on.
        const std::string_view bytes(archive);
        for (std::size_t done = 0; done < bytes.size(); done += OrderedOutput::kPieceSize) {
            if (!file_.Put(bytes.substr(done, OrderedOutput::kPieceSize)))
                return false;
        }
        return true;
    }

private:
    ByteSink& file_;
    std::string document_;
};

}  // namespace

std::unique_ptr<PackageSink> MakeKmzPackage(ByteSink& file)
{
    return std::make_unique<KmzPackage>(file);
}

}  // namespace brisolde

/*
 * Packs an exported document and the files it refers to into a zip archive. Put deflates the
 * document piece by piece, and Finish, called once after the last piece, builds the archive in
 * memory and hands it to the file sink, which gets nothing before then.
 */
#include "kmz_package.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "deflate_stream.h"
#include "ordered_output.h"
#include "zip_archive.h"

namespace brisolde {

namespace {

class KmzPackage final : public PackageSink {
public:
    explicit KmzPackage(ByteSink& file) : file_(file) {}

    // The document is deflated as it comes, so only its deflated bytes are kept.
    bool Put(std::string_view bytes) override
    {
        document_.Put(bytes);
        // The file sink is not touched here, so its failure shows only in Finish.
        return true;
    }

    bool Finish(std::span<const PackedFile> files) override
    {
        document_.Finish();
        const std::vector<std::string_view> document(document_.Blocks().begin(), document_.Blocks().end());
        std::vector<std::string_view> others;
        for (const PackedFile& file : files)
            others.push_back(file.Bytes);
        // Made after the loop above has filled others, as the spans below point at its elements
        // and a growing vector would move them.
        std::vector<ZipMember> members;
        members.push_back({"doc.kml", document, InflatedBytes{document_.Size(), document_.Crc32()}});
        for (std::size_t i = 0; i < files.size(); ++i)
            members.push_back({files[i].Name, std::span<const std::string_view>(&others[i], 1), std::nullopt});
        std::string archive;
        if (!BuildZipArchive(members, archive))
            throw std::bad_alloc();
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
    DeflateStream document_;
};

}  // namespace

std::unique_ptr<PackageSink> MakeKmzPackage(ByteSink& file)
{
    return std::make_unique<KmzPackage>(file);
}

}  // namespace brisolde

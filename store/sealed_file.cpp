#include "store/sealed_file.h"

#include "store/md5.h"

namespace qinghe::store {

namespace {
constexpr std::string_view kSum = "sum ";
constexpr std::size_t kDigestLength = 32;
}  // namespace

SealedRead readSealedFile(FileSystem& files, const std::filesystem::path& path,
                          std::string_view firstLine, std::size_t mostBytes, std::string& body) {
    body.clear();
    if (!files.exists(path)) return SealedRead::Missing;
    auto file = files.open(path, OpenMode::ReadOnly);
    if (!file) return SealedRead::Damaged;
    const auto size = file->size();
    if (!size || *size > mostBytes) return SealedRead::Damaged;
    std::string text(static_cast<std::size_t>(*size), '\0');
    if (!text.empty() && !file->readAt(0, text.data(), text.size())) return SealedRead::Damaged;
    const std::string_view view(text);
    if (!view.starts_with(firstLine)) return SealedRead::Damaged;
    const std::size_t sumAt = view.rfind(kSum);
    if (sumAt == std::string_view::npos || sumAt < firstLine.size() ||
        view.size() != sumAt + kSum.size() + kDigestLength + 1 || view.back() != '\n')
        return SealedRead::Damaged;
    if (md5Hex(view.substr(0, sumAt)) != view.substr(sumAt + kSum.size(), kDigestLength))
        return SealedRead::Damaged;
    body = std::string(view.substr(firstLine.size(), sumAt - firstLine.size()));
    return SealedRead::Read;
}

bool writeSealedFile(FileSystem& files, const std::filesystem::path& path,
                     std::string_view firstLine, std::string_view body, bool flushFolder) {
    std::string text(firstLine);
    text += body;
    text += std::string(kSum) + md5Hex(text) + "\n";

    std::filesystem::path building = path;
    building += ".new";
    auto file = files.open(building, OpenMode::Create);
    if (!file) return false;
    const bool written = file->writeAt(0, text.data(), text.size()) && file->sync();
    file.reset();
    if (!written || !files.rename(building, path) ||
        (flushFolder && !files.syncFolder(path.parent_path()))) {
        static_cast<void>(files.remove(building));
        return false;
    }
    return true;
}

}  // namespace qinghe::store

#include "store/record_walk.h"

#include <algorithm>
#include <cstring>

#include "store/table_file.h"
#include "store/table_format.h"

namespace qinghe::store {

RecordReader::RecordReader(std::size_t recordSize, const PageCipher* cipher,
                           std::shared_ptr<KeyStreamCache> streams)
    : plain_(recordSize), cipher_(cipher), streams_(std::move(streams)) {}

const std::uint8_t* RecordReader::streamOf(std::uint32_t page) {
    const std::size_t slot = page % 2;
    if (streamPage_[slot] == page) return stream_[slot];
    const std::uint8_t* stream = streams_ ? streams_->page(page) : nullptr;
    if (!stream) {
        made_[slot].resize(kCipherPageSize);
        cipher_->pageKeyStream(page, made_[slot].data());
        if (streams_) streams_->offer(page, made_[slot].data());
        stream = made_[slot].data();
    }
    stream_[slot] = stream;
    streamPage_[slot] = page;
    return stream;
}

void RecordReader::decipher(std::size_t offset, std::size_t length) {
    std::memcpy(plain_.data() + offset, raw_ + offset, length);
    if (!cipher_) return;
    std::uint64_t at = at_ + offset;
    std::uint8_t* data = plain_.data() + offset;
    // The magic at the file's start is never enciphered (no record lies there).
    if (at < kMagicSize) {
        const std::size_t skip = std::min<std::uint64_t>(kMagicSize - at, length);
        at += skip;
        data += skip;
        length -= skip;
    }
    xorPages(at, data, length, [this](std::uint32_t page) { return streamOf(page); });
}

const std::uint8_t* RecordReader::bytes(std::size_t offset, std::size_t length) {
    decipher(offset, length);
    return plain_.data() + offset;
}

std::string_view RecordReader::text(std::size_t offset, std::size_t width) {
    // Texts are mostly short: a piece at a time until the NUL that ends one.
    constexpr std::size_t kPiece = 32;
    const auto* start = reinterpret_cast<const char*>(plain_.data() + offset);
    for (std::size_t done = 0; done < width;) {
        const std::size_t n = std::min(kPiece, width - done);
        decipher(offset + done, n);
        if (const void* end = std::memchr(start + done, 0, n))
            return std::string_view(
                start, static_cast<std::size_t>(static_cast<const char*>(end) - start));
        done += n;
    }
    return std::string_view(start, width);
}

void walkRecords(FileSystem& files, TableFile& table,
                 const std::function<void(std::int32_t index, RecordReader* record)>& visit) {
    const auto size = static_cast<std::size_t>(table.header().recordSize);
    const std::int32_t count = table.recordCount();
    if (size == 0 || count <= 0) return;
    // The data file itself is the table only when nothing was held over it.
    std::unique_ptr<File> file;
    if (table.readOnly() && table.findings().empty())
        file = files.open(table.path(), OpenMode::ReadOnly);
    if (!file) {
        // Through the table's chunks, whole records deciphered: what it holds
        // in memory over its files (changes, repairs) is read too.
        RecordReader reader(size, nullptr, nullptr);
        for (std::int32_t i = 0; i < count; ++i) {
            // Every few thousand records the chunks already read are freed.
            if (i % 4096 == 0)
                table.releaseChunksBefore(table.recordsOffset() +
                                          static_cast<std::uint64_t>(i) * size);
            reader.raw_ = table.record(i);
            visit(i, reader.raw_ ? &reader : nullptr);
        }
        return;
    }
    const KeyStreams* keys = table.keys();
    std::optional<PageCipher> cipher;
    if (keys) cipher.emplace(keys->password());
    // The streams kept in files, when the table's password has them.
    RecordReader reader(size, cipher ? &*cipher : nullptr, keys ? keys->files() : nullptr);
    // Whole records a window, about a chunk's worth.
    const auto window =
        static_cast<std::int32_t>(std::max<std::size_t>(1, TableFile::kChunkSize / size));
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(window) * size);
    for (std::int32_t first = 0; first < count; first += window) {
        const std::int32_t n = std::min(window, count - first);
        const std::uint64_t start =
            table.recordsOffset() + static_cast<std::uint64_t>(first) * size;
        const bool whole = file->readAt(start, raw.data(), static_cast<std::size_t>(n) * size);
        for (std::int32_t k = 0; k < n; ++k) {
            std::uint8_t* bytes = raw.data() + static_cast<std::size_t>(k) * size;
            const std::uint64_t at = start + static_cast<std::uint64_t>(k) * size;
            // A window that cannot be read whole is read record by record.
            if (!whole && !file->readAt(at, bytes, size)) {
                visit(first + k, nullptr);
                continue;
            }
            reader.raw_ = bytes;
            reader.at_ = at;
            visit(first + k, &reader);
        }
    }
}

}  // namespace qinghe::store

#include "store/key_stream_cache.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "store/checksum.h"

namespace qinghe::store {

namespace {

// A segment file: the header (magic, version, segment number, page size, the
// password's digest, which pages it holds, each page's checksum, and the
// header's own checksum), padded to whole pages so that the streams that
// follow are page-aligned in the mapping.
constexpr char kMagic[4] = {'Q', 'H', 'K', 'S'};
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kDigestSize = 32;
constexpr std::size_t kSegmentOffset = 8;
constexpr std::size_t kPageSizeOffset = 12;
constexpr std::size_t kDigestOffset = 16;
constexpr std::size_t kPresentOffset = kDigestOffset + kDigestSize;
constexpr std::size_t kSumsOffset = kPresentOffset + KeyStreamCache::kSegmentPages / 8;
constexpr std::size_t kHeaderSumOffset = kSumsOffset + 8 * KeyStreamCache::kSegmentPages;
constexpr std::size_t kHeaderSize = 3 * kCipherPageSize;
static_assert(kHeaderSumOffset + 8 <= kHeaderSize);
constexpr std::size_t kFileLength =
    kHeaderSize + std::size_t{KeyStreamCache::kSegmentPages} * kCipherPageSize;
// Segments written at once by one process; more wait for another process.
constexpr std::size_t kMaxWriters = 8;

void storeLe32(std::uint8_t* p, std::uint32_t value) {
    for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(value >> (8 * k));
}
void storeLe64(std::uint8_t* p, std::uint64_t value) {
    for (int k = 0; k < 8; ++k) p[k] = static_cast<std::uint8_t>(value >> (8 * k));
}
std::uint32_t loadLe32(const std::uint8_t* p) {
    std::uint32_t value = 0;
    for (int k = 3; k >= 0; --k) value = value << 8 | p[k];
    return value;
}
std::uint64_t loadLe64(const std::uint8_t* p) {
    std::uint64_t value = 0;
    for (int k = 7; k >= 0; --k) value = value << 8 | p[k];
    return value;
}

std::uint64_t headerSum(const std::uint8_t* header) {
    Checksum sum;
    sum.add({reinterpret_cast<const char*>(header), kHeaderSumOffset});
    return sum.value();
}

bool writeAll(int fd, const std::uint8_t* bytes, std::size_t length, std::uint64_t offset) {
    while (length > 0) {
        const ssize_t n = ::pwrite(fd, bytes, length, static_cast<off_t>(offset));
        if (n <= 0) return false;
        bytes += n;
        length -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

}  // namespace

void xorKeyStream(std::uint8_t* data, const std::uint8_t* stream, std::size_t n) {
    // Whole words where possible; the compiler vectorises this loop.
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t a, b;
        std::memcpy(&a, data + i, 8);
        std::memcpy(&b, stream + i, 8);
        a ^= b;
        std::memcpy(data + i, &a, 8);
    }
    for (; i < n; ++i) data[i] ^= stream[i];
}

std::uint64_t keyStreamPageSum(const std::uint8_t* page, std::uint32_t index) {
    // Four independent lanes of word-wise FNV-1a, so that the multiplications
    // overlap: a page is checked at several bytes a cycle.
    constexpr std::uint64_t kPrime = 0x100000001b3ull;
    std::uint64_t lanes[4] = {0xcbf29ce484222325ull ^ index, 0x84222325cbf29ce4ull,
                              0x9e3779b97f4a7c15ull, 0xc2b2ae3d27d4eb4full ^ index};
    for (std::size_t i = 0; i < kCipherPageSize; i += 32) {
        for (int lane = 0; lane < 4; ++lane) {
            std::uint64_t word;
            std::memcpy(&word, page + i + 8 * lane, 8);
            lanes[lane] = (lanes[lane] ^ word) * kPrime;
        }
    }
    std::uint64_t h = 0;
    for (std::uint64_t lane : lanes) h = (h ^ (lane ^ lane >> 29)) * kPrime;
    return h ^ h >> 32;
}

KeyStreamCache::KeyStreamCache(std::filesystem::path folder, std::string_view digest,
                               std::uint32_t maxPages)
    : folder_(std::move(folder)), digest_(digest), maxPages_(maxPages) {}

KeyStreamCache::~KeyStreamCache() {
    flush();
    for (auto& segment : segments_) {
        if (segment.mapped && segment.mapped->base)
            ::munmap(const_cast<std::uint8_t*>(segment.mapped->base), segment.mapped->length);
    }
    for (auto& mapped : retired_) {
        if (mapped->base) ::munmap(const_cast<std::uint8_t*>(mapped->base), mapped->length);
    }
}

std::filesystem::path KeyStreamCache::segmentPath(std::uint32_t segment) const {
    return folder_ / (digest_ + "." + std::to_string(segment));
}

KeyStreamCache::Segment& KeyStreamCache::segment(std::uint32_t index) {
    if (index >= segments_.size()) segments_.resize(index + 1);
    Segment& segment = segments_[index];
    if (!segment.looked) look(index, segment);
    return segment;
}

void KeyStreamCache::look(std::uint32_t index, Segment& segment) {
    segment.looked = true;
    segment.mapped = std::make_unique<Mapped>();
    if (digest_.size() != kDigestSize) return;
    const int fd = ::open(segmentPath(index).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat status {};
    void* base = MAP_FAILED;
    if (::fstat(fd, &status) == 0 && static_cast<std::size_t>(status.st_size) == kFileLength)
        base = ::mmap(nullptr, kFileLength, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (base == MAP_FAILED) return;
    const auto* bytes = static_cast<const std::uint8_t*>(base);
    const bool sound = std::memcmp(bytes, kMagic, 4) == 0 && loadLe32(bytes + 4) == kVersion &&
                       loadLe32(bytes + kSegmentOffset) == index &&
                       loadLe32(bytes + kPageSizeOffset) == kCipherPageSize &&
                       std::memcmp(bytes + kDigestOffset, digest_.data(), kDigestSize) == 0 &&
                       loadLe64(bytes + kHeaderSumOffset) == headerSum(bytes);
    if (!sound) {
        ::munmap(base, kFileLength);
        return;
    }
    Mapped& mapped = *segment.mapped;
    mapped.base = bytes;
    mapped.length = kFileLength;
    for (std::uint32_t page = 0; page < kSegmentPages; ++page) {
        if (bytes[kPresentOffset + page / 8] >> (page % 8) & 1) mapped.present.set(page);
        mapped.sums[page] = loadLe64(bytes + kSumsOffset + 8 * page);
    }
}

void KeyStreamCache::touch(std::uint32_t index) {
    if (!resident_.empty() && resident_.front() == index) return;
    resident_.remove(index);
    resident_.push_front(index);
    if (resident_.size() <= kResidentSegments) return;
    const std::uint32_t oldest = resident_.back();
    resident_.pop_back();
    // Back to the page cache; a reader still on it reads it in again.
    const Mapped* mapped = segments_[oldest].mapped.get();
    if (mapped && mapped->base)
        ::madvise(const_cast<std::uint8_t*>(mapped->base), mapped->length, MADV_DONTNEED);
}

const std::uint8_t* KeyStreamCache::soundPage(Mapped& mapped, std::uint32_t segment,
                                              std::uint32_t within) {
    if (!mapped.base || !mapped.present[within]) return nullptr;
    const std::uint8_t* page = mapped.base + kHeaderSize + std::size_t{within} * kCipherPageSize;
    if (!mapped.verified[within]) {
        if (keyStreamPageSum(page, segment * kSegmentPages + within) != mapped.sums[within]) {
            mapped.present.reset(within);
            return nullptr;
        }
        mapped.verified.set(within);
    }
    return page;
}

const std::uint8_t* KeyStreamCache::page(std::uint32_t index) {
    if (index >= maxPages_) return nullptr;
    const std::uint32_t number = index / kSegmentPages;
    std::lock_guard lock(mutex_);
    Segment& found = segment(number);
    const std::uint8_t* page = soundPage(*found.mapped, number, index % kSegmentPages);
    if (page) touch(number);
    return page;
}

bool KeyStreamCache::startWriter(std::uint32_t index, Segment& segment) {
    if (segment.writeFailed || writers_ >= kMaxWriters) return false;
    if (!folderMade_) {
        std::error_code error;
        std::filesystem::create_directories(folder_, error);
        folderMade_ = true;
    }
    static std::atomic<unsigned> made{0};
    auto writer = std::make_unique<Writer>();
    writer->temporary = segmentPath(index);
    writer->temporary += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(made++);
    writer->fd = ::open(writer->temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool ok = writer->fd >= 0 && ::ftruncate(writer->fd, static_cast<off_t>(kFileLength)) == 0;
    // The sound pages of the file there now are kept.
    Mapped& mapped = *segment.mapped;
    for (std::uint32_t page = 0; ok && page < kSegmentPages; ++page) {
        const std::uint8_t* stream = soundPage(mapped, index, page);
        if (!stream) continue;
        ok = writeAll(writer->fd, stream, kCipherPageSize,
                      kHeaderSize + std::size_t{page} * kCipherPageSize);
        writer->present.set(page);
        writer->sums[page] = mapped.sums[page];
    }
    if (!ok) {
        if (writer->fd >= 0) ::close(writer->fd);
        std::error_code error;
        std::filesystem::remove(writer->temporary, error);
        segment.writeFailed = true;
        return false;
    }
    segment.writer = std::move(writer);
    ++writers_;
    return true;
}

void KeyStreamCache::offer(std::uint32_t index, const std::uint8_t* stream) {
    if (index >= maxPages_ || folder_.empty()) return;
    const std::uint32_t number = index / kSegmentPages;
    const std::uint32_t within = index % kSegmentPages;
    std::lock_guard lock(mutex_);
    Segment& found = segment(number);
    if (soundPage(*found.mapped, number, within)) return;
    if (!found.writer && !startWriter(number, found)) return;
    Writer& writer = *found.writer;
    if (writer.present[within]) return;
    if (!writeAll(writer.fd, stream, kCipherPageSize,
                  kHeaderSize + std::size_t{within} * kCipherPageSize)) {
        ::close(writer.fd);
        std::error_code error;
        std::filesystem::remove(writer.temporary, error);
        found.writer.reset();
        found.writeFailed = true;
        --writers_;
        return;
    }
    writer.present.set(within);
    writer.sums[within] = keyStreamPageSum(stream, index);
    if (writer.present.all()) finish(number, found);
}

void KeyStreamCache::finish(std::uint32_t index, Segment& segment) {
    std::unique_ptr<Writer> writer = std::move(segment.writer);
    --writers_;
    std::vector<std::uint8_t> header(kHeaderSize, 0);
    std::memcpy(header.data(), kMagic, 4);
    storeLe32(header.data() + 4, kVersion);
    storeLe32(header.data() + kSegmentOffset, index);
    storeLe32(header.data() + kPageSizeOffset, kCipherPageSize);
    std::memcpy(header.data() + kDigestOffset, digest_.data(), kDigestSize);
    for (std::uint32_t page = 0; page < kSegmentPages; ++page) {
        if (writer->present[page])
            header[kPresentOffset + page / 8] |= static_cast<std::uint8_t>(1u << (page % 8));
        storeLe64(header.data() + kSumsOffset + 8 * page, writer->sums[page]);
    }
    storeLe64(header.data() + kHeaderSumOffset, headerSum(header.data()));
    const bool written = writeAll(writer->fd, header.data(), header.size(), 0);
    const bool closed = ::close(writer->fd) == 0;
    // Renamed whole into place: another process sees the old file or this one.
    if (!written || !closed ||
        std::rename(writer->temporary.c_str(), segmentPath(index).c_str()) != 0) {
        std::error_code error;
        std::filesystem::remove(writer->temporary, error);
        segment.writeFailed = true;
        return;
    }
    // The new file is mapped at the next use; readers may still be on the old one.
    resident_.remove(index);
    retired_.push_back(std::move(segment.mapped));
    segment.looked = false;
}

void KeyStreamCache::flush() {
    std::lock_guard lock(mutex_);
    for (std::uint32_t index = 0; index < segments_.size(); ++index) {
        if (segments_[index].writer) finish(index, segments_[index]);
    }
}

void KeyStreamCache::apply(const PageCipher& cipher, std::uint64_t offset, std::uint8_t* data,
                           std::size_t length) {
    constexpr std::uint64_t kMagicSize = 4;
    if (offset < kMagicSize) {
        const std::size_t skip = std::min<std::uint64_t>(kMagicSize - offset, length);
        offset += skip;
        data += skip;
        length -= skip;
    }
    std::array<std::uint8_t, kCipherPageSize> made;
    while (length > 0) {
        const auto index = static_cast<std::uint32_t>(offset / kCipherPageSize);
        const std::size_t within = offset % kCipherPageSize;
        const std::size_t n = std::min(length, kCipherPageSize - within);
        const std::uint8_t* stream = page(index);
        if (!stream) {
            cipher.pageKeyStream(index, made.data());
            offer(index, made.data());
            stream = made.data();
        }
        xorKeyStream(data, stream + within, n);
        offset += n;
        data += n;
        length -= n;
    }
}

}  // namespace qinghe::store

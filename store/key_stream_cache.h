#pragma once

#include <algorithm>
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "store/page_cipher.h"

namespace qinghe::store {

// The page key streams of one password kept in files, so that every process
// of the program reads them instead of running RC4 for each page again:
// deciphering becomes an XOR at memory speed. Only for the password every
// table of the program is enciphered with, which is published with the
// program: the streams hold no secret. Never for a password a user chose.
//
// The streams lie in segment files of kSegmentPages pages each
// (FOLDER/DIGEST.SEGMENT), memory-mapped. A file's header names the
// password's digest and the segment and holds a checksum of each page and of
// itself; a page is used only after its checksum matched, so a damaged,
// foreign or cut file gives no stream (the page is computed instead), never a
// wrong one. Pages computed in this process are offered and written into the
// segment's file anew (a temporary file renamed over it, never a file changed
// in place); at most maxPages pages (1 GiB by default) are kept.
//
// Mapped pages count as the process's memory: only the last few segments
// used stay resident, the others are given back to the page cache.
//
// Every function may be called from any thread.
class KeyStreamCache {
  public:
    static constexpr std::uint32_t kSegmentPages = 1024;
    static constexpr std::uint32_t kDefaultMaxPages = 262144;
    static constexpr std::size_t kResidentSegments = 2;

    KeyStreamCache(std::filesystem::path folder, std::string_view digest,
                   std::uint32_t maxPages = kDefaultMaxPages);
    // Writes the segments that were offered pages (flush).
    ~KeyStreamCache();
    KeyStreamCache(const KeyStreamCache&) = delete;
    KeyStreamCache& operator=(const KeyStreamCache&) = delete;

    // The kCipherPageSize stream bytes of a page when a file holds them and
    // they are sound; null otherwise. Valid while this object lives.
    const std::uint8_t* page(std::uint32_t index);
    // A page's stream just made: kept for the next processes.
    void offer(std::uint32_t index, const std::uint8_t* stream);
    // Writes every segment that was offered pages into its file.
    void flush();

    // XORs a span at a file offset (the magic at 0..3 left alone) with the
    // key stream: from the files where they hold the page, else made with
    // `cipher` (which only this thread uses) and offered.
    void apply(const PageCipher& cipher, std::uint64_t offset, std::uint8_t* data,
               std::size_t length);

    // The file of one segment, for tests.
    std::filesystem::path segmentPath(std::uint32_t segment) const;

  private:
    using PageBits = std::bitset<kSegmentPages>;

    // A segment's file as this process found it.
    struct Mapped {
        const std::uint8_t* base = nullptr;  // the whole file, or null
        std::size_t length = 0;
        PageBits present;   // the header says the file holds these pages
        PageBits verified;  // and their checksums matched
        std::array<std::uint64_t, kSegmentPages> sums{};
    };
    // A segment being written anew: pages land in a temporary file.
    struct Writer {
        int fd = -1;
        std::filesystem::path temporary;
        PageBits present;
        std::array<std::uint64_t, kSegmentPages> sums{};
    };
    struct Segment {
        bool looked = false;       // its file was looked for
        bool writeFailed = false;  // not written again by this process
        std::unique_ptr<Mapped> mapped;
        std::unique_ptr<Writer> writer;
    };

    Segment& segment(std::uint32_t index);
    void look(std::uint32_t index, Segment& segment);
    void touch(std::uint32_t index);
    const std::uint8_t* soundPage(Mapped& mapped, std::uint32_t segment, std::uint32_t within);
    bool startWriter(std::uint32_t index, Segment& segment);
    void finish(std::uint32_t index, Segment& segment);

    const std::filesystem::path folder_;
    const std::string digest_;
    const std::uint32_t maxPages_;
    std::mutex mutex_;
    std::vector<Segment> segments_;
    // Mappings replaced by a file written anew: a reader may still be on them.
    std::vector<std::unique_ptr<Mapped>> retired_;
    std::list<std::uint32_t> resident_;  // most recent first
    std::size_t writers_ = 0;
    bool folderMade_ = false;
};

// XORs n bytes with a stream.
void xorKeyStream(std::uint8_t* data, const std::uint8_t* stream, std::size_t n);

// XORs the bytes at file offset `offset` with the key stream of each page
// they span, `streamOf(page)` giving a page's stream.
template <typename StreamOf>
void xorPages(std::uint64_t offset, std::uint8_t* data, std::size_t length, StreamOf&& streamOf) {
    while (length > 0) {
        const auto page = static_cast<std::uint32_t>(offset / kCipherPageSize);
        const std::size_t within = offset % kCipherPageSize;
        const std::size_t n = std::min(length, kCipherPageSize - within);
        xorKeyStream(data, streamOf(page) + within, n);
        offset += n;
        data += n;
        length -= n;
    }
}

// A 64-bit checksum of one page's stream and its number (to tell damage, not
// tampering).
std::uint64_t keyStreamPageSum(const std::uint8_t* page, std::uint32_t index);

}  // namespace qinghe::store

#include "store/key_stream_cache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/temporary_folder.h"
#include "store/page_cipher.h"

namespace qinghe::store {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr char kPassword[] = "[.qorvenx";
// Every page of the first segment and a few of the second.
constexpr std::uint32_t kPages = KeyStreamCache::kSegmentPages + 6;

class KeyStreamFiles : public ::testing::Test {
  protected:
    std::unique_ptr<KeyStreamCache> cache(
        std::uint32_t maxPages = KeyStreamCache::kDefaultMaxPages) {
        return std::make_unique<KeyStreamCache>(folder_.path(), cipher_.digest(), maxPages);
    }
    // A process that deciphers the first kPages pages and keeps their streams.
    void fill() {
        Bytes data(std::size_t{kPages} * kCipherPageSize, 0);
        cache()->apply(cipher_, 0, data.data(), data.size());
    }
    Bytes stream(std::uint32_t page) const {
        Bytes out(kCipherPageSize);
        cipher_.pageKeyStream(page, out.data());
        return out;
    }
    // Every page a cache gives is the cipher's stream; how many it gives.
    std::uint32_t soundPagesGiven(KeyStreamCache& cache) const {
        std::uint32_t given = 0;
        for (std::uint32_t page = 0; page < kPages; ++page) {
            const std::uint8_t* kept = cache.page(page);
            if (!kept) continue;
            EXPECT_EQ(Bytes(kept, kept + kCipherPageSize), stream(page)) << "page " << page;
            ++given;
        }
        return given;
    }
    fs::path segmentFile(std::uint32_t segment) { return cache()->segmentPath(segment); }

    TemporaryFolder folder_{"qinghe-key-streams-"};
    PageCipher cipher_{kPassword};
};

TEST_F(KeyStreamFiles, AnotherProcessReadsTheStreamsOneMade) {
    EXPECT_EQ(soundPagesGiven(*cache()), 0u);
    fill();
    EXPECT_EQ(soundPagesGiven(*cache()), kPages);
}

TEST_F(KeyStreamFiles, DecipheringThroughTheFilesEqualsTheCipher) {
    fill();
    Bytes plain(3 * kCipherPageSize + 100);
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i * 31);
    // Spans that start in the magic, cross pages and the segments' edge.
    for (const std::uint64_t offset :
         {std::uint64_t{0}, std::uint64_t{4090},
          std::uint64_t{KeyStreamCache::kSegmentPages} * kCipherPageSize - 50}) {
        SCOPED_TRACE(offset);
        Bytes ours = plain, theirs = plain;
        cache()->apply(cipher_, offset, ours.data(), ours.size());
        cipher_.apply(offset, theirs.data(), theirs.size());
        EXPECT_EQ(ours, theirs);
    }
}

// A file that is damaged, cut, from another password or another segment
// gives no stream where it is wrong: those pages are made again (and the
// file written anew), never read wrong.
TEST_F(KeyStreamFiles, DamagedOrForeignFilesAreNeverUsed) {
    struct Case {
        const char* what;
        std::function<void()> damage;
        std::uint32_t soundAfter;  // pages still given before they are made again
    };
    auto flipByteAt = [](const fs::path& file, std::streamoff offset) {
        std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
        bytes.seekg(offset);
        const char c = static_cast<char>(bytes.get());
        bytes.seekp(offset);
        bytes.put(static_cast<char>(c ^ 0x10));
    };
    const std::streamoff firstStream = 3 * kCipherPageSize;
    const std::vector<Case> cases = {
        {"a byte of a page's stream",
         [&] { flipByteAt(segmentFile(0), firstStream + 5 * kCipherPageSize + 17); }, kPages - 1},
        {"a byte of the header", [&] { flipByteAt(segmentFile(0), 200); }, 6},
        {"the file cut short",
         [&] { fs::resize_file(segmentFile(0), fs::file_size(segmentFile(0)) - 1); }, 6},
        {"another segment's file",
         [&] {
             fs::copy_file(segmentFile(1), segmentFile(0), fs::copy_options::overwrite_existing);
         },
         6},
        {"another password's file",
         [&] {
             const PageCipher other("another password");
             Bytes data(kCipherPageSize * 4, 0);
             KeyStreamCache(folder_.path(), other.digest())
                 .apply(other, 0, data.data(), data.size());
             fs::copy_file(KeyStreamCache(folder_.path(), other.digest()).segmentPath(0),
                           segmentFile(0), fs::copy_options::overwrite_existing);
         },
         6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder_.path());
        fill();
        c.damage();
        {
            auto damaged = cache();
            EXPECT_EQ(soundPagesGiven(*damaged), c.soundAfter);
            // Deciphering makes the missing pages and keeps them.
            Bytes ours(std::size_t{kPages} * kCipherPageSize, 0), theirs = ours;
            damaged->apply(cipher_, 0, ours.data(), ours.size());
            cipher_.apply(0, theirs.data(), theirs.size());
            EXPECT_EQ(ours, theirs);
        }
        EXPECT_EQ(soundPagesGiven(*cache()), kPages);
    }
}

TEST_F(KeyStreamFiles, KeepsNoPageBeyondItsBound) {
    {
        auto bounded = cache(3);
        Bytes data(8 * kCipherPageSize, 0), theirs = data;
        bounded->apply(cipher_, 0, data.data(), data.size());
        cipher_.apply(0, theirs.data(), theirs.size());
        EXPECT_EQ(data, theirs);
    }
    auto reader = cache();
    for (std::uint32_t page = 0; page < 8; ++page)
        EXPECT_EQ(reader->page(page) != nullptr, page < 3) << "page " << page;
}

TEST_F(KeyStreamFiles, WithoutAFolderNothingIsKept) {
    KeyStreamCache none({}, cipher_.digest());
    Bytes data(2 * kCipherPageSize, 0), theirs = data;
    none.apply(cipher_, 0, data.data(), data.size());
    cipher_.apply(0, theirs.data(), theirs.size());
    EXPECT_EQ(data, theirs);
    EXPECT_EQ(none.page(1), nullptr);
}

}  // namespace
}  // namespace qinghe::store

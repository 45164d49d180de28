#include "store/table_sums.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "store/checksum.h"
#include "store/table_format.h"

namespace qinghe::store {
namespace {

constexpr char kSumsMagic[] = "QHS1";
constexpr std::uint64_t kMultiplier = 0x9fb21c651e98df25ull;
// The header's seed, apart from any record's index.
constexpr std::uint64_t kHeadSeed = 0xa0761d6478bd642full;

// A bijection of 64-bit words with full avalanche.
std::uint64_t finish(std::uint64_t x) {
    x ^= x >> 32;
    x *= 0xd6e8feb86659fd93ull;
    x ^= x >> 32;
    x *= 0xd6e8feb86659fd93ull;
    x ^= x >> 32;
    return x;
}

void putU64(std::string& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

std::uint64_t getU64(std::string_view in, std::size_t at) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(in[at + i]);
    return v;
}

}  // namespace

std::filesystem::path sumsPath(const std::filesystem::path& dataFile) {
    std::filesystem::path path = dataFile;
    path += "-sum";
    return path;
}

std::string encodeSums(const TableSums& sums) {
    std::string bytes(kSumsMagic, 4);
    bytes.append(4, '\0');
    putU64(bytes, sums.records);
    putU64(bytes, sums.companion);
    putU64(bytes, sums.hasCompanion ? 1 : 0);
    bytes.resize(kSumsFileSize - 8, '\0');
    Checksum check;
    check.add(bytes);
    putU64(bytes, check.value());
    return bytes;
}

SumsFound decodeSums(std::string_view bytes, TableSums& sums) {
    if (bytes.empty()) return SumsFound::Absent;
    if (bytes.size() != kSumsFileSize || bytes.substr(0, 4) != std::string_view(kSumsMagic, 4))
        return SumsFound::Damaged;
    Checksum check;
    check.add(bytes.substr(0, kSumsFileSize - 8));
    const std::uint64_t flags = getU64(bytes, 24);
    if (check.value() != getU64(bytes, kSumsFileSize - 8) || flags > 1) return SumsFound::Damaged;
    sums.records = getU64(bytes, 8);
    sums.companion = getU64(bytes, 16);
    sums.hasCompanion = flags == 1;
    return SumsFound::Found;
}

std::uint64_t hash64(const std::uint8_t* bytes, std::size_t length, std::uint64_t seed) {
    // Each step is a bijection of the state for a given word and of the word
    // for a given state: one changed word always leaves another state.
    std::uint64_t h = finish(seed ^ (length * kMultiplier));
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        h = (h ^ word) * kMultiplier;
        h ^= h >> 29;
    }
    if (i < length) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + i, length - i);
        h = (h ^ word) * kMultiplier;
        h ^= h >> 29;
    }
    return finish(h);
}

std::uint64_t headSum(const std::uint8_t* head, std::size_t recordsOffset) {
    return recordsOffset > kMagicSize
               ? hash64(head + kMagicSize, recordsOffset - kMagicSize, kHeadSeed)
               : 0;
}

std::uint64_t recordsSum(const std::uint8_t* bytes, std::size_t count, std::size_t recordSize,
                         std::uint64_t first) {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum += hash64(bytes + i * recordSize, recordSize, first + i);
    return sum;
}

std::uint64_t blocksSum(const std::uint8_t* bytes, std::size_t count, std::uint64_t first) {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum += hash64(bytes + i * kBlockSize, kBlockSize, first + i);
    return sum;
}

namespace {

// Pieces of a whole read: a table of a million records never sits in memory.
constexpr std::size_t kPieceBytes = 1u << 20;

template <typename SumOf>
std::optional<std::uint64_t> sumUnits(File& file, std::uint64_t from, std::uint64_t to,
                                      std::uint64_t start, std::size_t unit, const SumOf& sumOf) {
    const std::uint64_t perPiece = std::max<std::uint64_t>(1, kPieceBytes / unit);
    std::vector<std::uint8_t> buffer;
    std::uint64_t sum = 0;
    for (std::uint64_t at = from; at < to; at += perPiece) {
        const std::uint64_t n = std::min(perPiece, to - at);
        buffer.resize(static_cast<std::size_t>(n * unit));
        if (!file.readAt(start + at * unit, buffer.data(), buffer.size())) return std::nullopt;
        sum += sumOf(buffer.data(), static_cast<std::size_t>(n), at);
    }
    return sum;
}

}  // namespace

std::optional<std::uint64_t> recordsSumOf(File& file, std::uint64_t from, std::uint64_t to,
                                          std::uint64_t recordsOffset, std::size_t recordSize) {
    return sumUnits(file, from, to, recordsOffset, recordSize,
                    [recordSize](const std::uint8_t* bytes, std::size_t n, std::uint64_t first) {
                        return recordsSum(bytes, n, recordSize, first);
                    });
}

std::optional<std::uint64_t> blocksSumOf(File& file, std::uint64_t from, std::uint64_t to) {
    return sumUnits(file, from, to, 0, kBlockSize, blocksSum);
}

std::optional<std::uint64_t> headSumOf(File& file, std::uint64_t recordsOffset) {
    std::vector<std::uint8_t> head(static_cast<std::size_t>(recordsOffset));
    if (!file.readAt(0, head.data(), head.size())) return std::nullopt;
    return headSum(head.data(), head.size());
}

}  // namespace qinghe::store

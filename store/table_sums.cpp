#include "store/table_sums.h"

#include <cstring>

#include "store/checksum.h"
#include "store/table_format.h"

namespace qinghe::store {
namespace {

constexpr char kSumsMagic[] = "QHS1";
constexpr std::uint64_t kMultiplier = 0x9fb21c651e98df25ull;
// Seeds of the header's two pieces, apart from any record's index.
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

std::uint64_t headSum(const std::uint8_t* plainHead, std::size_t recordsOffset) {
    const std::size_t checkEnd = kCheckBlockOffset + kCheckBlockSize;
    std::uint64_t sum = hash64(plainHead + kMagicSize, kCheckBlockOffset - kMagicSize, kHeadSeed);
    if (recordsOffset > checkEnd)
        sum += hash64(plainHead + checkEnd, recordsOffset - checkEnd, ~kHeadSeed);
    return sum;
}

std::uint64_t recordsSum(const std::uint8_t* plain, std::size_t count, std::size_t recordSize,
                         std::uint64_t first) {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum += hash64(plain + i * recordSize, recordSize, first + i);
    return sum;
}

std::uint64_t blocksSum(const std::uint8_t* plain, std::size_t count, std::uint64_t first) {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum += hash64(plain + i * kBlockSize, kBlockSize, first + i);
    return sum;
}

}  // namespace qinghe::store

#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/file_layer.h"
#include "store/overlay_file.h"

namespace qinghe::store {

// What a table's sums file ("NAME.edb-sum", beside the data file) holds: a
// sum of the data file's records and one of its companion file's blocks, so
// that bytes changed outside the program (a flipped bit, a companion file
// copied in from another table) are found. Each is a sum modulo 2^64 of one
// hash per record (or block) of its bytes and its place, so a change
// updates it by the records and blocks it touches, never by the whole table.
// Both are of the bytes as stored (enciphered or not), so neither keeping
// them nor verifying them deciphers anything; a new password, which writes
// every byte anew, makes them anew.
//
// The file is the program's own: the table's files keep their format. It is
// written with each commit in the same change-log record as the change, so
// a crash leaves table and sums agreeing. A table without one (made by an
// older program) is not verified; it gets one when it is next opened for
// writing.
struct TableSums {
    std::uint64_t records = 0;
    std::uint64_t companion = 0;
    bool hasCompanion = false;

    bool operator==(const TableSums&) const = default;
};

inline constexpr std::size_t kSumsFileSize = 64;

std::filesystem::path sumsPath(const std::filesystem::path& dataFile);

std::string encodeSums(const TableSums& sums);
// How a sums file reads: absent (no file, or empty: a table no sums were made
// for yet), damaged (not what encodeSums writes), or its sums.
enum class SumsFound { Absent, Damaged, Found };
SumsFound decodeSums(std::string_view bytes, TableSums& sums);

// A strong 64-bit hash of bytes under a seed. A single changed word always
// changes it; unrelated inputs collide with odds of 2^-64.
std::uint64_t hash64(const std::uint8_t* bytes, std::size_t length, std::uint64_t seed);

// The data file's header and field descriptors ([0, recordsOffset), as
// stored), without the magic.
std::uint64_t headSum(const std::uint8_t* head, std::size_t recordsOffset);
// `count` records one after another as stored, the first at index `first`.
std::uint64_t recordsSum(const std::uint8_t* bytes, std::size_t count, std::size_t recordSize,
                         std::uint64_t first);
// `count` companion blocks one after another as stored, the first numbered
// `first`.
std::uint64_t blocksSum(const std::uint8_t* bytes, std::size_t count, std::uint64_t first);

// The same over units [from, to) of a file, read in pieces of about a
// megabyte; nothing when they cannot be read.
std::optional<std::uint64_t> recordsSumOf(File& file, std::uint64_t from, std::uint64_t to,
                                          std::uint64_t recordsOffset, std::size_t recordSize);
std::optional<std::uint64_t> blocksSumOf(File& file, std::uint64_t from, std::uint64_t to);
std::optional<std::uint64_t> headSumOf(File& file, std::uint64_t recordsOffset);

// Units (records or blocks) [from, to).
struct UnitRange {
    std::uint64_t from;
    std::uint64_t to;
};
// The units that the writes of a change touch (units of `unit` bytes from
// `start` on) and the units between the old count and the new, sorted and
// joined, below the larger count.
std::vector<UnitRange> touchedUnits(const OverlayFile::Commit& commit, std::uint64_t start,
                                    std::uint64_t unit, std::uint64_t oldCount,
                                    std::uint64_t newCount);

}  // namespace qinghe::store

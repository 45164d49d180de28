// The sums file of a table open for writing: read or made at the open, and
// kept with each commit by the records and blocks the change touches.
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "store/store_texts.h"
#include "store/table_file.h"

namespace qinghe::store {
namespace {

// Pieces of a whole read: a table of a million records never sits in memory.
constexpr std::size_t kPieceBytes = 1u << 20;

struct Range {
    std::uint64_t from;
    std::uint64_t to;
};

// The units (records or blocks) the writes of a change touch, the units
// between the old count and the new, sorted and joined, below `limit`.
std::vector<Range> touchedUnits(const OverlayFile::Commit& commit, std::uint64_t start,
                                std::uint64_t unit, std::uint64_t oldCount,
                                std::uint64_t newCount) {
    const std::uint64_t limit = std::max(oldCount, newCount);
    std::vector<Range> ranges{{std::min(oldCount, newCount), limit}};
    for (const auto& write : commit.writes) {
        const std::uint64_t end = write.offset + write.bytes.size();
        if (end <= start || write.bytes.empty()) continue;
        const std::uint64_t first = (std::max(write.offset, start) - start) / unit;
        const std::uint64_t last = (end - 1 - start) / unit + 1;
        if (first < limit) ranges.push_back({first, std::min(last, limit)});
    }
    std::sort(ranges.begin(), ranges.end(),
              [](const Range& a, const Range& b) { return a.from < b.from; });
    std::vector<Range> joined;
    for (const Range& range : ranges) {
        if (range.from >= range.to) continue;
        if (!joined.empty() && range.from <= joined.back().to) {
            joined.back().to = std::max(joined.back().to, range.to);
        } else {
            joined.push_back(range);
        }
    }
    return joined;
}

}  // namespace

bool TableFile::readLayer(OverlayFile& layer, std::uint64_t offset, std::uint8_t* out,
                          std::size_t length, bool keepStreams) {
    if (!layer.readAt(offset, out, length)) return false;
    if (keys_) {
        if (keepStreams) {
            keys_->apply(offset, out, length);
        } else {
            keys_->applyForRead(offset, out, length);
        }
    }
    return true;
}

namespace {

// The sum of units [from, to) of a layer, read in pieces; `sumOf` sums a
// piece of plain units, the first with its number.
template <typename Read, typename SumOf>
std::optional<std::uint64_t> sumUnits(std::uint64_t from, std::uint64_t to, std::uint64_t start,
                                      std::size_t unit, const Read& read, const SumOf& sumOf) {
    const std::uint64_t perPiece = std::max<std::uint64_t>(1, kPieceBytes / unit);
    std::vector<std::uint8_t> buffer;
    std::uint64_t sum = 0;
    for (std::uint64_t at = from; at < to; at += perPiece) {
        const std::uint64_t n = std::min(perPiece, to - at);
        buffer.resize(static_cast<std::size_t>(n * unit));
        if (!read(start + at * unit, buffer.data(), buffer.size())) return std::nullopt;
        sum += sumOf(buffer.data(), static_cast<std::size_t>(n), at);
    }
    return sum;
}

}  // namespace

std::optional<TableSums> TableFile::computeSums() {
    TableSums sums;
    const std::size_t size = static_cast<std::size_t>(header_.recordSize);
    std::vector<std::uint8_t> head(static_cast<std::size_t>(recordsOffset_));
    if (!readLayer(data_.held(), 0, head.data(), head.size(), true)) return std::nullopt;
    auto readData = [this](std::uint64_t offset, std::uint8_t* out, std::size_t length) {
        return readLayer(data_.held(), offset, out, length, false);
    };
    auto records =
        sumUnits(0, static_cast<std::uint64_t>(header_.recordCount), recordsOffset_, size, readData,
                 [size](const std::uint8_t* plain, std::size_t n, std::uint64_t first) {
                     return recordsSum(plain, n, size, first);
                 });
    if (!records) return std::nullopt;
    sums.records = headSum(head.data(), head.size()) + *records;
    if (companionFile_) {
        auto readBlocks = [this](std::uint64_t offset, std::uint8_t* out, std::size_t length) {
            return readLayer(companionFile_->held(), offset, out, length, false);
        };
        auto blocks = sumUnits(0, static_cast<std::uint64_t>(companion_->header().blockCount), 0,
                               kBlockSize, readBlocks, blocksSum);
        if (!blocks) return std::nullopt;
        sums.companion = *blocks;
        sums.hasCompanion = true;
    }
    return sums;
}

std::optional<std::uint64_t> TableFile::nextRecordsSum(std::uint64_t current) {
    const std::size_t size = static_cast<std::size_t>(header_.recordSize);
    std::vector<std::uint8_t> oldHead(static_cast<std::size_t>(recordsOffset_));
    std::vector<std::uint8_t> newHead(oldHead.size());
    if (!readLayer(data_.logged(), 0, oldHead.data(), oldHead.size(), true) ||
        !readLayer(data_.held(), 0, newHead.data(), newHead.size(), true))
        return std::nullopt;
    const auto oldCount =
        static_cast<std::uint64_t>(std::max(0, loadI32(oldHead.data() + kRecordCountOffset)));
    const auto newCount = static_cast<std::uint64_t>(header_.recordCount);
    const std::uint64_t newHeadSum = headSum(newHead.data(), newHead.size());
    // Emptied: nothing of the records before is read to take it out.
    if (newCount == 0) return newHeadSum;
    std::uint64_t sum = current - headSum(oldHead.data(), oldHead.size()) + newHeadSum;
    auto sumOf = [size](const std::uint8_t* plain, std::size_t n, std::uint64_t first) {
        return recordsSum(plain, n, size, first);
    };
    // A purge summed the records from its first one on as it moved them.
    std::uint64_t untilTail = std::max(oldCount, newCount);
    if (tailSums_) {
        sum = sum - tailSums_->before + tailSums_->after;
        untilTail = static_cast<std::uint64_t>(tailSums_->first);
    }
    for (Range range :
         touchedUnits(data_.held().pending(), recordsOffset_, size, oldCount, newCount)) {
        range.to = std::min(range.to, untilTail);
        if (range.from >= range.to) continue;
        auto readOld = [this](std::uint64_t offset, std::uint8_t* out, std::size_t length) {
            return readLayer(data_.logged(), offset, out, length, false);
        };
        auto readNew = [this](std::uint64_t offset, std::uint8_t* out, std::size_t length) {
            return readLayer(data_.held(), offset, out, length, false);
        };
        auto before = sumUnits(range.from, std::min(range.to, oldCount), recordsOffset_, size,
                               readOld, sumOf);
        auto after = sumUnits(range.from, std::min(range.to, newCount), recordsOffset_, size,
                              readNew, sumOf);
        if (!before || !after) return std::nullopt;
        sum = sum - *before + *after;
    }
    return sum;
}

std::optional<std::uint64_t> TableFile::nextCompanionSum(std::uint64_t current) {
    OverlayFile& before = companionFile_->logged();
    OverlayFile& after = companionFile_->held();
    std::vector<std::uint8_t> oldHead(kBlockSize);
    if (!readLayer(before, 0, oldHead.data(), oldHead.size(), true)) return std::nullopt;
    const auto oldCount = static_cast<std::uint64_t>(std::max(1, loadI32(oldHead.data() + 16)));
    const auto newCount = static_cast<std::uint64_t>(std::max(1, companion_->header().blockCount));
    // Pictures are read once here: their key streams are not kept.
    auto readOld = [&](std::uint64_t offset, std::uint8_t* out, std::size_t length) {
        return readLayer(before, offset, out, length, false);
    };
    auto readNew = [&](std::uint64_t offset, std::uint8_t* out, std::size_t length) {
        return readLayer(after, offset, out, length, false);
    };
    // Back to the header alone: nothing of the blocks before is read.
    if (newCount == 1) return sumUnits(0, 1, 0, kBlockSize, readNew, blocksSum);
    std::uint64_t sum = current;
    for (const Range& range : touchedUnits(after.pending(), 0, kBlockSize, oldCount, newCount)) {
        auto was =
            sumUnits(range.from, std::min(range.to, oldCount), 0, kBlockSize, readOld, blocksSum);
        auto is =
            sumUnits(range.from, std::min(range.to, newCount), 0, kBlockSize, readNew, blocksSum);
        if (!was || !is) return std::nullopt;
        sum = sum - *was + *is;
    }
    return sum;
}

bool TableFile::startTailSums(std::int32_t first) {
    TailSums tail;
    tail.first = first;
    const std::size_t size = static_cast<std::size_t>(header_.recordSize);
    std::uint8_t count[4];
    if (!readLayer(data_.logged(), kRecordCountOffset, count, 4, true)) return false;
    const std::int32_t committed = loadI32(count);
    // The pass adds each record as held; one a held change touched is
    // taken back and counted as committed (nothing when it was appended).
    const auto held = static_cast<std::uint64_t>(header_.recordCount);
    std::vector<std::uint8_t> before(size);
    for (const Range& range :
         touchedUnits(data_.held().pending(), recordsOffset_, size, held, held)) {
        for (std::uint64_t i = std::max<std::uint64_t>(range.from, first); i < range.to; ++i) {
            const std::uint8_t* now = record(static_cast<std::int32_t>(i));
            if (!now) return false;
            tail.before -= hash64(now, size, i);
            if (i >= static_cast<std::uint64_t>(std::max(committed, 0))) continue;
            if (!readLayer(data_.logged(), recordsOffset_ + i * size, before.data(), size, false))
                return false;
            tail.before += hash64(before.data(), size, i);
        }
    }
    tailSums_ = tail;
    return true;
}

std::optional<TableSums> TableFile::nextSums() {
    TableSums next = *sums_;
    // A new password changes no plain byte.
    if (sumsUnchanged_) return next;
    if (data_.held().changed()) {
        auto records = nextRecordsSum(next.records);
        if (!records) return std::nullopt;
        next.records = *records;
    }
    if (companionFile_ && companionFile_->held().changed()) {
        auto companion = nextCompanionSum(next.companion);
        if (!companion) return std::nullopt;
        next.companion = *companion;
    }
    return next;
}

bool TableFile::holdSums(const std::optional<TableSums>& sums) {
    OverlayFile& file = sumsFile_->held();
    if (!sums) return file.truncate(0);
    const std::string bytes = encodeSums(*sums);
    return file.writeAt(0, bytes.data(), bytes.size()) && file.truncate(bytes.size());
}

bool TableFile::openSums() {
    const auto path = sumsPath(path_);
    // Without a sums file the table works all the same: it is only not verified.
    auto disk = files_.open(path, files_.exists(path) ? OpenMode::ReadWrite : OpenMode::Create);
    if (!disk) return true;
    sumsFile_.emplace(std::move(disk));
    std::string bytes(kSumsFileSize + 1, '\0');
    const auto got = sumsFile_->held().readSomeAt(0, bytes.data(), bytes.size());
    bytes.resize(got.value_or(0));
    TableSums found;
    const SumsFound state = got ? decodeSums(bytes, found) : SumsFound::Damaged;
    if (state == SumsFound::Found && !repairedAtOpen_ &&
        found.hasCompanion == static_cast<bool>(companionFile_)) {
        // Taken as they are: whether they agree with the table is for check
        // and the backup to find, never worth a whole read at each open.
        sums_ = found;
        return true;
    }
    const bool made = resetSums();
    if (made && state == SumsFound::Damaged) findings_.push_back(texts::kSumsDamagedRemade);
    return made || !failed_;
}

bool TableFile::resetSums() {
    if (readOnly() || failed_ || !sumsFile_ || !commit()) return false;
    sums_ = computeSums();
    if (!sums_) return false;
    if (holdSums(sums_) && commit()) return true;
    sums_.reset();
    return false;
}

}  // namespace qinghe::store
